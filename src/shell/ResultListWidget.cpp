#include "ResultListWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace ondiva::shell {
namespace {

// Fixed row heights and no content-based sizing keep a million rows smooth.
void setUpRowHeader(QHeaderView& rows, int rowHeight)
{
    rows.hide();
    rows.setSectionResizeMode(QHeaderView::Fixed);
    rows.setDefaultSectionSize(rowHeight);
}

} // namespace

ResultListWidget::ResultListWidget(const QString& subject,
                                   const std::array<QString, ResultTableModel::kColumns>& headers,
                                   const QColor& background, QWidget* parent)
    : QWidget(parent)
    , m_model(headers)
    , m_titleText(u"Risultati della ricerca \"%1\""_s.arg(subject))
    , m_view()
{
    m_title.setObjectName(u"title"_s);
    m_titleText.setAlignment(Qt::AlignCenter);
    m_title.setFrameShape(QFrame::Panel);
    m_title.setFrameShadow(QFrame::Raised);
    m_titleText.setMargin(1);
    m_title.installEventFilter(this);

    // Not one of the list's rows: a link-like button at the end of the title bar.
    m_more.setObjectName(u"more"_s);
    m_more.setFlat(true);
    m_more.setCursor(Qt::PointingHandCursor);
    m_more.setStyleSheet(u"QPushButton { color: palette(link); text-decoration: underline; border: none; "
                         u"padding: 0 4px; } QPushButton:focus { outline: 1px dotted; }"_s);
    // Out of the focus chain while hidden: a focusable child would pull the
    // window's tab order, which runs list to list, into this widget.
    m_more.setFocusPolicy(Qt::NoFocus);
    m_more.hide();
    auto* titleLayout = new QHBoxLayout(&m_title);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(0);
    titleLayout->addWidget(&m_titleText, 1);
    titleLayout->addWidget(&m_more);
    connect(&m_more, &QPushButton::clicked, this, &ResultListWidget::moreRequested);

    m_view.setObjectName(u"view"_s);
    QPalette colours = m_view.palette();
    colours.setColor(QPalette::Base, background);
    colours.setColor(QPalette::Text, colours.color(QPalette::WindowText));
    m_view.setPalette(colours);
    m_view.setModel(&m_model);
    m_view.setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view.setTabKeyNavigation(false);
    m_view.setShowGrid(false);
    m_view.setWordWrap(false);
    m_view.setCornerButtonEnabled(false);
    m_view.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    setUpRowHeader(*m_view.verticalHeader(), m_view.fontMetrics().height() + 2);
    QHeaderView* columns = m_view.horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(false);
    columns->setHighlightSections(false);
    columns->setSortIndicatorClearable(true);
    columns->setSortIndicator(-1, Qt::AscendingOrder);
    m_view.setSortingEnabled(true);

    m_view.installEventFilter(this);
    m_view.viewport()->installEventFilter(this);
    setFocusProxy(&m_view);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(&m_title);
    layout->addWidget(&m_view, 1);
}

ResultListWidget::~ResultListWidget()
{
    // The view sends events while it is being destroyed; by then this filter must be gone.
    m_view.viewport()->removeEventFilter(this);
    m_view.removeEventFilter(this);
    m_title.removeEventFilter(this);
}

void ResultListWidget::clear()
{
    m_model.clear();
    offerMore(0); // what a new search finds ignoring accents is offered again once known
    // A search that fails reads no count: the header is trimmed at the next turn of the event loop.
    QMetaObject::invokeMethod(this, &ResultListWidget::trimRowHeader, Qt::QueuedConnection);
    m_view.horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

void ResultListWidget::addRow(QUtf8StringView row) { m_model.appendRow(row); }

qsizetype ResultListWidget::count() const
{
    // Whoever asks for the count is about to show it: the rows appear together with it.
    const_cast<ResultListWidget*>(this)->trimRowHeader();
    m_model.flushPending();
    return m_model.storedRows();
}

void ResultListWidget::offerMore(qsizetype count)
{
    if (count <= 0) {
        m_more.hide();
        m_more.setFocusPolicy(Qt::NoFocus);
        return;
    }
    const QString text = count == 1 ? u"Un'altra ricorrenza ignorando gli accenti"_s
                                    : u"Altre %1 ricorrenze ignorando gli accenti"_s.arg(count);
    m_more.setText(text);
    m_more.setAccessibleName(text);
    m_more.setAccessibleDescription(u"Apre in una finestra tutte le righe trovate ignorando gli accenti"_s);
    m_more.setToolTip(m_more.accessibleDescription());
    m_more.setFocusPolicy(Qt::StrongFocus);
    setTabOrder(&m_view, &m_more); // Tab from the list reaches it
    m_more.show();
}

void ResultListWidget::trimRowHeader()
{
    // The row header keeps a few bytes for every row it has had, even once
    // they are gone. When a search lists far fewer rows than the header has
    // room for, a new header takes its place before the rows are shown, so
    // the list keeps no more than about ResultTableModel::kSlackBytes beyond
    // what its rows need; a search listing as much again keeps the room.
    const qsizetype rows = m_model.storedRows();
    m_headerRows = std::max(m_headerRows, rows);
    constexpr qsizetype kBytesPerRow = 8;
    if (m_headerRows * kBytesPerRow <= ResultTableModel::kSlackBytes || rows * 2 >= m_headerRows)
        return;
    const int rowHeight = m_view.verticalHeader()->defaultSectionSize();
    auto* header = new QHeaderView(Qt::Vertical, &m_view);
    setUpRowHeader(*header, rowHeight);
    m_view.setVerticalHeader(header); // the view deletes the old one
    m_headerRows = rows;
}

QString ResultListWidget::selectedText() const
{
    return m_model.rowsText(ResultTableModel::rowsIn(m_view.selectionModel()->selection()));
}

void ResultListWidget::copySelection() const
{
    if (m_view.selectionModel()->hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

bool ResultListWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_view && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copySelection();
        return true;
    }
    if (watched == &m_title && event->type() == QEvent::MouseButtonDblClick) {
        emit titleDoubleClicked();
        return true;
    }
    if (watched == m_view.viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QWidget::eventFilter(watched, event);
}

void ResultListWidget::fitColumns()
{
    const int width = m_view.viewport()->width();
    if (width == m_fittedWidth)
        return;
    m_fittedWidth = width;
    // Each edge rounded from its exact place, so no column is off by more than a pixel.
    QHeaderView* header = m_view.horizontalHeader();
    int shares = 0;
    int left = 0;
    for (int column = 0; column < ResultTableModel::kColumns; ++column) {
        shares += ResultTableModel::kColumnShares[size_t(column)];
        const int right = (width * shares + ResultTableModel::kShareTotal / 2) / ResultTableModel::kShareTotal;
        header->resizeSection(column, right - left);
        left = right;
    }
}

} // namespace ondiva::shell
