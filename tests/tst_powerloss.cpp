// Cuts the power, in a model of the disk, after every step of the ways the
// catalogue is replaced (the swap itself, the bringing in of another catalogue,
// the conversion of an Access one) and checks that whatever the disk may keep,
// once the next start has tidied it, holds the previous catalogue or the whole
// new one, with the previous one's bytes kept and nothing else beside them.
//
// A kill keeps the system's page cache, so it cannot tell a missing sync. Here
// the file operations are recorded with the syncs that make them last, and a
// cut may lose any change that no later sync covers.

#include "AccessWriter.h"
#include "RecordingCatalogueFiles.h"
#include "TestCatalogue.h"
#include "catalogue/CatalogueConnection.h"
#include "intake/CatalogueBringIn.h"
#include "intake/CatalogueSwap.h"
#include "intake/IntakeLock.h"
#include "intake/LegacyConversion.h"
#include "platform/controls/ConversionProgress.h"
#include "platform/reader/AccessChildReader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <unistd.h>

using namespace ondiva;
using namespace Qt::Literals::StringLiterals;
using testing::DiskStep;
using testing::RecordedSync;

enum class WritePath { Swap, BringIn, BringInAccess, Conversion };
enum class Before { Nothing, Own, OwnAndKept, Demo };
Q_DECLARE_METATYPE(WritePath)
Q_DECLARE_METATYPE(Before)
Q_DECLARE_METATYPE(RecordedSync)

namespace {

const QString kDemo = QStringLiteral(ONDIVA_DEMO_CATALOGUE);

struct Inline : ConversionProgress {
    void runWhileShown(const std::function<void()>& work) override { work(); }
    void start(qint64) override {}
    bool advance(qint64) override { return true; }
};

// The calls into the intake, one per write path; each says whether the catalogue was replaced.
bool swapIn(CatalogueFiles& files, const QString& catalogue, const QString& temporary, bool keep)
{
    return bool(intake::swapIn(files, catalogue, temporary, keep ? intake::kKeptPrevious : QStringView()).status);
}

bool bringIn(CatalogueFiles& files, const CatalogueLock& held, const QString& catalogue, const QString& source)
{
    Inline progress;
    AccessChildReader reader(QStringLiteral(ONDIVA_ACCESS_READER));
    intake::CatalogueBringIn bringing(catalogue, source, files, intake::DemoCatalogue::of(kDemo));
    return bringing.run(held, bringing.look(), progress, reader).kind == intake::BringOutcome::Kind::Brought;
}

bool convert(CatalogueFiles& files, const QString& catalogue)
{
    Inline progress;
    AccessChildReader reader(QStringLiteral(ONDIVA_ACCESS_READER));
    return intake::LegacyConversion(catalogue, reader, files, progress).run().kind ==
           intake::ConversionOutcome::Kind::Converted;
}

using Files = QMap<QString, QByteArray>; // name in the folder: bytes

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Files filesIn(const QString& folder)
{
    Files files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files[name] = contents(folder + u'/' + name);
    return files;
}

// An Access catalogue of the five tables, a row each.
std::string writeAccessCatalogue(const QString& path)
{
    std::vector<accesswriter::AccessTable> tables;
    for (const catalogue::TableSchema& schema : catalogue::kRequiredTables) {
        accesswriter::AccessTable table{schema.name, {}, {}};
        for (const char* column : schema.usedColumns())
            table.columns.push_back({column, accesswriter::AccessColumn::Type::Text});
        table.nextRow = [done = std::make_shared<bool>(false)](accesswriter::AccessRow& row) {
            for (auto& value : row)
                value = "valore";
            return !std::exchange(*done, true);
        };
        tables.push_back(std::move(table));
    }
    return accesswriter::writeAccessFile(path.toStdString(), accesswriter::JetVersion::Jet4, std::move(tables));
}

// What the disk holds: names leading to files (a file may have several), and the files' bytes.
struct CrashState {
    QString how;
    bool finished; // the write path had already reported the catalogue replaced
    QMap<QString, int> names = {};
    QMap<int, QByteArray> bytes = {};
};

// The states a power cut after each step may leave: every step on the disk;
// only what syncs had made last; or every step but one that no sync yet covers.
// Bytes a cut loses read as an empty file, or as zeros to the file's size.
QList<CrashState> crashStates(const Files& before, const QList<DiskStep>& steps, qsizetype returnedAt)
{
    using Kind = DiskStep::Kind;
    // The file each step is about, a new file known by the step that made it.
    QList<int> file;
    QMap<QString, int> names;
    for (const QString& name : before.keys())
        names.insert(name, int(names.size()));
    for (qsizetype j = 0; j < steps.size(); ++j) {
        if (steps[j].kind == Kind::Create)
            names[steps[j].name] = 1000 + int(j);
        file << names.value(steps[j].name, -1);
        if (steps[j].kind == Kind::Link)
            names[steps[j].target] = names.value(steps[j].name);
        else if (steps[j].kind == Kind::Rename)
            names[steps[j].target] = names.take(steps[j].name);
        else if (steps[j].kind == Kind::Remove)
            names.remove(steps[j].name);
    }
    // Bytes last once a later sync of the same file, names once a later sync of the folder.
    const auto durable = [&](qsizetype j, qsizetype cut) {
        for (qsizetype i = j + 1; i < cut; ++i) {
            if (steps[j].kind == Kind::Write ? steps[i].kind == Kind::DataSync && file[i] == file[j]
                                             : steps[i].kind == Kind::FolderSync)
                return true;
        }
        return steps[j].kind == Kind::DataSync || steps[j].kind == Kind::FolderSync;
    };

    QList<CrashState> states;
    QSet<QByteArray> seen;
    const auto add = [&](qsizetype cut, const QString& how, bool zeros, const std::function<bool(qsizetype)>& reached) {
        CrashState state{u"cut after %1 step(s), "_s.arg(cut) + how, cut >= returnedAt};
        for (const auto& [name, bytes] : before.asKeyValueRange()) {
            state.bytes.insert(int(state.names.size()), bytes);
            state.names.insert(name, int(state.names.size()));
        }
        for (qsizetype j = 0; j < cut; ++j) {
            const DiskStep& step = steps[j];
            if (step.kind == Kind::Write)
                state.bytes[file[j]] = reached(j) ? step.bytes : zeros ? QByteArray(step.bytes.size(), '\0') : "";
            if (!reached(j))
                continue;
            if (step.kind == Kind::Create)
                state.names[step.name] = file[j];
            else if (step.kind == Kind::Link && state.names.contains(step.name) && !state.names.contains(step.target))
                state.names.insert(step.target, state.names[step.name]);
            else if (step.kind == Kind::Rename && state.names.contains(step.name))
                state.names[step.target] = state.names.take(step.name);
            else if (step.kind == Kind::Remove)
                state.names.remove(step.name);
        }
        // The same names leading to the same bytes, shared alike, make the same state.
        QCryptographicHash key(QCryptographicHash::Sha256);
        key.addData(state.finished ? "finished" : "running");
        for (const auto& [name, at] : state.names.asKeyValueRange())
            key.addData(u"\n%1 %2 "_s.arg(name, state.names.keys(at).first()).toUtf8() +
                        QCryptographicHash::hash(state.bytes.value(at), QCryptographicHash::Sha256));
        if (!seen.contains(key.result())) {
            seen.insert(key.result());
            states << state;
        }
    };
    static const QStringList kinds{u"create"_s, u"write"_s, u"sync"_s, u"link"_s, u"rename"_s, u"remove"_s, u""_s};
    for (qsizetype cut = 0; cut <= steps.size(); ++cut) {
        add(cut, u"every step on the disk"_s, false, [](qsizetype) { return true; });
        for (const bool zeros : {false, true}) {
            const QString lost = zeros ? u", unsynced bytes zero-filled"_s : u", unsynced files empty"_s;
            add(cut, u"only what was synced"_s + lost, zeros, [&](qsizetype j) { return durable(j, cut); });
            for (qsizetype j = 0; j < cut; ++j) {
                const QString step = kinds[int(steps[j].kind)] + u' ' + steps[j].name +
                                     (steps[j].target.isEmpty() ? QString() : u" → "_s + steps[j].target);
                if (!durable(j, cut))
                    add(cut, u"all but step %1 (%2)"_s.arg(j).arg(step) + lost, zeros,
                        [j](qsizetype i) { return i != j; });
            }
        }
    }
    return states;
}

struct Expected {
    std::optional<QByteArray> previous; // nothing: there was no catalogue
    bool keepPrevious = false;          // its bytes are to outlive the replacement
    QByteArray incoming;
    Files untouched; // other files that were there, to stay as they were
};

// Lays the state out in a new folder, lets the next start take the write lock
// and tidy, and tells everything wrong with what is left.
QStringList violations(const CrashState& state, const Expected& expected)
{
    QTemporaryDir dir;
    for (const auto& [name, at] : state.names.asKeyValueRange()) {
        const QString first = dir.filePath(state.names.keys(at).first());
        QFile out(dir.filePath(name));
        if (first != out.fileName()
                ? ::link(QFile::encodeName(first).constData(), QFile::encodeName(out.fileName()).constData()) != 0
                : !out.open(QIODevice::WriteOnly) || out.write(state.bytes.value(at)) < 0)
            return {state.how + u": cannot lay out "_s + name};
    }
    const QString catalogue = dir.filePath(u"qx.mdb"_s);
    SystemCatalogueFiles files;
    if (intake::lockAndTidy(catalogue, files).kind != LockAttempt::Kind::Acquired)
        return {state.how + u": the next start cannot take the write lock"_s};

    QStringList wrong;
    const Files left = filesIn(dir.path());
    const auto now = left.contains(u"qx.mdb"_s) ? std::optional(left[u"qx.mdb"_s]) : std::nullopt;
    if (now != expected.incoming && now != expected.previous)
        wrong << (now ? u"qx.mdb holds %1 bytes, neither the previous catalogue nor the new one"_s.arg(now->size())
                      : u"qx.mdb is gone"_s);
    else if (state.finished && now != expected.incoming)
        wrong << u"the replacement was reported done, yet qx.mdb is the previous catalogue"_s;
    static const QRegularExpression keptName(u"^qx-(precedente|originale-access)(-[0-9]+)?\\.mdb$"_s);
    bool previousKept = !expected.keepPrevious || now == expected.previous;
    for (const auto& [name, bytes] : left.asKeyValueRange()) {
        if (name == u"qx.mdb"_s)
            continue;
        if (expected.untouched.contains(name))
            wrong << (bytes == expected.untouched[name] ? QStringList() : QStringList(name + u" changed"_s));
        else if (!keptName.match(name).hasMatch())
            wrong << name + u" is left in the folder"_s;
        else if (files.sameFile(dir.filePath(name), catalogue))
            wrong << name + u" is left as a second name of qx.mdb"_s;
        else if (bytes != expected.previous)
            wrong << name + u" holds neither the previous catalogue nor what was kept before"_s;
        previousKept = previousKept || bytes == expected.previous;
    }
    for (const QString& name : expected.untouched.keys())
        wrong << (left.contains(name) ? QStringList() : QStringList(name + u" is gone"_s));
    if (!previousKept)
        wrong << u"the previous catalogue's bytes are under no name"_s;
    for (QString& what : wrong)
        what = state.how + u": "_s + what + u" (left: "_s + left.keys().join(u", "_s) + u')';
    return wrong;
}

} // namespace

class TestPowerLoss : public QObject {
    Q_OBJECT

private slots:
    void cutAnywhereLeavesPreviousOrWhole_data();
    void cutAnywhereLeavesPreviousOrWhole();
};

void TestPowerLoss::cutAnywhereLeavesPreviousOrWhole_data()
{
    QTest::addColumn<WritePath>("path");
    QTest::addColumn<Before>("before");
    QTest::addColumn<RecordedSync>("without"); // a sync left out: some cut must then go wrong

    const auto all = RecordedSync::All;
    QTest::newRow("swap, keeping the previous") << WritePath::Swap << Before::Own << all;
    QTest::newRow("swap, beside an earlier kept one") << WritePath::Swap << Before::OwnAndKept << all;
    QTest::newRow("swap, replacing the demo") << WritePath::Swap << Before::Demo << all;
    QTest::newRow("swap, into an empty folder") << WritePath::Swap << Before::Nothing << all;
    QTest::newRow("bringing in, over the user's own") << WritePath::BringIn << Before::Own << all;
    QTest::newRow("bringing in, beside an earlier kept one") << WritePath::BringIn << Before::OwnAndKept << all;
    QTest::newRow("bringing in, over the demo") << WritePath::BringIn << Before::Demo << all;
    QTest::newRow("bringing in, into an empty folder") << WritePath::BringIn << Before::Nothing << all;
    QTest::newRow("bringing in an Access file, over the user's own") << WritePath::BringInAccess << Before::Own << all;
    QTest::newRow("conversion") << WritePath::Conversion << Before::Own << all;

    QTest::newRow("swap, without the folder sync after keepAs")
        << WritePath::Swap << Before::Own << RecordedSync::FolderAfterKeep;
    QTest::newRow("swap, without the folder sync after rename")
        << WritePath::Swap << Before::Demo << RecordedSync::FolderAfterRename;
    QTest::newRow("bringing in, without the copy's data sync")
        << WritePath::BringIn << Before::Own << RecordedSync::CopyData;
    QTest::newRow("bringing in, without the folder sync after keepAs")
        << WritePath::BringIn << Before::Own << RecordedSync::FolderAfterKeep;
    QTest::newRow("bringing in, without the folder sync after rename")
        << WritePath::BringIn << Before::Demo << RecordedSync::FolderAfterRename;
    QTest::newRow("bringing in an Access file, without its data sync")
        << WritePath::BringInAccess << Before::Own << RecordedSync::FileData;
    QTest::newRow("conversion, without its data sync")
        << WritePath::Conversion << Before::Own << RecordedSync::FileData;
    QTest::newRow("conversion, without the folder sync after keepAs")
        << WritePath::Conversion << Before::Own << RecordedSync::FolderAfterKeep;
    QTest::newRow("conversion, without the folder sync after rename")
        << WritePath::Conversion << Before::Own << RecordedSync::FolderAfterRename;
}

void TestPowerLoss::cutAnywhereLeavesPreviousOrWhole()
{
    QFETCH(WritePath, path);
    QFETCH(Before, before);
    QFETCH(RecordedSync, without);
    const bool access = path == WritePath::Conversion || path == WritePath::BringInAccess;
    if (access && !QFile::exists(QStringLiteral(ONDIVA_ACCESS_READER)))
        QSKIP("the Access reader was not built");

    QTemporaryDir work;
    const QString folder = work.filePath(u"catalogo"_s);
    const QString catalogue = folder + u"/qx.mdb"_s;
    QVERIFY(QDir().mkpath(folder));
    testing::TestCatalogue own;
    own.insert("GROOVES", {u"GROOVE"_s, u"ONDIVA"_s}, {{u"Il mio groove"_s, u"1"_s}});
    testing::TestCatalogue chosen;
    chosen.insert("ARTICOLI", {u"ARTICOLO"_s, u"ONDIVA"_s}, {{u"Portato da un'altra cartella"_s, u"2"_s}});
    const QString source = path == WritePath::BringInAccess ? work.filePath(u"vecchio.mdb"_s) : chosen.path();
    if (path == WritePath::BringInAccess)
        QCOMPARE(writeAccessCatalogue(source), std::string());

    Expected expected;
    if (path == WritePath::Conversion)
        QCOMPARE(writeAccessCatalogue(catalogue), std::string());
    else if (before != Before::Nothing)
        QVERIFY(QFile::copy(before == Before::Demo ? kDemo : own.path(), catalogue));
    if (before == Before::OwnAndKept) {
        expected.untouched[u"qx-precedente.mdb"_s] = "un catalogo conservato prima";
        QFile kept(folder + u"/qx-precedente.mdb"_s);
        QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write(expected.untouched.first()) > 0);
    }
    if (before != Before::Nothing)
        expected.previous = contents(catalogue);
    expected.keepPrevious = before == Before::Own || before == Before::OwnAndKept;
    // The swap alone starts from a whole new file beside the catalogue, already on the disk.
    const QString temporary = catalogue + u".portando-prova"_s;
    if (path == WritePath::Swap)
        QVERIFY(QFile::copy(chosen.path(), temporary));
    const Files initial = filesIn(folder);

    testing::RecordingCatalogueFiles files(without);
    LockAttempt lock = files.lockForWriting(catalogue);
    QCOMPARE(lock.kind, LockAttempt::Kind::Acquired);
    bool replaced = false;
    if (path == WritePath::Swap)
        replaced = swapIn(files, catalogue, temporary, expected.keepPrevious);
    else if (path == WritePath::Conversion)
        replaced = convert(files, catalogue);
    else
        replaced = bringIn(files, *lock.lock, catalogue, source);
    const qsizetype returnedAt = files.steps().size();
    lock.lock.reset();
    QVERIFY(replaced);
    // The new catalogue is the file last forced to disk (the copy, the conversion), and the program opens it.
    expected.incoming = contents(catalogue);
    for (const DiskStep& step : files.steps()) {
        if (step.kind == DiskStep::Kind::Write)
            expected.incoming = step.bytes;
    }
    QCOMPARE(contents(catalogue), expected.incoming);
    if (!access)
        QCOMPARE(expected.incoming, contents(chosen.path()));
    QVERIFY(catalogue::Connection::open(catalogue, catalogue::Connection::Access::Read));

    QStringList wrong;
    const QList<CrashState> states = crashStates(initial, files.steps(), returnedAt);
    for (const CrashState& state : states)
        wrong << violations(state, expected);
    qInfo("%lld steps recorded, %lld crash states checked, %lld violations", qlonglong(files.steps().size()),
          qlonglong(states.size()), qlonglong(wrong.size()));
    if (without == RecordedSync::All) {
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 5).join(u'\n')));
    } else {
        QVERIFY2(!wrong.isEmpty(), "no power cut shows the sync missing");
        qInfo("for instance: %s", qPrintable(wrong.first()));
    }
}

QTEST_GUILESS_MAIN(TestPowerLoss)
#include "tst_powerloss.moc"
