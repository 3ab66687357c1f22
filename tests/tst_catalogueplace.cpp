// Where the catalogue lies: beside the program wherever the user may write
// there, else in the user's data folder, laid there from the shipped demo the
// first time and never again.

#include "fakes/FakeCatalogueFiles.h"
#include "intake/CataloguePlace.h"
#include "platform/reader/AccessChildReader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using ondiva::intake::CataloguePlace;

namespace {

// Returns the SHA-256 of the file's bytes, or an empty array when the file cannot be opened, so a
// missing file never matches a real digest.
QByteArray digestOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

} // namespace

class TestCataloguePlace : public QObject {
    Q_OBJECT

private slots:
    void place_data();
    void place();
};

// Only the first row has a writable program folder; the other three cover the demo placed in share
// or beside the program, and a catalogue the user already has in the data folder.
void TestCataloguePlace::place_data()
{
    QTest::addColumn<bool>("programFolderWritable");
    QTest::addColumn<QString>("demoAt"); // relative to the program's folder
    QTest::addColumn<bool>("catalogueThere");
    QTest::newRow("a folder of the user's own") << true << u"qx.mdb"_s << false;
    QTest::newRow("system-wide, demo in share") << false << u"../share/ondiva/qx.mdb"_s << false;
    QTest::newRow("system-wide, demo beside") << false << u"qx.mdb"_s << false;
    QTest::newRow("system-wide, the user's catalogue kept") << false << u"../share/ondiva/qx.mdb"_s << true;
}

void TestCataloguePlace::place()
{
    QFETCH(bool, programFolderWritable);
    QFETCH(QString, demoAt);
    QFETCH(bool, catalogueThere);
    QTemporaryDir root;
    const QString program = root.filePath(u"usr/bin"_s);
    const QString data = root.filePath(u"home/.local/share/ondiva"_s);
    // With demoAt "../share/ondiva/qx.mdb", root/usr/bin/../share/ondiva/qx.mdb cleans to
    // root/usr/share/ondiva/qx.mdb, and mkpath below creates that folder.
    const QString demo = QDir::cleanPath(QDir(program).filePath(demoAt));
    QVERIFY(QDir().mkpath(program) && QDir().mkpath(QFileInfo(demo).path()));
    QVERIFY(QFile::copy(QStringLiteral(ONDIVA_DEMO_CATALOGUE), demo));
    const QString userCatalogue = QDir(data).filePath(u"qx.mdb"_s);
    if (catalogueThere) {
        QVERIFY(QDir().mkpath(data));
        QFile own(userCatalogue);
        QVERIFY(own.open(QIODevice::WriteOnly) && own.write("the user's own rows") > 0);
    }
    // This is empty when catalogueThere is false, because the file does not exist yet.
    const QByteArray before = digestOf(userCatalogue);

    ondiva::fakes::FakeCatalogueFiles files;
    files.writableFolder = programFolderWritable;
    // The place is chosen while the fake reports the program folder as writable or not, as the row
    // says.
    const CataloguePlace place = CataloguePlace::of(program, data, files);
    ondiva::AccessChildReader reader(QString{});
    files.writableFolder = true; // the data folder is the user's
    const auto demoDigest = ondiva::intake::DemoCatalogue::of(QStringLiteral(ONDIVA_DEMO_CATALOGUE));
    // Every row requires layDemoIfNone to return false, including the row where the user's
    // catalogue was already there.
    QVERIFY(!place.layDemoIfNone(files, demoDigest, reader));

    // A writable program folder keeps the catalogue beside the program, and the data folder is
    // never created.
    if (programFolderWritable) {
        QCOMPARE(place.catalogue, QDir(program).filePath(u"qx.mdb"_s));
        QVERIFY(!QDir(data).exists());
        return;
    }
    QCOMPARE(place.catalogue, userCatalogue);
    // An existing catalogue keeps its bytes; otherwise the laid catalogue must match the demo copy
    // byte for byte.
    QCOMPARE(digestOf(userCatalogue), catalogueThere ? before : digestOf(demo));
    QCOMPARE(QDir(data).entryList(QDir::Files | QDir::Hidden), QStringList{u"qx.mdb"_s}); // nothing left beside
    QCOMPARE(digestOf(demo), digestOf(QStringLiteral(ONDIVA_DEMO_CATALOGUE)));            // the shipped one untouched
}

QTEST_GUILESS_MAIN(TestCataloguePlace)
#include "tst_catalogueplace.moc"
