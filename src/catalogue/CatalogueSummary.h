#pragma once

// What the program tells of the catalogue in use (Help ▸ About): the rows each
// of its tables holds and the update recorded last.

#include "CatalogueError.h"
#include "Statements.h"

#include <QString>

#include <array>

namespace ondiva {
class CatalogueFiles;
}

namespace ondiva::catalogue {

struct CatalogueSummary {
    std::array<qint64, kRequiredTables.size()> rows{}; // in kRequiredTables order
    QString lastUpdate;                                // empty when no update is recorded
};

// Reads the summary as a search reads the catalogue (files: for the write lock,
// should an interrupted update have to be played back first).
Result<CatalogueSummary> summarize(const QString& path, CatalogueFiles& files);

} // namespace ondiva::catalogue
