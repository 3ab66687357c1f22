/*
 * Builds the main search window. Four panes sit at fixed places taken from a layout table in
 * twips, each with a caption, its option buttons, a search box, a count and a result list, and
 * above them are the File and Help menus; the window also takes dropped files. Enter in a search
 * box runs that pane's exact search through the shared PaneSearch and, when a count is shown,
 * hands the term to the pane's PaneResults. The File commands run the update and the bringing in
 * of an earlier catalogue, through the window's file dialog or through a preset one that carries a
 * dropped path.
 */
#include "MainWindow.h"

#include "AccessibleNames.h"
#include "CountLabel.h"
#include "FileDrop.h"
#include "HelpMenu.h"
#include "OptionRadio.h"
#include "PaneResults.h"
#include "ResultListWidget.h"
#include "SearchBox.h"
#include "WindowIcon.h"
#include "intake/EarlierCatalogueCommand.h"
#include "platform/controls/PresetFileDialog.h"
#include "platform/controls/QtConversionProgress.h"
#include "platform/controls/QtFileDialog.h"
#include "platform/controls/QtInputFile.h"
#include "platform/controls/QtLabel.h"
#include "platform/controls/QtOptionButton.h"
#include "platform/controls/QtTextBox.h"
#include "platform/reader/AccessChildReader.h"
#include "update/UpdateImport.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace ondiva::shell {
namespace {

// The window is laid out in twips, 15 to a device-independent pixel.
constexpr QRect twips(int left, int top, int width, int height)
{
    // Each value is divided on its own and truncated: twips(120, 480, 10035, 1455) gives 8, 32,
    // 669, 97.
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

// 10245 by 8295 twips make 683 by 553 pixels; the constructor adds the menu bar's height when it
// sizes the window.
constexpr QSize kClientSize(10245 / 15, 8295 / 15);

struct OptionLayout {
    QRect geometry;
    // tabIndex is the control's place in the window-wide tab order; buildClientArea sorts on it,
    // so only the relative order of the values matters.
    int tabIndex;
    // The caption start-up gives the option, with its access letter marked by
    // "&"; until then the option shows it without the mark.
    QStringView caption;
};

// One entry of the layout table per pane, in the order of m_panes: entry p lays out m_panes[p].
struct PaneLayout {
    const search::PaneDefinition& definition;
    // captionLabel and occurrencesLabel are object names; the "ricorrenze:" label is looked up
    // again by its name when screen-reader buddies are set.
    const char* captionLabel;
    QRect caption;
    std::array<OptionLayout, catalogue::kMaxColumns> options;
    QRect searchBox;
    int searchTab;
    const char* occurrencesLabel;
    QRect occurrences;
    QRect count;
    QRect list;
    int listTab;
    QColor colour;
    // The pane's subject, which names its result list and PaneResults and goes into its
    // screen-reader names.
    QStringView subject;
    // The result list's column titles; the grooves' rows leave the third column empty, so that
    // pane repeats a title there.
    std::array<QStringView, 3> headers;
};

const std::array<PaneLayout, 4>& paneLayouts()
{
    // Option entries past a pane's optionCount() are left default-built, like the grooves pane's
    // third; every loop over options stops at optionCount(). Tab indices interleave the panes: the
    // search boxes are 0, 2, 4 and 23, and the lists 27 to 30.
    static const std::array<PaneLayout, 4> layouts{{
        {search::kArticlesPane,
         "Label1",
         twips(120, 120, 1815, 315),
         {{{twips(2040, 120, 975, 315), 6, u"&Titolo"},
           {twips(3000, 120, 975, 315), 7, u"&Autore"},
           {twips(3960, 120, 975, 315), 8, u"&Rivista"}}},
         twips(5100, 120, 3000, 315),
         0,
         "Label7",
         twips(8640, 120, 855, 315),
         twips(9540, 120, 615, 315),
         twips(120, 480, 10035, 1455),
         27,
         QColor(192, 255, 255),
         u"Articoli",
         {u"Articolo", u"Autore", u"Rivista"}},
        {search::kWindowsPane,
         "Label2",
         twips(120, 2160, 2175, 315),
         {{{twips(2400, 2220, 1095, 255), 9, u"&Nome"},
           {twips(3180, 2220, 1095, 255), 10, u"T&ipo"},
           {twips(3960, 2220, 1095, 255), 16, u"Ri&vista"}}},
         twips(5100, 2160, 3000, 315),
         2,
         "Label8",
         twips(8640, 2160, 855, 315),
         twips(9540, 2160, 615, 315),
         twips(120, 2520, 10035, 1455),
         28,
         QColor(255, 255, 192),
         u"Software Win",
         {u"Nome del software", u"Tipo", u"Rivista"}},
        {search::kMacintoshPane,
         "Label3",
         twips(120, 4200, 2235, 315),
         {{{twips(2460, 4260, 1095, 315), 11, u"N&ome"},
           {twips(3300, 4260, 1095, 315), 12, u"Ti&po"},
           {twips(4020, 4260, 1095, 315), 17, u"Rivi&sta"}}},
         twips(5160, 4200, 3000, 315),
         4,
         "Label9",
         twips(8640, 4200, 855, 315),
         twips(9540, 4200, 615, 315),
         twips(120, 4620, 10035, 1455),
         29,
         QColor(192, 255, 192),
         u"Software Mac",
         {u"Nome del software", u"Tipo", u"Rivista"}},
        {search::kGroovesPane,
         "Label11",
         twips(120, 6300, 2235, 315),
         {{{twips(2460, 6360, 1095, 315), 22, u"No&me"}, {twips(3600, 6360, 1095, 315), 21, u"Rivista"}, {}}},
         twips(5160, 6300, 3000, 315),
         23,
         "Label12",
         twips(8640, 6300, 855, 315),
         twips(9540, 6300, 615, 315),
         twips(120, 6720, 10035, 1455),
         30,
         QColor(255, 192, 192),
         u"Grooves",
         {u"Titolo", u"Rivista", u"Rivista"}},
    }};
    return layouts;
}

// The horizontal rules above each pane.
struct RuleLayout {
    const char* name;
    int top; // twips
};
// One rule at the top of each pane, the first along the client area's top edge.
constexpr std::array<RuleLayout, 4> kRules{{{"Line4", 0}, {"Line1", 2040}, {"Line2", 4080}, {"Line3", 6180}}};
// The rules span 120 to 10140 twips across; the rectangle's height is unused, since kRuleThickness
// gives it.
constexpr QRect kRuleSpan = twips(120, 0, 10140 - 120, 0);
constexpr int kRuleThickness = 3;
const QColor kRuleColour(64, 64, 64);

// The layout was drawn for MS Sans Serif. Where the system has it (Windows'
// TrueType drawing of it first, which scales with the screen), the window uses
// it; elsewhere DejaVu Sans, so the face is always one the system really has
// rather than whatever it substitutes for a name it lacks.
QString designFace()
{
    const QStringList families = QFontDatabase::families();
    // The TrueType face is tried before the older one, and names are matched without regard to
    // case.
    for (const QString& face : {u"Microsoft Sans Serif"_s, u"MS Sans Serif"_s}) {
        if (families.contains(face, Qt::CaseInsensitive))
            return face;
    }
    return u"DejaVu Sans"_s;
}

// DejaVu Sans is wider than the face the layout was drawn for. A caption that
// would not fit its room is drawn a little condensed instead of being cut off.
QFont fittedFont(QFont font, const QString& text, int room)
{
    // Starting from normal width, the stretch drops one percent at a time until the text fits or
    // ExtraCondensed is reached; a text that still does not fit is left at that narrowest width.
    font.setStretch(QFont::Unstretched);
    for (int stretch = QFont::Unstretched;
         stretch > QFont::ExtraCondensed && QFontMetrics(font).horizontalAdvance(text) > room; --stretch) {
        font.setStretch(stretch - 1);
    }
    return font;
}

// The room is the label's contents width, so the text stays inside any frame or margin.
void fitCaption(QLabel& label) { label.setFont(fittedFont(label.font(), label.text(), label.contentsRect().width())); }

// An option's rectangle may reach under its right-hand neighbour; its caption
// has to end before the neighbour's indicator.
void fitCaption(QRadioButton& option, int visibleWidth)
{
    constexpr int kGap = 4;
    const QStyle* style = option.style();
    // textLeft is where the caption starts: the width of the round indicator plus its spacing from
    // the text.
    const int textLeft = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, &option) +
                         style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, &option);
    QString caption = option.text();
    // The & mark is not drawn, so it is left out of the width measured.
    caption.remove(u'&');
    option.setFont(fittedFont(option.font(), caption, visibleWidth - textLeft - kGap));
}

void fillBackground(QWidget& widget, QPalette::ColorRole role, const QColor& colour)
{
    // Only the one role is changed and the rest of the palette is kept. A Window-role colour shows
    // only where autoFillBackground is on, as it is set for the rules and the counts.
    QPalette palette = widget.palette();
    palette.setColor(role, colour);
    widget.setPalette(palette);
}

} // namespace

// A fileDialog passed in is used by every command in place of the window's own QtFileDialog, which
// is still created and owned by the window. The window title also titles the notices that m_search
// shows.
MainWindow::MainWindow(QString cataloguePath, CatalogueFiles& files, MessageBox& messages, FileDialog* fileDialog,
                       QWidget* parent)
    : QMainWindow(parent)
    , m_cataloguePath(std::move(cataloguePath))
    , m_files(files)
    , m_messages(messages)
    , m_cd1(new QtFileDialog(this))
    , m_fileDialog(fileDialog ? fileDialog : m_cd1)
    , m_search(m_cataloguePath, m_files, m_messages, kTitle.toString())
    , m_accessReaders(AccessChildReader::besideProgram())
{
    setObjectName(u"Form1"_s);
    setWindowTitle(kTitle.toString());
    // The windows it opens (results, guide, dialogs) show it too, as its children.
    setWindowIcon(programIcon());
    m_cd1->setObjectName(u"CD1"_s);

    // The order is needed: startUp sets the captions, which fitOptionCaptions then measures and
    // the screen-reader names are built from.
    buildMenu();
    buildClientArea();
    startUp();
    fitOptionCaptions();
    nameControlsForScreenReaders();

    // The client area's fixed size plus the menu bar, so the panes fill the window exactly.
    resize(kClientSize.width(), kClientSize.height() + menuBar()->sizeHint().height());
    // The window is centred on the free area of the screen it is on; with no screen it keeps the
    // place the system gives it.
    if (const QScreen* display = screen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), display->availableGeometry()));
    // The articles' search box gets the first focus, as its tab index is 0.
    m_panes[0].searchBox->setFocus();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenu()
{
    QMenu* file = menuBar()->addMenu(u"&File"_s);
    file->setObjectName(u"MenuFile"_s);
    QAction* update = file->addAction(u"&Update database"_s);
    update->setObjectName(u"Update"_s);
    QAction* openEarlier = file->addAction(u"&Open earlier catalogue…"_s);
    openEarlier->setObjectName(u"OpenEarlier"_s);
    QAction* exit = file->addAction(u"&Exit"_s);
    exit->setObjectName(u"exit"_s);
    connect(update, &QAction::triggered, this, &MainWindow::runUpdate);
    connect(openEarlier, &QAction::triggered, this, &MainWindow::runOpenEarlier);
    connect(exit, &QAction::triggered, this, &MainWindow::close);
    addHelpMenu(*this, m_cataloguePath, m_files, m_messages);
    // A file dropped on the window is as if chosen in the command's dialog.
    const auto fromDropped = [this](void (MainWindow::*command)(FileDialog&)) {
        return [this, command](const QString& path) {
            // The preset dialog lives only on the stack, for the one call of the command.
            PresetFileDialog dropped(path);
            (this->*command)(dropped);
        };
    };
    // FileDrop makes the window its parent, which deletes it, so the pointer need not be kept.
    new FileDrop(*this, fromDropped(&MainWindow::runUpdateFrom), fromDropped(&MainWindow::runOpenEarlierFrom));
}

void MainWindow::buildClientArea()
{
    // Every control sits at a fixed place on the client area; a resize shows
    // empty space or cuts the panes off, nothing moves.
    auto* client = new QWidget(this);
    client->setObjectName(u"client"_s);
    // 8.25 points, the size the layout was drawn for; the bold copy is used for the search boxes.
    QFont face(designFace());
    face.setPointSizeF(8.25);
    face.setWeight(QFont::Normal);
    client->setFont(face);
    QFont bold = face;
    bold.setWeight(QFont::Bold);
    setCentralWidget(client);

    for (const RuleLayout& rule : kRules) {
        auto* line = new QFrame(client);
        line->setObjectName(QLatin1StringView(rule.name));
        line->setFrameShape(QFrame::NoFrame);
        line->setAutoFillBackground(true);
        fillBackground(*line, QPalette::Window, kRuleColour);
        // Each rule is a filled strip 3 pixels high; its top is the twips over 15, so 2040 gives
        // 136.
        line->setGeometry(kRuleSpan.left(), rule.top / 15, kRuleSpan.width(), kRuleThickness);
    }

    // Pairs of tab index and control from all the panes, sorted once every pane is built, since
    // the indices interleave the panes.
    std::vector<std::pair<int, QWidget*>> tabOrder;
    for (size_t p = 0; p < paneLayouts().size(); ++p) {
        const PaneLayout& layout = paneLayouts()[p];
        const search::PaneDefinition& definition = layout.definition;
        // Pane p is filled from layout p, so the two arrays must stay in the same order.
        Pane& pane = m_panes[p];
        pane.definition = &definition;

        pane.caption = new QLabel(client);
        pane.caption->setObjectName(QLatin1StringView(layout.captionLabel));
        pane.caption->setGeometry(layout.caption);

        for (int i = 0; i < definition.optionCount(); ++i) {
            const OptionLayout& option = layout.options[size_t(i)];
            // The button is made with its caption without the & mark; startUp gives it the marked
            // one later.
            auto* button = new OptionRadio(option.caption.toString().remove(u'&'), client);
            button->setObjectName(u"%1_%2"_s.arg(QLatin1StringView(definition.optionGroup)).arg(i));
            button->setGeometry(option.geometry);
            pane.options[size_t(i)] = button;
            tabOrder.emplace_back(option.tabIndex, button);
        }

        pane.searchBox = new SearchBox(client);
        pane.searchBox->setObjectName(QLatin1StringView(definition.searchBox));
        pane.searchBox->setGeometry(layout.searchBox);
        pane.searchBox->setFont(bold);
        // Base is the role a text box fills its field with, so the box itself takes the pane's
        // colour.
        fillBackground(*pane.searchBox, QPalette::Base, layout.colour);
        tabOrder.emplace_back(layout.searchTab, pane.searchBox);

        auto* occurrences = new QLabel(u"ricorrenze:"_s, client);
        occurrences->setObjectName(QLatin1StringView(layout.occurrencesLabel));
        occurrences->setGeometry(layout.occurrences);
        fitCaption(*occurrences);

        pane.count = new CountLabel(client);
        pane.count->setObjectName(QLatin1StringView(definition.countLabel));
        pane.count->setGeometry(layout.count);
        pane.count->setFrameStyle(QFrame::Box | QFrame::Plain);
        pane.count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        pane.count->setMargin(2);
        pane.count->setAutoFillBackground(true);
        fillBackground(*pane.count, QPalette::Window, layout.colour);

        // One title per result column, turned from the layout's views into strings of their own
        // for the list.
        std::array<QString, ResultTableModel::kColumns> headers;
        std::transform(layout.headers.begin(), layout.headers.end(), headers.begin(),
                       [](QStringView header) { return header.toString(); });
        pane.list = new ResultListWidget(layout.subject.toString(), headers, layout.colour, client);
        pane.list->setObjectName(QLatin1StringView(definition.resultList));
        pane.list->setGeometry(layout.list);
        // The tab stop is the list's inner view, the control that takes the keys, and not the
        // widget around it.
        tabOrder.emplace_back(layout.listTab, &pane.list->view());
        pane.results = new PaneResults(*pane.list, definition, layout.subject.toString(), {*m_fileDialog, m_messages},
                                       m_cataloguePath, m_files);

        // p is captured by value and the pane is looked up in m_panes again each time Enter is
        // pressed.
        connect(pane.searchBox, &SearchBox::enterPressed, this, [this, p] { runSearch(m_panes[p]); });
    }

    // Sorted by index and chained, since setTabOrder(a, b) puts b right after a. No two entries
    // share an index, so the unstable sort gives a single order.
    std::sort(tabOrder.begin(), tabOrder.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
}

void MainWindow::startUp()
{
    // The captions are fitted to their boxes right after they are set, since the face in use may
    // be too wide for them.
    m_panes[0].caption->setText(u"Cerca un articolo per..."_s);
    m_panes[1].caption->setText(u"Cerca un software Win per..."_s);
    m_panes[2].caption->setText(u"Cerca un software Mac per..."_s);
    m_panes[3].caption->setText(u"Cerca un groove per..."_s);
    for (const Pane& pane : m_panes)
        fitCaption(*pane.caption);

    // Articles are searched by title until the user picks another option.
    m_panes[0].options[0]->setChecked(true);

    // The options of the first two panes are reached with their access letters, not with Tab.
    for (const Pane& pane : {m_panes[0], m_panes[1]}) {
        // The braced list copies the two Pane records, but only their pointers are used, so the
        // buttons themselves change. Every option slot of these two panes is reached here, so each
        // must hold a button.
        for (OptionRadio* option : pane.options)
            option->setFocusPolicy(Qt::ClickFocus);
    }

    // Options now get their & marks and with them their access letters: "T&ipo" is reached with
    // Alt+I.
    for (size_t p = 0; p < m_panes.size(); ++p) {
        for (int i = 0; i < m_panes[p].definition->optionCount(); ++i)
            m_panes[p].options[size_t(i)]->setText(paneLayouts()[p].options[size_t(i)].caption.toString());
    }

    // The column separator that RowText puts between the values of a row; runSearch hands it to
    // every search.
    m_tabulaz = '\t';
}

void MainWindow::fitOptionCaptions()
{
    for (const Pane& pane : m_panes) {
        for (int i = 0; i < pane.definition->optionCount(); ++i) {
            OptionRadio& option = *pane.options[size_t(i)];
            const bool last = i + 1 == pane.definition->optionCount();
            // An option's visible part ends where the next option starts: in the Windows pane Nome
            // starts at 160 and Tipo at 212, so 52 of its 73 pixels show.
            const int visible = last ? option.width() : pane.options[size_t(i) + 1]->x() - option.x();
            // min keeps the caption inside the option's own box when the neighbour starts further
            // right.
            fitCaption(option, std::min(visible, option.width()));
        }
    }
}

void MainWindow::runSearch(const Pane& pane)
{
    // The Qt controls are wrapped in the adapters that PaneView holds; the wrappers live only for
    // this call.
    QtTextBox searchBox(*pane.searchBox);
    QtLabel count(*pane.count);
    // Each optional builds its wrapper in place, only for the options the pane has; the other
    // slots of view.options stay null.
    std::array<std::optional<QtOptionButton>, 3> options;
    search::PaneView view{searchBox, {}, *pane.list, count};
    for (int i = 0; i < pane.definition->optionCount(); ++i)
        view.options[size_t(i)] = &options[size_t(i)].emplace(*pane.options[size_t(i)]);
    m_search.run(*pane.definition, view, m_tabulaz);
    if (!pane.count->text().isEmpty()) { // found: what the term finds ignoring accents is looked for next
        // searchMode falls back to option 0 when none is selected; that option's caption, without
        // its & mark, names the searched field.
        const int mode = search::PaneSearch::searchMode(*pane.definition, view);
        pane.results->searched(pane.options[size_t(mode)]->text().remove(u'&'), mode,
                               search::PaneSearch::termOf(pane.searchBox->text()));
    }
}

// The menu command uses the window's file dialog; a dropped file reaches runUpdateFrom with a
// preset one.
void MainWindow::runUpdate() { runUpdateFrom(*m_fileDialog); }

void MainWindow::runUpdateFrom(FileDialog& dialog)
{
    // The input file and the import object exist only for this one run of the update.
    QtInputFile input;
    update::UpdateImport(m_cataloguePath, m_files, dialog, m_messages, input).run();
}

void MainWindow::setEarlierCatalogue(intake::DemoCatalogue demo, QStringList accessReaders)
{
    // Replaces the demo catalogue and the readers found beside the program at construction; the
    // change applies from the next time an earlier catalogue is opened.
    m_demo = std::move(demo);
    m_accessReaders = std::move(accessReaders);
}

void MainWindow::runOpenEarlier() { runOpenEarlierFrom(*m_fileDialog); }

void MainWindow::runOpenEarlierFrom(FileDialog& dialog)
{
    // The progress window and the reader are built for each run and passed, with the dialog, the
    // messages and the files, to the command.
    QtConversionProgress progress(kTitle.toString(), this);
    AccessChildReader reader(m_accessReaders);
    intake::EarlierCatalogueCommand(m_cataloguePath, m_demo, kTitle.toString(),
                                    {dialog, m_messages, progress, m_files, reader})
        .run();
}

// What a screen reader speaks for each control. The captions become the
// buddies of what they caption; the search boxes are renamed whenever the
// chosen option changes, since each says which field it searches.
void MainWindow::nameControlsForScreenReaders()
{
    const auto nameSearchBox = [](const Pane& pane) {
        // As in a search: the selected option, or the first when none of the pane's is.
        int field = 0;
        for (int i = 0; i < pane.definition->optionCount(); ++i) {
            if (pane.options[size_t(i)]->isChecked())
                field = i;
        }
        // Qt announces every rename, even to the same name; the reader hears only real changes.
        const QString name = searchBoxName(pane.caption->text(), pane.options[size_t(field)]->text());
        if (pane.searchBox->accessibleName() != name)
            pane.searchBox->setAccessibleName(name);
    };

    for (size_t p = 0; p < m_panes.size(); ++p) {
        const Pane& pane = m_panes[p];
        const PaneLayout& layout = paneLayouts()[p];
        const QString subject = layout.subject.toString();

        pane.caption->setBuddy(pane.searchBox);
        // The "ricorrenze:" label is not kept in Pane, so it is found by the object name set in
        // buildClientArea; a label not found gets no buddy.
        if (auto* occurrences = centralWidget()->findChild<QLabel*>(QLatin1StringView(layout.occurrencesLabel)))
            occurrences->setBuddy(pane.count);

        for (int i = 0; i < pane.definition->optionCount(); ++i) {
            OptionRadio* option = pane.options[size_t(i)];
            // Each option is named after the pane's subject and described by the name its search
            // box would take with that option chosen.
            option->setAccessibleName(optionName(subject, option->text()));
            option->setAccessibleDescription(searchBoxName(pane.caption->text(), option->text()));
            // A toggle renames the search box of every pane, and the name check in nameSearchBox
            // keeps the boxes whose name has not changed silent.
            connect(option, &QAbstractButton::toggled, this, [this, nameSearchBox] {
                for (const Pane& each : m_panes)
                    nameSearchBox(each);
            });
        }
        // Named once here, so each box has a name before any option is toggled.
        nameSearchBox(pane);
        pane.searchBox->setAccessibleDescription(searchBoxDescription());

        // The list widget and its inner view both take the name, so a reader hears it whichever of
        // them has the focus.
        for (QWidget* list : {static_cast<QWidget*>(pane.list), static_cast<QWidget*>(&pane.list->view())}) {
            list->setAccessibleName(pane.list->title());
            list->setAccessibleDescription(resultListDescription());
        }
        nameCount(*pane.count, subject);
    }
}

} // namespace ondiva::shell
