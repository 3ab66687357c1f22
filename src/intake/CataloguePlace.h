#pragma once

#include "CatalogueBringIn.h"
#include "platform/controls/MessageBox.h"

#include <QString>
#include <optional>

namespace ondiva {
class CatalogueFiles;
class LegacyCatalogueReader;
} // namespace ondiva

namespace ondiva::intake {

// Where the program keeps its catalogue, qx.mdb.
struct CataloguePlace {
    QString catalogue; // the catalogue the program uses
    QString demo;      // the demo shipped with the program, to lay where there is no catalogue yet
    bool inDataFolder = false;

    // Beside the program, in `programFolder`, wherever the user may write
    // there (the Windows installer's folder, the zip, an install into the
    // user's own folders, a build tree): exactly as it always was. Installed
    // where only the administrator writes (a system package under /usr), in
    // the user's data folder `dataFolder` instead, laid from the demo shipped
    // beside the program or in the shared data folder (../share/ondiva).
    static CataloguePlace of(const QString& programFolder, const QString& dataFolder, CatalogueFiles& files);

    // In the data folder, the first time: lays the demo as the catalogue
    // (written beside its name, synced, renamed into place) unless a catalogue
    // is already there. Nothing to do beside the program. A notice when laying failed.
    std::optional<Notice> layDemoIfNone(CatalogueFiles& files, const DemoCatalogue& digest,
                                        LegacyCatalogueReader& reader) const;
};

} // namespace ondiva::intake
