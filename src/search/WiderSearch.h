#pragma once

#include "PaneDefinition.h"
#include "catalogue/CatalogueError.h"

#include <QByteArray>
#include <QString>
#include <QUtf8StringView>

#include <atomic>
#include <vector>

namespace ondiva {
class CatalogueFiles;
}

namespace ondiva::search {

// The rows of a pane's search that ignores accents, as the result list shows them.
struct WiderRows {
    QByteArray text;           // the rows' texts (UTF-8), one after another
    std::vector<quint32> ends; // where each row ends in text
    qsizetype extra = 0;       // how many of the rows the exact search does not find
    bool cancelled = false;    // the search was abandoned: no rows, no count

    qsizetype count() const { return qsizetype(ends.size()); }
    QUtf8StringView row(qsizetype i) const;
};

// Finds the rows whose chosen column holds the term once both are folded by
// foldAccents, and how many of them the pane's exact search misses. The rows
// the exact search finds are always among them, so the exact count and the
// extra one add up to the rows found. Rows come in the table's order and read
// as PaneSearch lists them.
//
// Made to run on a worker thread while the window shows the exact results: it
// opens its own connection, and gives up soon after `cancel` turns true.
class WiderSearch {
public:
    WiderSearch(QString cataloguePath, CatalogueFiles& files);

    // mode: the column searched, as PaneSearch::searchMode gives it; term: as PaneSearch::termOf gives it.
    Result<WiderRows> run(const PaneDefinition& pane, int mode, const QString& term, const std::atomic_bool& cancel,
                          char separator = '\t') const;

private:
    QString m_cataloguePath;
    CatalogueFiles& m_files;
};

} // namespace ondiva::search
