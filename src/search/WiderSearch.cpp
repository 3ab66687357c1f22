#include "WiderSearch.h"

#include "AccentFold.h"
#include "PaneSearch.h"
#include "catalogue/CatalogueConnection.h"
#include "catalogue/Like.h"

#include <limits>
#include <string>
#include <string_view>

namespace ondiva::search {

using catalogue::Connection;
using catalogue::Cursor;

namespace {

// Rows read between two looks at the cancel flag: a few milliseconds' work.
constexpr size_t kRowsBetweenChecks = 4096;

WiderRows abandoned()
{
    WiderRows rows;
    rows.cancelled = true;
    return rows;
}

} // namespace

QUtf8StringView WiderRows::row(qsizetype i) const
{
    const quint32 begin = i == 0 ? 0 : ends[size_t(i - 1)];
    return QUtf8StringView(text.constData() + begin, qsizetype(ends[size_t(i)] - begin));
}

WiderSearch::WiderSearch(QString cataloguePath, CatalogueFiles& files)
    : m_cataloguePath(std::move(cataloguePath))
    , m_files(files)
{}

Result<WiderRows> WiderSearch::run(const PaneDefinition& pane, int mode, const QString& term,
                                   const std::atomic_bool& cancel, char separator) const
{
    if (cancel.load(std::memory_order_relaxed))
        return abandoned();
    const QByteArray pattern = '%' + term.toUtf8() + '%';
    const std::string_view patternText(pattern.constData(), size_t(pattern.size()));
    const like::Pattern exact(patternText);
    const like::Pattern wider(foldAccents(patternText));

    Result<Connection> connection = Connection::openToRead(m_cataloguePath, m_files);
    if (!connection)
        return connection.error();
    Result<Cursor> cursor = connection->execute(catalogue::allRowsStatement(pane.table, mode));
    if (!cursor)
        return cursor.error();
    const int column = cursor->columnIndex(QUtf8StringView(pane.schema().columns[size_t(mode)]));
    const RowText rowText(pane, *cursor, separator);

    WiderRows rows;
    std::string folded; // both reused: their room is kept from one row to the next
    std::string row;
    for (size_t seen = 1; !cursor->atEnd(); ++seen) {
        const QUtf8StringView field = cursor->field(column);
        const std::string_view value(field.data(), size_t(field.size()));
        // The exact match first: it is the cheaper, and a row it finds needs no fold.
        const bool exactly = exact.matches(value);
        bool found = exactly;
        if (!exactly) {
            foldAccents(value, folded);
            found = wider.matches(folded);
        }
        // Offsets are 32-bit, as in the result list: rows beyond 4 GiB of text are cut there.
        if (found && rowText.read(*cursor, row) &&
            quint64(rows.text.size()) + row.size() <= std::numeric_limits<quint32>::max()) {
            rows.text.append(row.data(), qsizetype(row.size()));
            rows.ends.push_back(quint32(rows.text.size()));
            if (!exactly)
                ++rows.extra;
        }
        if (seen % kRowsBetweenChecks == 0 && cancel.load(std::memory_order_relaxed))
            return abandoned();
        if (Status moved = cursor->next(); !moved)
            return moved.error();
    }
    return rows;
}

} // namespace ondiva::search
