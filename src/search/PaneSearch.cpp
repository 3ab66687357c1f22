/*
 * Runs a pane's search and fills its result list. run() clears the list and calls fill(), then
 * shows either the row count or, after clearing the list again, an error notice. fill() opens the
 * catalogue to read, executes the pane's search statement with the trimmed term between % signs,
 * and adds one text line per cursor row. RowText maps the schema's used columns to cursor indexes
 * once, so each row read is only index lookups.
 */
#include "PaneSearch.h"

#include "catalogue/CatalogueConnection.h"
#include "platform/controls/Label.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/OptionButton.h"
#include "platform/controls/ResultList.h"
#include "platform/controls/TextBox.h"

#include <QByteArray>

#include <string>

namespace ondiva::search {

using catalogue::Connection;

RowText::RowText(const PaneDefinition& pane, const catalogue::Cursor& cursor, char separator)
    : m_columns(pane.schema().usedColumns().size())
    , m_separator(separator)
    , m_trailingSeparator(m_columns < size_t(catalogue::kMaxColumns))
{
    const auto columns = pane.schema().usedColumns();
    for (size_t i = 0; i < m_columns; ++i)
        m_index[i] = cursor.columnIndex(QUtf8StringView(columns[i]));
}

bool RowText::read(const catalogue::Cursor& cursor, std::string& row) const
{
    row.clear();
    bool anyValue = false;
    for (size_t i = 0; i < m_columns; ++i) {
        const QUtf8StringView value = cursor.field(m_index[i]);
        anyValue = anyValue || !value.isEmpty();
        if (i > 0)
            row.push_back(m_separator);
        row.append(value.data(), size_t(value.size()));
    }
    // A row whose fields are all empty is skipped and gets no separator. With ";" and values ""
    // and "x", the row reads ";x;" when a trailing separator applies.
    if (anyValue && m_trailingSeparator)
        row.push_back(m_separator);
    return anyValue;
}

PaneSearch::PaneSearch(QString cataloguePath, CatalogueFiles& files, MessageBox& messages, QString noticeTitle)
    : m_cataloguePath(std::move(cataloguePath))
    , m_files(files)
    , m_messages(messages)
    , m_noticeTitle(std::move(noticeTitle))
{}

// Only spaces are trimmed, not tabs or other whitespace: "  caffè " gives "caffè", and a box of
// spaces alone gives an empty term, whose pattern is "%%".
QString PaneSearch::termOf(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

int PaneSearch::searchMode(const PaneDefinition& pane, const PaneView& view)
{
    int mode = 0;
    // The last selected option wins. Options without a control are skipped, and if none is
    // selected the mode is 0.
    for (int i = 0; i < pane.optionCount(); ++i) {
        if (view.options[size_t(i)] && view.options[size_t(i)]->isSelected())
            mode = i;
    }
    return mode;
}

void PaneSearch::run(const PaneDefinition& pane, const PaneView& view, char separator)
{
    view.results.clear();
    // The connection is closed before any notice goes up, so a message left on
    // screen never keeps the catalogue locked.
    if (Status done = fill(pane, view, separator); !done) {
        // Clearing again removes any rows added before fill() failed partway through.
        view.results.clear();
        view.count.setCaption(QString());
        m_messages.show(done.error().message, MessageBox::Ok | MessageBox::IconCritical, m_noticeTitle,
                        done.error().detail);
        return;
    }
    view.count.setCaption(QString::number(view.results.count()));
}

Status PaneSearch::fill(const PaneDefinition& pane, const PaneView& view, char separator)
{
    // The term is trimmed, converted to UTF-8 and wrapped in % signs, so it matches anywhere in
    // the searched text.
    const QByteArray pattern = '%' + termOf(view.searchBox.text()).toUtf8() + '%';
    const int mode = searchMode(pane, view);

    Result<Connection> connection = Connection::openToRead(m_cataloguePath, m_files);
    if (!connection)
        return connection.error();
    Result<catalogue::Cursor> cursor =
        connection->execute(catalogue::searchStatement(pane.table, mode), {QUtf8StringView(pattern)});
    if (!cursor)
        return cursor.error();

    const RowText rowText(pane, *cursor, separator);
    std::string row; // reused: its room is kept for the next row
    while (!cursor->atEnd()) {
        if (rowText.read(*cursor, row))
            view.results.addRow(QUtf8StringView(row.data(), qsizetype(row.size())));
        // A failed move to the next row stops the search with its error, and run() then removes
        // the rows already added.
        if (Status moved = cursor->next(); !moved)
            return moved.error();
    }
    return Done{};
}

} // namespace ondiva::search
