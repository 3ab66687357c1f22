/*
 * Classifies a file offered as the catalogue, reading its first 100 bytes and opening a SQLite
 * file only in Inspect mode. checkSource tests in a fixed order: existence, regular file, same
 * file as the catalogue in use, readable, Access header, SQLite header, an unfinished journal
 * beside it, and finally an inspecting open. Alongside it, the file finds a newer VirtualStore
 * copy of a chosen file and runs a quick integrity check over a catalogue.
 */
#include "CatalogueSource.h"

#include "catalogue/CatalogueConnection.h"
#include "catalogue/LegacyFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace ondiva::intake {

using namespace ondiva::catalogue;
namespace {

using Verdict = SourceCheck::Verdict;

// The 16 bytes every SQLite database file starts with, the closing NUL included.
constexpr QByteArrayView kSqliteMagic("SQLite format 3\0", 16);

// The lock file Access keeps beside a database it has open: "qx.ldb" for "qx.mdb".
QString accessLockFile(const QString& source)
{
    const QFileInfo info(source);
    // completeBaseName drops only the last suffix: "a.b.mdb" gives "a.b.ldb".
    const QString lock = info.dir().filePath(info.completeBaseName() + u".ldb"_s);
    // Empty when there is no lock file, so the caller has nothing to warn about.
    return QFileInfo::exists(lock) ? lock : QString();
}

// Whether two paths name the catalogue itself: the same path however written,
// or another name of the same file.
bool isCurrent(const QString& source, const QString& cataloguePath, CatalogueFiles& files)
{
    // canonicalFilePath is empty for a path that does not exist, hence the isEmpty test below: two
    // missing paths would otherwise compare equal.
    const QString a = QFileInfo(source).canonicalFilePath();
    const QString b = QFileInfo(cataloguePath).canonicalFilePath();
#ifdef Q_OS_WIN
    // Windows file names ignore case, so differently cased paths name one file there.
    constexpr Qt::CaseSensitivity kNames = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity kNames = Qt::CaseSensitive;
#endif
    // sameFile is the fallback when the paths differ but may lead to one file.
    return (!a.isEmpty() && a.compare(b, kNames) == 0) || files.sameFile(source, cataloguePath);
}

} // namespace

QString unfinishedChangeBeside(const QString& path)
{
    // The journal is tested first; an empty companion is skipped.
    for (const QString& suffix : {u"-journal"_s, u"-wal"_s}) {
        const QFileInfo companion(path + suffix);
        if (companion.exists() && companion.size() > 0)
            return companion.filePath();
    }
    return {};
}

SourceCheck checkSource(const QString& source, const QString& cataloguePath, CatalogueFiles& files)
{
    const QFileInfo info(source);
    if (!info.exists())
        return {Verdict::Missing};
    if (!info.isFile())
        return {Verdict::NotCatalogue, u"non è un file"_s};
    // Tested before any read, so the catalogue in use is never opened as a source.
    if (isCurrent(source, cataloguePath, files))
        return {Verdict::IsCurrent};

    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return {Verdict::Unreadable, file.errorString()};
    // One read serves both the Access and the SQLite tests.
    const QByteArray head = file.read(100);
    file.close();

    if (const std::optional<AccessFormat> format = accessFormatOf(head)) {
        switch (*format) {
        case AccessFormat::Jet3:
            // Both Access verdicts carry the lock file, empty when there is none.
            return {Verdict::Access97, {}, accessLockFile(source)};
        case AccessFormat::Jet4:
            return {Verdict::Access2000, {}, accessLockFile(source)};
        case AccessFormat::Ace:
            return {Verdict::NewerAccess};
        }
    }
    if (!head.startsWith(kSqliteMagic))
        return {Verdict::NotCatalogue, u"non è né un file di Microsoft Access né un catalogo di questo programma"_s};
    // Tested before opening, so a SQLite file with pending changes is refused as Unfinished, the
    // journal path as companion.
    if (const QString journal = unfinishedChangeBeside(source); !journal.isEmpty())
        return {Verdict::Unfinished, {}, journal};
    Result<Connection> inspected = Connection::open(source, Connection::Access::Inspect);
    if (!inspected) {
        const CatalogueError& error = inspected.error();
        // The open's own reason is kept for NotCatalogue; other failures prefer detail over
        // message.
        if (error.kind == CatalogueError::Kind::NotCatalogue)
            return {Verdict::NotCatalogue, error.reason};
        return {Verdict::Unreadable, error.detail.isEmpty() ? error.message : error.detail};
    }
    return {Verdict::Catalogue};
}

QString newerVirtualStoreCopy(const QString& source)
{
    const QString localAppData = qEnvironmentVariable("LOCALAPPDATA");
    // Without LOCALAPPDATA there is no VirtualStore to look in.
    if (localAppData.isEmpty())
        return {};
    const QString chosen = QDir::cleanPath(QFileInfo(source).absoluteFilePath());
    static const QRegularExpression drive(u"^[A-Za-z]:"_s);
    for (const char* variable : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
        const QString root = QDir::cleanPath(QDir::fromNativeSeparators(qEnvironmentVariable(variable)));
        // Matching root plus "/" keeps "C:/Program Files Extra/..." from matching "C:/Program
        // Files"; case is ignored as Windows does.
        if (root.isEmpty() || !chosen.startsWith(root + u'/', Qt::CaseInsensitive))
            continue;
        QString mirrored = chosen;
        // "C:/Program Files/x/qx.mdb" becomes "/Program Files/x/qx.mdb", then is appended to
        // "<LOCALAPPDATA>/VirtualStore".
        mirrored.remove(drive);
        const QFileInfo copy(
            QDir::cleanPath(QDir::fromNativeSeparators(localAppData) + u"/VirtualStore/"_s + mirrored));
        const QFileInfo original(chosen);
        // Equal modification times keep the chosen file.
        if (copy.isFile() && (!original.exists() || copy.lastModified() > original.lastModified()))
            return copy.filePath();
    }
    return {};
}

QString damageIn(const QString& catalogue)
{
    Result<Connection> db = Connection::open(catalogue, Connection::Access::Inspect);
    if (!db)
        return db.error().reason.isEmpty() ? db.error().message : db.error().reason;
    // SQLite's quick_check answers a single row "ok" when it finds no problem.
    Result<Cursor> check = db->execute("pragma quick_check");
    if (!check)
        return check.error().reason.isEmpty() ? u"il file è danneggiato"_s : check.error().reason;
    // Any other first row counts as damage.
    if (check->field(0) != QUtf8StringView("ok"))
        return u"il file è danneggiato"_s;
    return {};
}

} // namespace ondiva::intake
