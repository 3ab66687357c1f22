#pragma once

#include "results/ResultActions.h"
#include "search/PaneDefinition.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

class QThread;

namespace ondiva {
class CatalogueFiles;
} // namespace ondiva

namespace ondiva::search {
struct WiderRows;
} // namespace ondiva::search

namespace ondiva::shell {

class ResultListWidget;

// What a pane's result list offers beyond its rows: the context menu and keys
// of every results list, its rows in a window of their own (also by a double
// click on the list's title), and, once a search has shown its exact rows and
// count, the rows the same term finds ignoring accents, looked for on a worker
// thread and offered in a line of the list's title bar.
class PaneResults : public QObject {
    Q_OBJECT

public:
    PaneResults(ResultListWidget& list, const search::PaneDefinition& pane, QString subject,
                results::ResultActions::Services services, QString cataloguePath, CatalogueFiles& files);
    ~PaneResults() override;

    // After the pane's search has shown its rows: the field searched (its
    // option's caption), the option's index and the term.
    void searched(const QString& field, int mode, const QString& term);

    // The list's rows in a new window; the window.
    QWidget* openWindow();
    // Every row the last search finds ignoring accents in a new window, or nullptr when there are none.
    QWidget* openWider();

private:
    QString windowTitle(qsizetype rows, bool ignoringAccents) const;
    void stopLooking();

    ResultListWidget& m_list;
    const search::PaneDefinition& m_pane;
    QString m_subject;
    results::ResultActions::Services m_services;
    QString m_cataloguePath;
    CatalogueFiles& m_files;

    QString m_field;
    QString m_term;
    // The looks started, each with the flag that stops it; a finished one's thread deletes itself.
    std::vector<std::pair<QPointer<QThread>, std::shared_ptr<std::atomic_bool>>> m_looks;
    std::shared_ptr<search::WiderRows> m_wider; // what the last search found ignoring accents
};

} // namespace ondiva::shell
