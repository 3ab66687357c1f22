/*
 * Shows a ResultTableModel that it owns in a window of its own: a filter box and a row count above
 * a sortable table, with ResultActions for copying, exporting and printing. Each edit of the
 * filter restarts a 200 ms single-shot timer. The timer calls filterNow(), which builds a Like
 * pattern (accent-folded when needed) and installs a row test through setFilter(). Each model
 * reset refreshes the count through showCount(). The window's size is stored under one settings
 * key when it closes, and the next window starts at that size, limited to the screen.
 */
#include "ResultsWindow.h"

#include "catalogue/Like.h"
#include "search/AccentFold.h"
#include "shell/ResultTableModel.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace ondiva::results {
namespace {

// This key is read in the constructor and written in closeEvent, so all result windows share one
// remembered size.
constexpr auto kSizeKey = "ResultsWindow/size";
// What a window's frame and title bar may add to its size, before it is shown and they are known.
constexpr QSize kFrame(16, 48);

// Each call builds a new QSettings with the same organization and application names, so reads and
// writes reach the same store.
QSettings settings() { return QSettings(u"Ondiva Magazine"_s, u"Database Search Engine"_s); }

// The cells of a row (TAB between them; the last column keeps any further TAB).
template <typename Visit>
bool anyCell(QUtf8StringView row, Visit&& matches)
{
    // The row is one UTF-8 string with cells separated by TAB. For "a\tb" the first pass tests
    // "a". On the next pass no TAB is found, so "b" is tested and the function returns false, even
    // if the model has more columns.
    std::string_view rest(row.data(), size_t(row.size()));
    for (int column = 0; column < shell::ResultTableModel::kColumns; ++column) {
        const size_t tab = column + 1 < shell::ResultTableModel::kColumns ? rest.find('\t') : std::string_view::npos;
        if (matches(rest.substr(0, tab)))
            return true;
        if (tab == std::string_view::npos)
            return false;
        rest.remove_prefix(tab + 1);
    }
    return false;
}

} // namespace

ResultsWindow::ResultsWindow(std::unique_ptr<ResultTableModel> rows, const QString& title, bool ignoringAccents,
                             ResultActions::Services services, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_rows(std::move(rows))
    , m_ignoringAccents(ignoringAccents)
{
    setObjectName(u"resultsWindow"_s);
    // Closing deletes the window and, with it, the model it owns; closeEvent has already stored
    // the size by then.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);

    auto* caption = new QLabel(u"&Filtra:"_s, this);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(u"filter"_s);
    m_filter->setClearButtonEnabled(true);
    m_filter->setPlaceholderText(ignoringAccents ? u"testo da cercare nelle righe, ignorando gli accenti"_s
                                                 : u"testo da cercare nelle righe"_s);
    m_filter->setAccessibleName(u"Filtra le righe"_s);
    m_filter->setAccessibleDescription(u"Mostra solo le righe con una colonna che contiene il testo; "
                                       u"% sta per qualsiasi sequenza di caratteri, _ per un carattere"_s);
    caption->setBuddy(m_filter);
    m_count = new QLabel(this);
    m_count->setObjectName(u"rowCount"_s);

    m_view = new QTableView(this);
    m_view->setObjectName(u"rows"_s);
    m_view->setAccessibleName(title);
    m_view->setModel(m_rows.get());
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves the focus out of the table instead of from cell to cell.
    m_view->setTabKeyNavigation(false);
    m_view->setWordWrap(false);
    m_view->setAlternatingRowColors(true);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed row heights: a million rows scroll without measuring any of them.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 4);
    m_view->horizontalHeader()->setSortIndicatorClearable(true);
    // With the indicator at -1 and clearable, the rows start in their stored order, and clicking a
    // header cycles through ascending, descending and back to unsorted.
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->horizontalHeader()->setStretchLastSection(true);
    // Sorting is enabled only after the indicator is set to -1, so turning it on does not sort by
    // any column.
    m_view->setSortingEnabled(true);

    // The title is asked for at each export or print, so it reflects the filter at that moment. No
    // openWindow function is passed, so this window's menu does not offer to open yet another
    // window.
    m_actions = new ResultActions(
        *m_view, *m_rows, [this] { return pageTitle(); }, services);
    // Exporting and printing take the whole window's rows: their keys work from the filter box too.
    for (const char* name : {"export", "print"})
        m_actions->action(QLatin1StringView(name))->setShortcutContext(Qt::WindowShortcut);
    auto* close = new QAction(this);
    // Both Escape and the platform's close keys go through close(), so the size is stored as well.
    close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence::Close});
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(caption);
    filterRow->addWidget(m_filter, 1);
    filterRow->addWidget(m_count);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(m_view, 1);

    m_filterDelay = new QTimer(this);
    m_filterDelay->setSingleShot(true);
    m_filterDelay->setInterval(200);
    connect(m_filterDelay, &QTimer::timeout, this, &ResultsWindow::filterNow);
    // Each change restarts the timer, so filtering runs 200 ms after the last keystroke; qOverload
    // selects the start() that takes no interval.
    connect(m_filter, &QLineEdit::textChanged, m_filterDelay, qOverload<>(&QTimer::start));
    connect(m_rows.get(), &QAbstractItemModel::modelReset, this, &ResultsWindow::showCount);

    fitColumns();
    showCount();
    const QSize remembered = settings().value(QLatin1StringView(kSizeKey)).toSize();
    // Room on the screen for the window and the frame the system draws round it.
    const QSize room = (screen() ? screen()->availableSize() : QSize(1024, 768)) - kFrame;
    resize(remembered.isValid() ? remembered.boundedTo(room) : QSize(800, 500).boundedTo(room));
    // Only a window that has a parent is placed over that parent's window; otherwise the system
    // places it.
    if (parent)
        placeOver(*parent->window());
    m_view->setFocus();
}

ResultsWindow::~ResultsWindow() = default;

void ResultsWindow::closeEvent(QCloseEvent* event)
{
    settings().setValue(QLatin1StringView(kSizeKey), size());
    QWidget::closeEvent(event);
}

QString ResultsWindow::pageTitle() const
{
    if (m_filter->text().isEmpty())
        return windowTitle();
    // Example: with the title "Articoli", the filter "caff%" and 12 rows shown, this gives
    // Articoli (filtro "caff%": 12 righe).
    return u"%1 (filtro \"%2\": %3 righe)"_s.arg(windowTitle(), m_filter->text()).arg(m_rows->rowCount());
}

void ResultsWindow::placeOver(const QWidget& window)
{
    // Over the window it came from, each further one a step lower and to the
    // right, and always whole on the screen.
    int others = 0;
    // Counts the visible result windows directly under the same window, leaving this one out.
    for (const QWidget* sibling : window.findChildren<ResultsWindow*>(Qt::FindDirectChildrenOnly))
        others += sibling != this && sibling->isVisible() ? 1 : 0;
    // The frame is not known before the window is shown, so kFrame is added to the size to
    // estimate it.
    QRect place(QPoint(0, 0), size() + kFrame);
    place.moveCenter(window.frameGeometry().center());
    // Each other window shifts this one 24 units down and right. The count wraps at eight, so with
    // eight others the window sits centred again.
    place.translate(QPoint(24, 24) * (others % 8));
    if (const QScreen* display = window.screen()) {
        const QRect room = display->availableGeometry();
        // The max() keeps the upper bound at or above the lower one, so a window wider than the
        // screen is pinned to its left edge instead of going past it.
        place.moveLeft(std::clamp(place.left(), room.left(), std::max(room.left(), room.right() - place.width())));
        place.moveTop(std::clamp(place.top(), room.top(), std::max(room.top(), room.bottom() - place.height())));
    }
    move(place.topLeft());
}

void ResultsWindow::filterNow()
{
    // Stopping the timer means a direct call does not run the filter a second time when a pending
    // timeout fires.
    m_filterDelay->stop();
    const QString text = m_filter->text();
    m_view->scrollToTop();
    if (text.isEmpty()) {
        // An empty filter removes the row test, so every stored row shows again.
        m_rows->setFilter({});
        return;
    }
    // As the search matches: the text anywhere in a cell, % and _ as wildcards.
    std::string pattern = '%' + text.toStdString() + '%';
    if (m_ignoringAccents)
        pattern = search::foldAccents(pattern);
    // The compiled pattern is shared by every copy of the row test rather than rebuilt for each
    // copy.
    auto like = std::make_shared<like::Pattern>(pattern);
    if (!m_ignoringAccents) {
        m_rows->setFilter([like](QUtf8StringView row) {
            return anyCell(row, [&like](std::string_view cell) { return like->matches(cell); });
        });
        return;
    }
    // The buffer lives in the row test and is reused for every cell of every row, so its room
    // grows once and is kept.
    m_rows->setFilter([like, folded = std::string()](QUtf8StringView row) mutable {
        return anyCell(row, [&like, &folded](std::string_view cell) {
            search::foldAccents(cell, folded);
            return like->matches(folded);
        });
    });
}

void ResultsWindow::showCount()
{
    const int total = int(m_rows->storedRows());
    const int shown = m_rows->rowCount();
    // storedRows() counts every row and rowCount() only the rows the filter lets through, so the
    // label reads, for example, "8 di 120 righe".
    const QString text = shown == total ? u"%1 righe"_s.arg(total) : u"%1 di %2 righe"_s.arg(shown).arg(total);
    m_count->setText(text);
    m_count->setAccessibleName(text);
}

void ResultsWindow::fitColumns()
{
    // Each column as wide as its text in the first thousand rows, within a
    // reasonable width; every cell shows whole in its tooltip.
    QHeaderView* header = m_view->horizontalHeader();
    // Column sizing looks at the first thousand rows only, so a long cell further down does not
    // widen its column.
    header->setResizeContentsPrecision(1000);
    // The cap is 70 average characters; with an average character width of 7 that is 490.
    const int widest = m_view->fontMetrics().averageCharWidth() * 70;
    for (int column = 0; column < ResultTableModel::kColumns; ++column) {
        m_view->resizeColumnToContents(column);
        header->resizeSection(column, std::min(header->sectionSize(column), widest));
    }
}

} // namespace ondiva::results
