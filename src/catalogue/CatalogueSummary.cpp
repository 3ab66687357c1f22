/*
 * Opens the catalogue as a search would, counts each required table's rows in kRequiredTables
 * order, then reads the last recorded update; the first failure is returned as it is.
 */
#include "CatalogueSummary.h"

#include "CatalogueConnection.h"

namespace ondiva::catalogue {

Result<CatalogueSummary> summarize(const QString& path, CatalogueFiles& files)
{
    Result<Connection> connection = Connection::openToRead(path, files);
    if (!connection)
        return connection.error();
    CatalogueSummary summary;
    for (size_t t = 0; t < kRequiredTables.size(); ++t) {
        Result<Cursor> count = connection->execute(countStatement(t));
        if (!count)
            return count.error();
        // A NULL count reads as empty text, which toLongLong turns into 0.
        summary.rows[t] = QByteArrayView(count->field(0)).toLongLong();
    }
    Result<Cursor> last = connection->execute(lastUpdateStatement());
    if (!last)
        return last.error();
    // A NULL result reads as empty text, so lastUpdate stays empty.
    summary.lastUpdate = last->field(0).toString();
    return summary;
}

} // namespace ondiva::catalogue
