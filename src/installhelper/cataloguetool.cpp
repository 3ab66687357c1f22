// ondiva-catalogue: the program's own rules for taking in a catalogue, for the
// installer, which must not keep rules of its own. It tells what a file is, what
// the program folder holds, brings a file in with the code the program's
// File ▸ Open earlier catalogue… runs (an Access file converted on the way, with
// the Access reader beside this program), and lays the demo catalogue. One or
// two lines on standard output say what happened; the exit status is the answer,
// one of its own for each outcome:
//
//   ondiva-catalogue check SOURCE [FOLDER]
//       0 a catalogue to bring (Access 97 or 2000-2003 with the five tables, or this program's own)
//       1 the same, but an Access lock file beside it says it may still be open
//       5 the same, but Windows keeps a newer copy of it in the VirtualStore (its path on the second line)
//       10 no such file   11 unreadable   12 not a catalogue   13 Access 2007 or later
//       14 a journal of an unfinished change beside it   15 FOLDER's own catalogue, the one in use
//       16 an Access file that cannot be read (protected, damaged, no driver or reader)
//   ondiva-catalogue status FOLDER
//       0 no qx.mdb in FOLDER   3 the user's own catalogue   4 the untouched demo
//   ondiva-catalogue bring SOURCE FOLDER
//       0 FOLDER/qx.mdb now holds SOURCE (converted, for an Access file); it was missing or the demo
//       6 the same, but the system could not confirm that it reached the disk
//       3 FOLDER/qx.mdb is the user's own: kept, nothing done
//       10-16 as for check, nothing done   17 the copy showed the catalogue damaged, nothing done
//       20 the disk is full   21 another window of the program is writing the catalogue
//       22 FOLDER may not be written   23 FOLDER/qx.mdb is marked read-only
//       24 SOURCE changed while it was copied   25 SOURCE could no longer be read
//       26 another program is writing FOLDER/qx.mdb or SOURCE   27 an unfinished update beside FOLDER/qx.mdb
//       28 FOLDER/qx.mdb changed while this ran   29 writing failed otherwise (the system's words follow)
//       30 stopped   (20-30: nothing changed, or the second line says where the previous catalogue is)
//   ondiva-catalogue lay-demo DEMO FOLDER
//       0 DEMO laid as FOLDER/qx.mdb: written beside it, forced to disk, then given the name
//       3, 4 a catalogue is already there (the user's own, the demo), kept; otherwise as for bring
//   2 a wrong command line.

#include "DemoCatalogueDigest.h"
#include "intake/CatalogueBringIn.h"
#include "intake/IntakeLock.h"
#include "intake/IntakeWording.h"
#include "intake/LegacyConversion.h"
#include "intake/UnattendedBringIn.h"
#include "platform/files/SystemCatalogueFiles.h"
#include "platform/reader/AccessChildReader.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace ondiva;
using namespace ondiva::intake;

namespace {

enum Exit : int {
    kUsable = 0,
    kUsableButOpen = 1,
    kUsage = 2,
    kOwnCatalogue = 3,
    kDemoCatalogue = 4,
    kNewerInVirtualStore = 5,
    kBroughtUnconfirmed = 6,
    kMissing = 10,
    kUnreadable = 11,
    kNotCatalogue = 12,
    kNewerAccess = 13,
    kUnfinished = 14,
    kCatalogueInUse = 15,
    kAccessUnreadable = 16,
    kDamaged = 17,
    kNoSpace = 20,
    kElsewhere = 21,
    kReadOnlyFolder = 22,
    kReadOnlyCatalogue = 23,
    kSourceChanged = 24,
    kSourceLost = 25,
    kWrittenByAnother = 26,
    kCatalogueUnfinished = 27,
    kCatalogueChanged = 28,
    kFailed = 29,
    kStopped = 30,
};

void say(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

int exitFor(const SourceCheck& check)
{
    using Verdict = SourceCheck::Verdict;
    switch (check.verdict) {
    case Verdict::Access97:
    case Verdict::Access2000:
        return check.companion.isEmpty() ? kUsable : kUsableButOpen;
    case Verdict::Catalogue:
        return kUsable;
    case Verdict::Missing:
        return kMissing;
    case Verdict::Unreadable:
        return kUnreadable;
    case Verdict::NewerAccess:
        return kNewerAccess;
    case Verdict::Unfinished:
        return kUnfinished;
    case Verdict::IsCurrent:
        return kCatalogueInUse;
    case Verdict::NotCatalogue:
        break;
    }
    return kNotCatalogue;
}

int exitFor(const ConversionOutcome& refused)
{
    using Kind = ConversionOutcome::Kind;
    switch (refused.kind) {
    case Kind::MissingTable:
    case Kind::MissingColumn:
        return kNotCatalogue;
    case Kind::Cancelled:
        return kStopped;
    default:
        return kAccessUnreadable;
    }
}

int exitFor(const FileStatus& status)
{
    switch (status.kind) {
    case FileStatus::Kind::NoSpace:
        return kNoSpace;
    case FileStatus::Kind::Denied:
        return kReadOnlyFolder;
    case FileStatus::Kind::InUse:
        return kWrittenByAnother;
    case FileStatus::Kind::SourceChanged:
        return kSourceChanged;
    case FileStatus::Kind::SourceLost:
        return kSourceLost;
    case FileStatus::Kind::Cancelled:
        return kStopped;
    default:
        return kFailed;
    }
}

int exitFor(const BringOutcome& outcome)
{
    using Kind = BringOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Brought:
        return outcome.unconfirmed ? kBroughtUnconfirmed : kUsable;
    case Kind::Cancelled:
        return kStopped;
    case Kind::InProgressElsewhere:
        return kElsewhere;
    case Kind::FolderReadOnly:
        return kReadOnlyFolder;
    case Kind::FileReadOnly:
        return kReadOnlyCatalogue;
    case Kind::Refused:
        return exitFor(outcome.check);
    case Kind::OwnKept:
        return kOwnCatalogue;
    case Kind::Unfinished:
        return kCatalogueUnfinished;
    case Kind::CatalogueBusy:
    case Kind::SourceBusy:
        return kWrittenByAnother;
    case Kind::CurrentChanged:
        return kCatalogueChanged;
    case Kind::Damaged:
        return kDamaged;
    case Kind::NotConverted:
        return exitFor(outcome.conversion);
    case Kind::FileFailed:
        break;
    }
    return exitFor(outcome.fileStatus);
}

DemoCatalogue shippedDemo() { return {kDemoCatalogueSize, QByteArray(kDemoCatalogueSha256)}; }

QString absolute(const QString& path) { return QDir::cleanPath(QDir::current().absoluteFilePath(path)); }
QString catalogueIn(const QString& folder) { return QDir(folder).absoluteFilePath(u"qx.mdb"_s); }

int statusOf(CurrentCatalogue current)
{
    switch (current) {
    case CurrentCatalogue::None:
        return kUsable;
    case CurrentCatalogue::Demo:
        return kDemoCatalogue;
    case CurrentCatalogue::Own:
        break;
    }
    return kOwnCatalogue;
}

int check(const QString& source, const QString& catalogue)
{
    const auto files = systemCatalogueFiles();
    const SourceCheck checked = checkSource(source, catalogue, *files);
    if (!checked.usable()) {
        say(refusalFor(checked, source, catalogue).text);
        return exitFor(checked);
    }
    if (checked.access()) {
        AccessChildReader reader(AccessChildReader::besideProgram());
        UnseenProgress progress; // the installer shows its own
        if (const std::optional<ConversionOutcome> refused = proveCatalogue(source, reader, progress)) {
            say(noticeFor(*refused, catalogue, source).text);
            return exitFor(*refused);
        }
    }
    if (const QString newer = newerVirtualStoreCopy(source); !newer.isEmpty()) {
        say(u"Windows conserva una copia più recente di questo file:"_s);
        say(QDir::toNativeSeparators(newer));
        return kNewerInVirtualStore;
    }
    return exitFor(checked);
}

// Brings source in as the catalogue, under the write lock, over no catalogue
// or the demo (or, laying the demo, over no catalogue only).
int bring(const QString& source, const QString& catalogue, bool overNoneOnly)
{
    const auto files = systemCatalogueFiles();
    AccessChildReader reader(AccessChildReader::besideProgram());
    const UnattendedOutcome brought = bringInUnattended(source, catalogue, *files, shippedDemo(), reader, overNoneOnly);
    if (brought.kept)
        return statusOf(*brought.kept);
    const Notice notice = noticeFor(brought.outcome, source, catalogue);
    say(notice.text);
    if (!notice.details.isEmpty())
        say(notice.details);
    return exitFor(brought.outcome);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString verb = args.value(0);
    if (verb == u"check"_s && (args.size() == 2 || args.size() == 3))
        return check(absolute(args[1]), args.size() == 3 ? catalogueIn(args[2]) : QString());
    if (verb == u"status"_s && args.size() == 2) {
        const auto files = systemCatalogueFiles();
        return statusOf(CatalogueBringIn(catalogueIn(args[1]), {}, *files, shippedDemo()).look().kind);
    }
    if (verb == u"bring"_s && args.size() == 3)
        return bring(absolute(args[1]), catalogueIn(args[2]), false);
    if (verb == u"lay-demo"_s && args.size() == 3)
        return bring(absolute(args[1]), catalogueIn(args[2]), true);
    std::fputs("usage: ondiva-catalogue check SOURCE [FOLDER] | status FOLDER | bring SOURCE FOLDER | "
               "lay-demo DEMO FOLDER\n",
               stderr);
    return kUsage;
}
