#pragma once

#include "PaneDefinition.h"
#include "catalogue/CatalogueError.h"

#include <QString>

#include <array>
#include <string>

namespace ondiva {
class CatalogueFiles;
class Label;
class MessageBox;
class OptionButton;
class ResultList;
class TextBox;
} // namespace ondiva

namespace ondiva::catalogue {
class Cursor;
}

namespace ondiva::search {

// The text of a row as a pane's result list shows it: the table's used columns
// in order, joined by the separator. The grooves' rows end with the separator
// too, so that the list's third column stays empty.
class RowText {
public:
    RowText(const PaneDefinition& pane, const catalogue::Cursor& cursor, char separator);

    // The cursor's current row into row, replacing what it held; false for a
    // row whose shown values are all empty, which the list leaves out.
    bool read(const catalogue::Cursor& cursor, std::string& row) const;

private:
    std::array<int, catalogue::kMaxColumns> m_index{};
    size_t m_columns;
    char m_separator;
    bool m_trailingSeparator;
};

// The controls of one pane, as the search reaches them.
struct PaneView {
    TextBox& searchBox;
    std::array<OptionButton*, catalogue::kMaxColumns> options; // the first optionCount() are set
    ResultList& results;
    Label& count;
};

// Refills a pane's result list with the rows whose chosen column contains the
// term, and shows how many there are. Failures reach the user as a notice; the
// list then stays empty and the count label blank.
class PaneSearch {
public:
    // files: to take the write lock when an interrupted update must be played back first.
    PaneSearch(QString cataloguePath, CatalogueFiles& files, MessageBox& messages, QString noticeTitle);

    void run(const PaneDefinition& pane, const PaneView& view, char separator = '\t');

    // The term of a search box's text: leading and trailing spaces (code 32 only) removed.
    static QString termOf(const QString& text);
    // The index of the selected option of the pane, or 0 when none is selected.
    static int searchMode(const PaneDefinition& pane, const PaneView& view);

private:
    Status fill(const PaneDefinition& pane, const PaneView& view, char separator);

    QString m_cataloguePath;
    CatalogueFiles& m_files;
    MessageBox& m_messages;
    QString m_noticeTitle;
};

} // namespace ondiva::search
