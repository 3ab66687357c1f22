// ondiva-catalogue, the installer's helper: its exit statuses are what the
// installer decides by, so each is checked against what it leaves on disk.

#include "ShellWriter.h"
#include "intake/CatalogueBringIn.h"
#include "platform/files/SystemCatalogueFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace Qt::Literals::StringLiterals;
using namespace ondiva;

namespace {

// Returns an empty array when the file cannot be opened, so a file that is absent reads as empty.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first bytes of an Access 2007 file.
QByteArray aceHeader()
{
    // This builds 32 bytes: the first 20 come from the literal, including its NUL bytes, because
    // the length is passed explicitly; byte 0x14 is set to 2, and the rest stay zero.
    QByteArray ace(0x20, '\0');
    ace.replace(0, 20, QByteArray("\x00\x01\x00\x00Standard ACE DB\x00", 20));
    ace[0x14] = 2;
    return ace;
}

} // namespace

class TestCatalogueTool : public QObject {
    Q_OBJECT

private slots:
    void statuses_data();
    void statuses();
};

// The exit codes are what the installer reads. The rows show, for example, the same status 12 for
// a text file and for an Access file that is not a catalogue. Status 3 is expected whenever the
// user's own catalogue blocks the verb.
void TestCatalogueTool::statuses_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("chosen");    // demo, own, text, access, ldb (an Access file with qx.ldb beside)
    QTest::addColumn<QString>("installed"); // what the folder's qx.mdb is: none, demo, own
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("afterwards"); // the folder's qx.mdb: chosen, demo, own, none

    QTest::newRow("check an Access catalogue") << u"check"_s << u"access"_s << u"none"_s << 0 << u"none"_s;
    QTest::newRow("check one that may be open") << u"check"_s << u"ldb"_s << u"none"_s << 1 << u"none"_s;
    QTest::newRow("check one with a newer copy in the VirtualStore")
        << u"check"_s << u"virtualstore"_s << u"none"_s << 5 << u"none"_s;
    QTest::newRow("check a text file") << u"check"_s << u"text"_s << u"none"_s << 12 << u"none"_s;
    QTest::newRow("check an Access address book") << u"check"_s << u"addresses"_s << u"none"_s << 12 << u"none"_s;
    QTest::newRow("check the catalogue in use") << u"check"_s << u"current"_s << u"own"_s << 15 << u"own"_s;
    QTest::newRow("status: nothing") << u"status"_s << QString() << u"none"_s << 0 << u"none"_s;
    QTest::newRow("status: the demo") << u"status"_s << QString() << u"demo"_s << 4 << u"demo"_s;
    QTest::newRow("status: the user's own") << u"status"_s << QString() << u"own"_s << 3 << u"own"_s;
    QTest::newRow("bring an Access catalogue where there is none")
        << u"bring"_s << u"access"_s << u"none"_s << 0 << u"converted"_s;
    QTest::newRow("bring over the demo") << u"bring"_s << u"own"_s << u"demo"_s << 0 << u"chosen"_s;
    QTest::newRow("bring over the user's own") << u"bring"_s << u"access"_s << u"own"_s << 3 << u"own"_s;
    QTest::newRow("bring a text file") << u"bring"_s << u"text"_s << u"demo"_s << 12 << u"demo"_s;
    QTest::newRow("bring an Access address book") << u"bring"_s << u"addresses"_s << u"demo"_s << 12 << u"demo"_s;
    QTest::newRow("bring the catalogue in use") << u"bring"_s << u"current"_s << u"demo"_s << 15 << u"demo"_s;
    QTest::newRow("bring over a read-only demo") << u"bring"_s << u"own"_s << u"read-only demo"_s << 23 << u"demo"_s;
    QTest::newRow("lay the demo where there is none") << u"lay-demo"_s << u"demo"_s << u"none"_s << 0 << u"demo"_s;
    QTest::newRow("check a missing file") << u"check"_s << u"missing"_s << u"none"_s << 10 << u"none"_s;
    QTest::newRow("check an Access 2007 file") << u"check"_s << u"ace"_s << u"none"_s << 13 << u"none"_s;
    QTest::newRow("check one with an unfinished update") << u"check"_s << u"journal"_s << u"none"_s << 14 << u"none"_s;
    QTest::newRow("bring while another window writes") << u"bring"_s << u"own"_s << u"locked demo"_s << 21 << u"demo"_s;
    QTest::newRow("bring into a read-only folder") << u"bring"_s << u"own"_s << u"read-only folder"_s << 22
                                                   << u"demo"_s;
    QTest::newRow("bring while another program writes the catalogue")
        << u"bring"_s << u"own"_s << u"written demo"_s << 26 << u"demo"_s;
    QTest::newRow("lay the demo over the user's own") << u"lay-demo"_s << u"demo"_s << u"own"_s << 3 << u"own"_s;
}

void TestCatalogueTool::statuses()
{
    QFETCH(QString, verb);
    QFETCH(QString, chosen);
    QFETCH(QString, installed);
    QFETCH(int, status);
    QFETCH(QString, afterwards);

    QTemporaryDir dir;
    const QString folder = dir.filePath(u"Programmi/Ondiva"_s);
    // The chosen file's folder name has a space and a non-ASCII letter, so the tool receives such
    // a path as an argument.
    QString source = dir.filePath(u"vecchio Ondiva di Niccolò/qx.mdb"_s);
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(QFileInfo(source).path()));
    const QString demo = QStringLiteral(ONDIVA_DEMO_CATALOGUE);
    QByteArray own = contents(demo);
    // Flipping the lowest bit of the last byte keeps the size the same but makes the bytes differ
    // from the demo; a last byte of 0x00 becomes 0x01.
    own[own.size() - 1] = char(own.back() ^ 1); // no longer byte for byte the demo
    std::map<QString, QByteArray> files{{u"demo"_s, contents(demo)},
                                        {u"own"_s, own},
                                        {u"text"_s, "Caro Niccolò,\n"},
                                        {u"access"_s, contents(QStringLiteral(ONDIVA_ACCESS_CATALOGUES "/jet4.mdb"))},
                                        {u"ldb"_s, contents(QStringLiteral(ONDIVA_ACCESS_CATALOGUES "/jet4.mdb"))},
                                        {u"virtualstore"_s, own},
                                        {u"addresses"_s, contents(QStringLiteral(ONDIVA_ACCESS_FILE))},
                                        {u"ace"_s, aceHeader()},
                                        {u"journal"_s, own}};
    // This succeeds only when the file opens and every byte is written.
    const auto lay = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    const QString catalogue = folder + u"/qx.mdb"_s;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // "current" makes the source the installed catalogue itself, so nothing is laid; "missing" and
    // an empty choice also lay nothing, and for "missing" the source does not exist.
    if (chosen == u"current"_s) {
        source = catalogue;
    } else if (!chosen.isEmpty() && chosen != u"missing"_s) {
        QVERIFY(lay(source, files.at(chosen)));
    }
    // This leaves 512 bytes in qx.mdb-journal beside the chosen file.
    if (chosen == u"journal"_s)
        QVERIFY(lay(source + u"-journal"_s, QByteArray(512, '\x5a')));
    // ProgramFiles and ProgramW6432 point at the chosen file's folder, and LOCALAPPDATA points at
    // AppData. The copy goes to AppData/VirtualStore followed by the source path with any leading
    // drive letter removed. On a path with no drive letter, nothing is removed.
    if (chosen == u"virtualstore"_s) {
        // Windows' copy of a file under Program Files, written later than the file itself.
        // (Wine gives a 64-bit program the ProgramFiles it takes from ProgramW6432.)
        for (const QString& variable : {u"ProgramFiles"_s, u"ProgramW6432"_s})
            environment.insert(variable, QDir::toNativeSeparators(dir.filePath(u"vecchio Ondiva di Niccolò"_s)));
        environment.insert(u"LOCALAPPDATA"_s, QDir::toNativeSeparators(dir.filePath(u"AppData"_s)));
        QString mirrored = source;
        mirrored.remove(QRegularExpression(u"^[A-Za-z]:"_s));
        const QString copy = dir.filePath(u"AppData/VirtualStore/"_s) + mirrored;
        QVERIFY(QDir().mkpath(QFileInfo(copy).path()) && lay(copy, files.at(u"demo"_s)));
        QFile later(copy);
        QVERIFY(later.open(QIODevice::ReadWrite));
        // The copy's modification time is set 60 seconds ahead, so it is newer than the chosen
        // file.
        QVERIFY(later.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    }
    // "ldb" adds a short qx.ldb in the same folder as the chosen Access file.
    if (chosen == u"ldb"_s)
        QVERIFY(lay(QFileInfo(source).path() + u"/qx.ldb"_s, "aperto"));
    // "read-only demo" is the demo with no write permission. "locked demo", "written demo",
    // "read-only folder" and "demo" all lay the demo bytes. Any other value except "none" is a key
    // of files, which in the rows is "own".
    if (installed == u"read-only demo"_s) {
        QVERIFY(lay(catalogue, files.at(u"demo"_s)));
        QVERIFY(QFile::setPermissions(catalogue, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    } else if (installed.endsWith(u"demo"_s) || installed == u"read-only folder"_s) {
        QVERIFY(lay(catalogue, files.at(u"demo"_s)));
    } else if (installed != u"none"_s) {
        QVERIFY(lay(catalogue, files.at(installed)));
    }
    // Another window holding the write lock, a folder marked read-only, the sqlite3 shell in a transaction.
    SystemCatalogueFiles fileOperations;
    // This stays empty unless the row is "locked demo". In that case the write lock is held
    // through the whole run of the tool and is dropped only after the contents check, before the
    // folder is listed.
    LockAttempt otherWindow;
    if (installed == u"locked demo"_s) {
        otherWindow = fileOperations.lockForWriting(catalogue);
        QCOMPARE(otherWindow.kind, LockAttempt::Kind::Acquired);
    }
    // The guard puts the folder's mode back on every exit, including a skip or a failed check, so
    // the temporary directory can still delete the files inside it.
    const QFileDevice::Permissions folderMode = QFile::permissions(folder);
    const auto restoreFolder = qScopeGuard([&] { QFile::setPermissions(folder, folderMode); });
#ifdef Q_OS_WIN
    if (installed == u"read-only folder"_s)
        QSKIP("Windows ignores a folder's read-only mark: only its access rights, which a test cannot take away, count");
#endif
    // Owner read and execute only, with write taken away from everyone.
    if (installed == u"read-only folder"_s)
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    testing::ShellWriter shell;
    if (installed == u"written demo"_s)
        QVERIFY2(shell.holdTransaction(catalogue), "the sqlite3 shell is missing: the set-up installs it");

    // The arguments are the verb, then the demo for lay-demo or the chosen path when there is one,
    // then the folder for every verb except check, unless the chosen file is the current
    // catalogue. For example, check access gives [check, source], bring gives [bring, source,
    // folder], and status gives [status, folder].
    QStringList arguments{verb};
    if (verb == u"lay-demo"_s)
        arguments << QDir::toNativeSeparators(demo);
    else if (!chosen.isEmpty())
        arguments << QDir::toNativeSeparators(source);
    if (verb != u"check"_s || chosen == u"current"_s)
        arguments << QDir::toNativeSeparators(folder);
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(ONDIVA_CATALOGUE_TOOL), arguments);
    // The tool must finish within 60 seconds and exit normally; a crash fails here before the code
    // is compared.
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), status);

    // "converted" only requires the SQLite file header, so the Access bytes copied as they are
    // would fail. "chosen" compares with the chosen file's bytes, and "demo" or "own" with those
    // named bytes.
    if (afterwards == u"none"_s)
        QVERIFY(!QFile::exists(catalogue));
    else if (afterwards == u"converted"_s) // a catalogue of this program, never the Access file as it is
        QVERIFY(contents(catalogue).startsWith("SQLite format 3"));
    else
        QCOMPARE(contents(catalogue), afterwards == u"chosen"_s ? files.at(chosen) : files.at(afterwards));
    // Nothing else is left in the folder: the demo is replaced, never kept.
    otherWindow.lock.reset();
    // The folder holds exactly qx.mdb, or nothing when no catalogue is expected, with hidden files
    // counted.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             afterwards == u"none"_s ? QStringList() : QStringList(u"qx.mdb"_s));
    // Whenever a chosen file was laid, its bytes must be unchanged after every verb.
    if (!chosen.isEmpty() && chosen != u"current"_s && chosen != u"missing"_s)
        QCOMPARE(contents(source), files.at(chosen));
}

QTEST_GUILESS_MAIN(TestCatalogueTool)
#include "tst_cataloguetool.moc"
