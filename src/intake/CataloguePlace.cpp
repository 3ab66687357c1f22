/*
 * Decides where qx.mdb lives and which demo file may seed it: beside the program when that folder
 * takes writes, otherwise in the user's data folder. On first use there, layDemoIfNone lays the
 * demo through the unattended bring-in and turns any failure into a notice.
 */
#include "CataloguePlace.h"

#include "IntakeWording.h"
#include "UnattendedBringIn.h"
#include "platform/files/CatalogueFiles.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace ondiva::intake {

CataloguePlace CataloguePlace::of(const QString& programFolder, const QString& dataFolder, CatalogueFiles& files)
{
    const QDir program(programFolder);
    const QString beside = program.absoluteFilePath(u"qx.mdb"_s);
    // A writable program folder makes catalogue and demo the same path with inDataFolder false, so
    // layDemoIfNone returns at once.
    if (files.folderWritable(beside))
        return {beside, beside, false};
    // cleanPath resolves the "..": program folder "/usr/bin" gives "/usr/share/ondiva/qx.mdb".
    const QString shared = QDir::cleanPath(program.absoluteFilePath(u"../share/ondiva/qx.mdb"_s));
    // A qx.mdb beside the program wins over the shared copy as the demo.
    return {QDir(dataFolder).absoluteFilePath(u"qx.mdb"_s), QFileInfo::exists(beside) ? beside : shared, true};
}

std::optional<Notice> CataloguePlace::layDemoIfNone(CatalogueFiles& files, const DemoCatalogue& digest,
                                                    LegacyCatalogueReader& reader) const
{
    if (!inDataFolder || QFileInfo::exists(catalogue))
        return std::nullopt;
    // The details name the demo only when it is missing.
    if (!QDir().mkpath(QFileInfo(catalogue).absolutePath()) || !QFileInfo::exists(demo)) {
        return Notice{u"Non è stato possibile preparare il catalogo in %1."_s.arg(
                          QDir::toNativeSeparators(QFileInfo(catalogue).absolutePath())),
                      QFileInfo::exists(demo) ? QString() : u"Manca il catalogo dimostrativo %1."_s.arg(demo)};
    }
    const UnattendedOutcome laid = bringInUnattended(demo, catalogue, files, digest, reader, true);
    // Either result means a catalogue now stands in place, so no notice is due.
    if (laid.kept || laid.outcome.kind == BringOutcome::Kind::Brought)
        return std::nullopt; // another window laid it meanwhile, or it is laid
    return noticeFor(laid.outcome, demo, catalogue);
}

} // namespace ondiva::intake
