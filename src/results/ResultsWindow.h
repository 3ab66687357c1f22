#pragma once

#include "ResultActions.h"

#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QTableView;
class QTimer;

namespace ondiva::results {

// A pane's rows in a window of their own, as they were when it opened: later
// searches leave it alone, and several can be open. The rows can be sorted by
// a column, narrowed by a filter as the user types (with the search's own
// matching, or ignoring accents when the rows were found that way), copied,
// exported and printed. Its size is remembered from one window to the next.
class ResultsWindow : public QWidget {
    Q_OBJECT

public:
    // title: what the rows are (pane, field, term, count), shown as the window's title.
    ResultsWindow(std::unique_ptr<ResultTableModel> rows, const QString& title, bool ignoringAccents,
                  ResultActions::Services services, QWidget* parent = nullptr);
    ~ResultsWindow() override;

    QTableView& view() { return *m_view; }
    ResultTableModel& rows() { return *m_rows; }
    ResultActions& actions() { return *m_actions; }
    // Narrows the rows to those with a cell matching `text` at once (as typing does after a pause).
    void filterNow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The title of exported and printed pages: the window's, and the filter when one narrows the rows.
    QString pageTitle() const;
    void placeOver(const QWidget& window);
    void fitColumns();
    void showCount();

    std::unique_ptr<ResultTableModel> m_rows;
    bool m_ignoringAccents;
    QLineEdit* m_filter = nullptr;
    QLabel* m_count = nullptr;
    QTableView* m_view = nullptr;
    QTimer* m_filterDelay = nullptr;
    ResultActions* m_actions = nullptr;
};

} // namespace ondiva::results
