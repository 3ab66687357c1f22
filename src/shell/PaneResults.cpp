/*
 * Ties a pane's result list to what it offers beyond its rows: the shared results actions, a
 * window of the listed rows, and a second search that ignores accents. searched() runs after each
 * pane search. It stops earlier looks and starts a low-priority thread running WiderSearch. The
 * thread posts what it finds back to this object, where it becomes m_wider and the list offers the
 * extra count. openWider() builds its window from that result, and the destructor cancels and
 * waits for every live thread.
 */
#include "PaneResults.h"

#include "ResultListWidget.h"
#include "results/ResultsWindow.h"
#include "search/WiderSearch.h"

#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace ondiva::shell {

PaneResults::PaneResults(ResultListWidget& list, const search::PaneDefinition& pane, QString subject,
                         results::ResultActions::Services services, QString cataloguePath, CatalogueFiles& files)
    : QObject(&list)
    , m_list(list)
    , m_pane(pane)
    , m_subject(std::move(subject))
    , m_services(services)
    , m_cataloguePath(std::move(cataloguePath))
    , m_files(files)
{
    new results::ResultActions(
        list.view(), list.model(), [this] { return windowTitle(m_list.model().storedRows(), false); }, services,
        [this] { openWindow(); });
    connect(&list, &ResultListWidget::titleDoubleClicked, this, &PaneResults::openWindow);
    connect(&list, &ResultListWidget::moreRequested, this, &PaneResults::openWider);
}

PaneResults::~PaneResults()
{
    // A look still running reads the catalogue on its own thread: it is told
    // to stop, and waited for, before what it reports to goes away.
    for (auto& [thread, cancel] : m_looks) {
        *cancel = true;
        if (thread)
            thread->wait();
    }
}

QString PaneResults::windowTitle(qsizetype rows, bool ignoringAccents) const
{
    QString title = u"%1 per %2: \"%3\""_s.arg(m_subject, m_field, m_term);
    if (ignoringAccents)
        title += u" ignorando gli accenti"_s;
    // One row gives " - 1 ricorrenza"; three give " - 3 ricorrenze".
    return title + (rows == 1 ? u" - 1 ricorrenza"_s : u" - %1 ricorrenze"_s.arg(rows));
}

QWidget* PaneResults::openWindow()
{
    // Rows appended but not yet announced would be left out, because snapshot() copies only shown
    // rows.
    m_list.model().flushPending();
    auto* window = new results::ResultsWindow(
        m_list.model().snapshot(), windowTitle(m_list.model().storedRows(), false), false, m_services, m_list.window());
    window->show();
    return window;
}

QWidget* PaneResults::openWider()
{
    if (!m_wider || m_wider->ends.empty())
        return nullptr;
    // The window gets the rows themselves; the text is shared, not copied.
    auto rows = std::make_unique<ResultTableModel>(m_list.model().headers(), m_wider->text, m_wider->ends);
    auto* window = new results::ResultsWindow(std::move(rows), windowTitle(qsizetype(m_wider->ends.size()), true), true,
                                              m_services, m_list.window());
    window->show();
    return window;
}

void PaneResults::stopLooking()
{
    for (auto& look : m_looks)
        *look.second = true;
    // A null pointer means the thread finished and deleted itself; live threads stay listed so the
    // destructor can wait for them.
    std::erase_if(m_looks, [](const auto& look) { return look.first.isNull(); });
    m_wider.reset();
}

void PaneResults::searched(const QString& field, int mode, const QString& term)
{
    // This also drops the previous wider result, so an offer for the old term cannot be opened.
    stopLooking();
    m_field = field;
    m_term = term;
    if (term.isEmpty())
        return; // every row is already listed: ignoring accents finds nothing more
    auto cancel = std::make_shared<std::atomic_bool>(false);
    const search::PaneDefinition& pane = m_pane;
    // Term and path are captured by value, so the thread never reads members a later search
    // rewrites.
    QThread* thread = QThread::create([this, cancel, &pane, mode, term, path = m_cataloguePath] {
        search::WiderSearch look(path, m_files);
        auto found = look.run(pane, mode, term, *cancel);
        if (*cancel || !found || found->cancelled)
            return;
        auto rows = std::make_shared<search::WiderRows>(std::move(*found));
        QMetaObject::invokeMethod(this, [this, cancel, rows] {
            // This is checked again here because a newer search may set the flag after the worker
            // has already posted.
            if (*cancel)
                return; // a newer search has taken its place
            m_wider = rows;
            m_list.offerMore(rows->extra);
        });
    });
    // Self-deletion is what turns the QPointer in m_looks null.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_looks.emplace_back(thread, cancel);
    thread->start(QThread::LowPriority);
}

} // namespace ondiva::shell
