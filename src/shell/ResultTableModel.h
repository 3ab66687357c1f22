#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QItemSelection>
#include <QList>
#include <QString>
#include <QUtf8StringView>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace ondiva::shell {

// The rows of one result list: three columns, each row given as one UTF-8 text
// whose columns are separated by TAB. The rows live in one byte buffer with a
// vector of end offsets, so a million rows cost little more than their text;
// a cell becomes a QString only when a view asks for it.
//
// Appended rows are announced to views in one batch: when flushPending() is
// called or, failing that, at the next turn of the event loop.
//
// Sorting keeps the stored order and reorders a permutation; clear() returns to
// the stored (database) order.
class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kColumns = 3;
    // How the columns share a list's (or a printed page's) width: 6 : 5 : 3.
    static constexpr std::array<int, kColumns> kColumnShares{6, 5, 3};
    static constexpr int kShareTotal = 14;
    // Room a list may keep beyond what its rows need, between searches.
    static constexpr qsizetype kSlackBytes = 256 * 1024;

    explicit ResultTableModel(const std::array<QString, kColumns>& headers, QObject* parent = nullptr);
    // Rows already gathered elsewhere: text holds them one after another, ends the end offset of each.
    ResultTableModel(const std::array<QString, kColumns>& headers, QByteArray text, std::vector<quint32> ends,
                     QObject* parent = nullptr);

    // The rows as they stand, in their present order, for a window that later
    // searches leave alone. The text is shared, not copied, until either side changes.
    std::unique_ptr<ResultTableModel> snapshot(QObject* parent = nullptr) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // column -1 restores the stored order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void clear();
    void appendRow(QUtf8StringView row);
    // Shows only the rows (in their present order) whose text `keep` accepts,
    // the text being the row's cells separated by TAB; an empty function shows every row again.
    void setFilter(std::function<bool(QUtf8StringView row)> keep);
    QUtf8StringView rowText(int row) const { return storedRowText(storedIndex(row)); }
    void flushPending();
    // Every stored row, announced or still pending.
    qsizetype storedRows() const { return qsizetype(m_ends.size()); }

    // The text of a cell in view order. Pieces after the second TAB all belong
    // to the third column, their TABs shown as spaces.
    QString cellText(int row, int column) const;
    // The given view rows, in ascending view order, as lines of TAB-separated
    // cells, after a line of the column titles when withHeaders.
    QString rowsText(QList<int> rows, bool withHeaders = false) const;
    // The rows a view's selection covers, each once, in ascending view order.
    static QList<int> rowsIn(const QItemSelection& selection);
    const std::array<QString, kColumns>& headers() const { return m_headers; }

private:
    void queueFlush();
    void releaseSlack();
    QUtf8StringView storedRowText(qsizetype stored) const;
    qsizetype storedIndex(int viewRow) const
    {
        if (m_filter)
            return qsizetype(m_visible[size_t(viewRow)]);
        return m_order.empty() ? viewRow : qsizetype(m_order[size_t(viewRow)]);
    }
    void applyFilter();

    std::array<QString, kColumns> m_headers;
    QByteArray m_text;
    std::vector<quint32> m_ends;  // end offset of each stored row in m_text
    std::vector<quint32> m_order; // view row -> stored row; empty while in stored order
    int m_shownRows = 0;          // rows announced to views
    std::function<bool(QUtf8StringView)> m_filter;
    std::vector<quint32> m_visible; // with a filter: view row -> stored row
    bool m_flushQueued = false;
};

} // namespace ondiva::shell
