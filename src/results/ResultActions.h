#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QTableView;

namespace ondiva {
class FileDialog;
class MessageBox;
} // namespace ondiva

namespace ondiva::shell {
class ResultTableModel;
} // namespace ondiva::shell

namespace ondiva::results {

using shell::ResultTableModel;

// What a reader can do with a results list, offered in its context menu and by
// keyboard while the list has the focus: copy the selected rows with or
// without the column titles, select them all, open the rows in a window of
// their own (when the list offers it), export them (CSV or PDF) and print them.
class ResultActions : public QObject {
    Q_OBJECT

public:
    struct Services {
        FileDialog& fileDialog; // where exports are saved
        MessageBox& messages;   // why an export failed
    };

    // title: what the rows are, for the exported and printed pages.
    // openWindow: "Apri in una finestra", absent from the menu when empty.
    ResultActions(QTableView& view, ResultTableModel& model, std::function<QString()> title, Services services,
                  std::function<void()> openWindow = {});

    void copy(bool withHeaders) const;
    // Asks where to save, then writes every row the list shows.
    void exportRows();
    void print();

    QAction* action(const QString& objectName) const;

private:
    void showMenu(const QPoint& at);

    QTableView& m_view;
    ResultTableModel& m_model;
    std::function<QString()> m_title;
    Services m_services;
};

} // namespace ondiva::results
