// The real window driven by its controls' names: start-up state, searching
// with Enter, the options shared by all panes, tab order, layout, notices.

#include "GuiTestMain.h"
#include "RunCommands.h"
#include "TestCatalogue.h"
#include "fakes/FakeCatalogueFiles.h"
#include "fakes/FakeControls.h"
#include "results/ResultsWindow.h"
#include "shell/GuideDialog.h"
#include "shell/MainWindow.h"
#include "shell/ResultListWidget.h"
#include "shell/ResultTableModel.h"
#include "shell/WindowIcon.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;
using namespace ondiva;
using ondiva::shell::MainWindow;
using ondiva::shell::programIcon;
using ondiva::shell::ResultListWidget;
using ondiva::shell::ResultTableModel;
using ondiva::testing::TestCatalogue;

namespace {

// Wraps UTF-8 text in an optional that always holds a value, so every cell that fillCatalogue
// writes is present. None of the rows built here has an empty cell.
std::optional<QString> v(const char* text) { return QString::fromUtf8(text); }

// Builds the four tables the searches run against. Later tests depend on which rows each term
// hits. For example, "ross" hits only "Rossini e il campionatore" by title, even though "Marco
// Rossi" holds the same letters in the author column.
void fillCatalogue(TestCatalogue& catalogue)
{
    // The issues 1, 12 and 21 are what resultsWindow's descending sort checks, with 21 first and 1
    // last. The accented "Caffè e MIDI" is the row that accentLine finds only when accents are
    // ignored.
    catalogue.insert("ARTICOLI", {u"ARTICOLO"_s, u"AUTORE"_s, u"ONDIVA"_s},
                     {{v("Il riverbero"), v("Marco Rossi"), v("1")},
                      {v("Rossini e il campionatore"), v("Anna Verdi"), v("12")},
                      {v("Caffè e MIDI"), v("Reverb Team"), v("21")}});
    // "Shareware" is one row's name and two rows' type. Which column is searched therefore changes
    // the result. With no option selected, "share" finds only "Shareware Tool". After T&ipo is
    // selected, it finds only "Tracker Pro", because "Shareware Tool" has the type Demo.
    catalogue.insert("SOFTWARE_WIN", {u"SOFTWARE"_s, u"TYPE"_s, u"ONDIVA"_s},
                     {{v("Tracker Pro"), v("Shareware"), v("3")},
                      {v("Shareware Tool"), v("Demo"), v("7")},
                      {v("Metronomo"), v("Freeware"), v("13")}});
    // Both names contain "mac" in different cases, so the "MAC" search expects both rows back in
    // table order.
    catalogue.insert("SOFTWARE_MAC", {u"SOFTWARE"_s, u"TYPE"_s, u"ONDIVA"_s},
                     {{v("Mac Tracker"), v("Shareware"), v("4")}, {v("Audio Mac"), v("Freeware"), v("5")}});
    // Has only two columns. groovesRowLeavesThirdColumnEmpty checks that the list's third cell
    // stays empty for these rows. "o" matches both titles, and "NOTT" matches only "Città
    // notturna".
    catalogue.insert("GROOVES", {u"GROOVE"_s, u"ONDIVA"_s},
                     {{v("Bossa groove"), v("5")}, {v("Città notturna"), v("15")}});
}

// The control a focused widget belongs to (a list's focus sits in its inner view).
QString controlOf(QWidget* widget)
{
    // Walks up the parent chain and returns the first non-empty name other than "view". Focus
    // inside a list's inner view therefore reports the list's own name. If no ancestor is named,
    // the loop ends and an empty string is returned.
    for (; widget; widget = widget->parentWidget()) {
        if (!widget->objectName().isEmpty() && widget->objectName() != u"view"_s)
            return widget->objectName();
    }
    return QString();
}

} // namespace

// Qt Test runs each private slot as a test, once per data row for the _data pairs. init and
// cleanup surround every run, so typed text, removed files and opened dialogs never carry over
// from one run to the next.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void iconIsTheProgramsOwn();
    void controlsAfterStartUp_data();
    void controlsAfterStartUp();
    void optionsAfterStartUp_data();
    void optionsAfterStartUp();
    void enterSearchesItsPane_data();
    void enterSearchesItsPane();
    void autoRepeatSearchesAgain();
    void typingWithoutEnterChangesNothing();
    void optionsAreOneSetAcrossPanes();
    void tabOrder();
    void geometry_data();
    void geometry();
    void listTitlesAndHeaders_data();
    void listTitlesAndHeaders();
    void fontsAreTheSystemsOwn_data();
    void fontsAreTheSystemsOwn();
    void groovesRowLeavesThirdColumnEmpty();
    void countsAreDrawnWhole_data();
    void countsAreDrawnWhole();
    void failingSearchShowsNotice();
    void menuAndExit();
    void helpMenu();
    void droppedFiles_data();
    void droppedFiles();
    void accentLine();
    void resultsWindow();
    void servicesForUpdate();
    void updateFromTheMenu();

private:
    // Finds a child of the current window by object name and type. The tests address controls only
    // by the names the window gives them.
    template <typename T>
    T* control(const QString& name)
    {
        return testing::control<T>(*m_window, name);
    }
    // Shows the window and waits until it is active. This is needed wherever key presses must
    // reach the focused control.
    void showWindow();

    // Recreated for each test. Its file path is handed to the window, so deleting that file makes
    // every later search fail.
    std::unique_ptr<TestCatalogue> m_catalogue;
    // Records each message the window shows (title, text, style) and replays the answers a test
    // scripts in advance. Tests count its shown entries.
    fakes::FakeMessageBox m_messages;
    // A test sets the path it will return through chosen, and reads back how often it was shown
    // and which filter it was given.
    fakes::FakeFileDialog m_fileDialog;
    fakes::FakeCatalogueFiles m_files;
    // Declared after the fakes it is given, so it is destroyed before them. cleanup also resets it
    // first on purpose.
    std::unique_ptr<MainWindow> m_window;
};

// The catalogue is filled before the window is built on its path. The fakes are members of an
// object that lives across all tests, so their recorded messages and choices are cleared here.
void TestMainWindow::init()
{
    m_catalogue = std::make_unique<TestCatalogue>();
    fillCatalogue(*m_catalogue);
    m_messages.shown.clear();
    m_fileDialog = fakes::FakeFileDialog();
    // The window holds the fakes by reference or pointer. It must not outlive them, which cleanup
    // ensures by resetting it first.
    m_window = std::make_unique<MainWindow>(m_catalogue->path(), m_files, m_messages, &m_fileDialog);
}

void TestMainWindow::cleanup()
{
    // The window is destroyed before the catalogue it opened.
    m_window.reset();
    m_catalogue.reset();
}

void TestMainWindow::showWindow()
{
    m_window->show();
    // Activation is requested explicitly. qWaitForWindowActive then spins the event loop until the
    // window manager reports the window active, or fails the check.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestMainWindow::iconIsTheProgramsOwn()
{
    // The icon the desktop shows in the title bar and the task bar: drawn by
    // the program, not the application's (empty) default.
    const QIcon icon = m_window->windowIcon();
    // Checks that the icon offers a 32 by 32 size, and that its 32-pixel rendering equals
    // programIcon's pixel for pixel.
    QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
    QCOMPARE(icon.pixmap(32).toImage(), programIcon().pixmap(32).toImage());
}

// Each row pairs a label's object name with its text right after start-up.
void TestMainWindow::controlsAfterStartUp_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("Label1") << u"Label1"_s << u"Cerca un articolo per..."_s;
    QTest::newRow("Label2") << u"Label2"_s << u"Cerca un software Win per..."_s;
    QTest::newRow("Label3") << u"Label3"_s << u"Cerca un software Mac per..."_s;
    QTest::newRow("Label11") << u"Label11"_s << u"Cerca un groove per..."_s;
    QTest::newRow("Label7") << u"Label7"_s << u"ricorrenze:"_s;
    QTest::newRow("Label12") << u"Label12"_s << u"ricorrenze:"_s;
    // These four are the count labels of the four panes, as enterSearchesItsPane shows: Label4 for
    // List1, Label5 for List2, Label6 for List3 and Label10 for List4. Before any search they are
    // empty, not "0".
    for (const char* count : {"Label4", "Label5", "Label6", "Label10"})
        QTest::newRow(count) << QString::fromLatin1(count) << QString();
}

void TestMainWindow::controlsAfterStartUp()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    // The window is never shown here. focusWidget still names the child that will take focus, so
    // the start-up focus can be checked without activation.
    QCOMPARE(control<QLabel>(name)->text(), text);
    QCOMPARE(m_window->windowTitle(), u"Ondiva Magazine Database Search Engine 1.0"_s);
    QCOMPARE(m_window->focusWidget(), control<QWidget>(u"InputText"_s));
}

// Each row gives an option's caption with its & access letter, whether it starts checked, and
// whether Tab stops on it. Only Option1_0 starts checked. Only the options of the third and fourth
// panes are Tab stops.
void TestMainWindow::optionsAfterStartUp_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("tabStop");
    QTest::newRow("Option1_0") << u"Option1_0"_s << u"&Titolo"_s << true << false;
    QTest::newRow("Option1_1") << u"Option1_1"_s << u"&Autore"_s << false << false;
    QTest::newRow("Option1_2") << u"Option1_2"_s << u"&Rivista"_s << false << false;
    QTest::newRow("Option2_0") << u"Option2_0"_s << u"&Nome"_s << false << false;
    QTest::newRow("Option2_1") << u"Option2_1"_s << u"T&ipo"_s << false << false;
    QTest::newRow("Option2_2") << u"Option2_2"_s << u"Ri&vista"_s << false << false;
    QTest::newRow("Option3_0") << u"Option3_0"_s << u"N&ome"_s << false << true;
    QTest::newRow("Option3_1") << u"Option3_1"_s << u"Ti&po"_s << false << true;
    QTest::newRow("Option3_2") << u"Option3_2"_s << u"Rivi&sta"_s << false << true;
    QTest::newRow("Option4_0") << u"Option4_0"_s << u"No&me"_s << false << true;
    QTest::newRow("Option4_1") << u"Option4_1"_s << u"Rivista"_s << false << true;
}

void TestMainWindow::optionsAfterStartUp()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(bool, selected);
    QFETCH(bool, tabStop);
    auto* option = control<QAbstractButton>(name);
    QCOMPARE(option->text(), caption);
    QCOMPARE(option->isChecked(), selected);
    // The TabFocus bit decides whether Tab visits the option. Every option must still take focus
    // when clicked.
    QCOMPARE(bool(option->focusPolicy() & Qt::TabFocus), tabStop);
    QVERIFY(option->focusPolicy() & Qt::ClickFocus);
    // Every option sits directly on the client area, beside the others.
    QCOMPARE(option->parentWidget(), m_window->centralWidget());
}

// Each row types a term into one pane's box and finishes it with an Enter variant and modifiers.
// It then names the list and count label expected to change, and the first-column values in order.
void TestMainWindow::enterSearchesItsPane_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("term");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("firstColumn");

    const QStringList rossini{u"Rossini e il campionatore"_s};
    QTest::newRow("articles, Return") << u"InputText"_s << u"ross"_s << int(Qt::Key_Return) << Qt::KeyboardModifiers()
                                      << u"List1"_s << u"Label4"_s << rossini;
    QTest::newRow("articles, keypad Enter")
        << u"InputText"_s << u" ross "_s << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
        << u"List1"_s << u"Label4"_s << rossini;
    // Shift does not stop the search. With no Windows option selected, "share" matches names, so
    // "Tracker Pro" (type Shareware) is not listed.
    QTest::newRow("windows, Shift+Return")
        << u"Text1"_s << u"share"_s << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << u"List2"_s
        << u"Label5"_s << QStringList{u"Shareware Tool"_s};
    // Case is ignored: "MAC" finds "Mac Tracker" and "Audio Mac".
    QTest::newRow("mac, Ctrl+Return") << u"Text2"_s << u"MAC"_s << int(Qt::Key_Return)
                                      << Qt::KeyboardModifiers(Qt::ControlModifier) << u"List3"_s << u"Label6"_s
                                      << QStringList{u"Mac Tracker"_s, u"Audio Mac"_s};
    QTest::newRow("grooves, Alt+Return") << u"Text3"_s << u"o"_s << int(Qt::Key_Return)
                                         << Qt::KeyboardModifiers(Qt::AltModifier) << u"List4"_s << u"Label10"_s
                                         << QStringList{u"Bossa groove"_s, u"Città notturna"_s};
    QTest::newRow("grooves, Shift+keypad Enter") << u"Text3"_s << u"NOTT"_s << int(Qt::Key_Enter)
                                                 << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::KeypadModifier)
                                                 << u"List4"_s << u"Label10"_s << QStringList{u"Città notturna"_s};
    // An empty result still updates the count: QString::number(0) makes the label "0", while the
    // list stays empty.
    QTest::newRow("nothing found") << u"Text1"_s << u"nessuno"_s << int(Qt::Key_Return) << Qt::KeyboardModifiers()
                                   << u"List2"_s << u"Label5"_s << QStringList();
}

void TestMainWindow::enterSearchesItsPane()
{
    QFETCH(QString, box);
    QFETCH(QString, term);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, list);
    QFETCH(QString, count);
    QFETCH(QStringList, firstColumn);
    showWindow();

    auto* searchBox = control<QLineEdit>(box);
    searchBox->setFocus();
    QTest::keyClicks(searchBox, term);
    // The key is stored as an int in the data table and cast back to Qt::Key for the click.
    QTest::keyClick(searchBox, Qt::Key(key), modifiers);

    auto* results = control<ResultListWidget>(list);
    // Compares the row count first, then every first-column value in order. The count label's text
    // and tooltip must both equal the number of rows.
    QCOMPARE(results->model().rowCount(), firstColumn.size());
    QStringList shown;
    for (int row = 0; row < results->model().rowCount(); ++row)
        shown << results->model().index(row, 0).data().toString();
    QCOMPARE(shown, firstColumn);
    QCOMPARE(control<QLabel>(count)->text(), QString::number(firstColumn.size()));
    QCOMPARE(control<QLabel>(count)->toolTip(), QString::number(firstColumn.size()));
    QCOMPARE(searchBox->text(), term);
    // Focus stays in the box after searching, and a successful search shows no message at all.
    QCOMPARE(QApplication::focusWidget(), searchBox);
    QCOMPARE(m_messages.shown.size(), 0);
    // The other panes are left alone.
    for (const char* other : {"List1", "List2", "List3", "List4"}) {
        if (list != QLatin1StringView(other))
            QCOMPARE(control<ResultListWidget>(QString::fromLatin1(other))->count(), 0);
    }
}

// The final true marks the simulated presses as auto-repeat. One real press plus two repeats gives
// three searches. With the catalogue file gone, each yields one notice, making 3 in all, and the
// release adds none.
void TestMainWindow::autoRepeatSearchesAgain()
{
    showWindow();
    auto* box = control<QLineEdit>(u"Text2"_s);
    box->setFocus();
    QFile::remove(m_catalogue->path()); // each search then shows one notice
    QTest::keyPress(box, Qt::Key_Return);
    QTest::simulateEvent(box, true, Qt::Key_Return, {}, QString(), true);
    QTest::simulateEvent(box, true, Qt::Key_Return, {}, QString(), true);
    QTest::keyRelease(box, Qt::Key_Return);
    QCOMPARE(m_messages.shown.size(), 3);
}

// "riverbero", then Backspace and Space, leaves "riverber ". Without Enter no search runs, so the
// list has no rows and the count label stays empty rather than "0".
void TestMainWindow::typingWithoutEnterChangesNothing()
{
    showWindow();
    auto* box = control<QLineEdit>(u"InputText"_s);
    QTest::keyClicks(box, u"riverbero"_s);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Space);
    QCOMPARE(box->text(), u"riverber "_s);
    QCOMPARE(control<ResultListWidget>(u"List1"_s)->count(), 0);
    QCOMPARE(control<QLabel>(u"Label4"_s)->text(), QString());
}

void TestMainWindow::optionsAreOneSetAcrossPanes()
{
    showWindow();
    // Alt+I is the access letter of "T&ipo": it selects the option and focuses it.
    QTest::keyClick(control<QLineEdit>(u"InputText"_s), Qt::Key_I, Qt::AltModifier);
    auto* type = control<QAbstractButton>(u"Option2_1"_s);
    // QTRY_VERIFY spins the event loop until the condition holds or its timeout passes. This lets
    // the shortcut's effect arrive.
    QTRY_VERIFY(type->isChecked());
    QCOMPARE(QApplication::focusWidget(), type);
    // Selecting the Windows pane's option cleared the articles pane's default. All options behave
    // as one exclusive set.
    QVERIFY(!control<QAbstractButton>(u"Option1_0"_s)->isChecked());
    // Enter on an option does nothing.
    QTest::keyClick(type, Qt::Key_Return);
    // Return with focus on an option starts no search in its pane.
    QCOMPARE(control<ResultListWidget>(u"List2"_s)->count(), 0);
    // Focus on an option leaves the tab stops as they were.
    QVERIFY(!(type->focusPolicy() & Qt::TabFocus));
    QVERIFY(control<QAbstractButton>(u"Option3_0"_s)->focusPolicy() & Qt::TabFocus);

    // No articles option is selected: titles are searched, not authors.
    auto* articles = control<QLineEdit>(u"InputText"_s);
    QTest::keyClicks(articles, u"ross"_s);
    QTest::keyClick(articles, Qt::Key_Return);
    // The article search still matches titles only, so "ross" finds just the Rossini row and not
    // "Marco Rossi".
    QCOMPARE(control<ResultListWidget>(u"List1"_s)->model().index(0, 0).data().toString(),
             u"Rossini e il campionatore"_s);
    QCOMPARE(control<QLabel>(u"Label4"_s)->text(), u"1"_s);
    // The Windows pane searches its types.
    auto* windows = control<QLineEdit>(u"Text1"_s);
    QTest::keyClicks(windows, u"share"_s);
    QTest::keyClick(windows, Qt::Key_Return);
    // With T&ipo selected, "share" now matches the type column, so "Tracker Pro" is found and
    // "Shareware Tool" (type Demo) is not.
    QCOMPARE(control<ResultListWidget>(u"List2"_s)->model().index(0, 0).data().toString(), u"Tracker Pro"_s);
    QCOMPARE(control<QLabel>(u"Label5"_s)->text(), u"1"_s);

    // Clicking an option of another pane moves the selection there.
    QTest::mouseClick(control<QAbstractButton>(u"Option4_1"_s), Qt::LeftButton, {}, QPoint(6, 10));
    QVERIFY(control<QAbstractButton>(u"Option4_1"_s)->isChecked());
    QVERIFY(!type->isChecked());
}

// Starting from InputText, thirteen Tab presses must visit these names in order and come back to
// InputText, one full cycle. Options of the first two panes are absent because they have no
// TabFocus.
void TestMainWindow::tabOrder()
{
    showWindow();
    QCOMPARE(controlOf(QApplication::focusWidget()), u"InputText"_s);
    const QStringList expected{u"Text1"_s,     u"Text2"_s,     u"Option3_0"_s, u"Option3_1"_s, u"Option3_2"_s,
                               u"Option4_1"_s, u"Option4_0"_s, u"Text3"_s,     u"List1"_s,     u"List2"_s,
                               u"List3"_s,     u"List4"_s,     u"InputText"_s};
    QStringList visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // Tab is sent to whatever has focus at each step. controlOf maps a list's inner view back
        // to the list's name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << controlOf(QApplication::focusWidget());
    }
    QCOMPARE(visited, expected);
}

// Expected rectangles are given in twips, as the column name says. Each one belongs to a control
// placed directly on the central widget.
void TestMainWindow::geometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::newRow("Label1") << u"Label1"_s << QRect(120, 120, 1815, 315);
    QTest::newRow("Option1_1") << u"Option1_1"_s << QRect(3000, 120, 975, 315);
    QTest::newRow("InputText") << u"InputText"_s << QRect(5100, 120, 3000, 315);
    QTest::newRow("Label4") << u"Label4"_s << QRect(9540, 120, 615, 315);
    QTest::newRow("List1") << u"List1"_s << QRect(120, 480, 10035, 1455);
    QTest::newRow("Option2_1") << u"Option2_1"_s << QRect(3180, 2220, 1095, 255);
    QTest::newRow("Label8") << u"Label8"_s << QRect(8640, 2160, 855, 315);
    QTest::newRow("Text2") << u"Text2"_s << QRect(5160, 4200, 3000, 315);
    QTest::newRow("Option3_2") << u"Option3_2"_s << QRect(4020, 4260, 1095, 315);
    QTest::newRow("List3") << u"List3"_s << QRect(120, 4620, 10035, 1455);
    QTest::newRow("Option4_1") << u"Option4_1"_s << QRect(3600, 6360, 1095, 315);
    QTest::newRow("Text3") << u"Text3"_s << QRect(5160, 6300, 3000, 315);
    QTest::newRow("Label10") << u"Label10"_s << QRect(9540, 6300, 615, 315);
    QTest::newRow("List4") << u"List4"_s << QRect(120, 6720, 10035, 1455);
    QTest::newRow("Line4") << u"Line4"_s << QRect(120, 0, 10020, 45);
    QTest::newRow("Line3") << u"Line3"_s << QRect(120, 6180, 10020, 45);
}

void TestMainWindow::geometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    showWindow();
    // Every coordinate is divided by 15 with integer division. For example, Label1's (120, 120,
    // 1815, 315) becomes (8, 8, 121, 21), and List1's width 10035 becomes 669.
    const QRect expected(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15);
    auto* widget = control<QWidget>(name);
    // The control must be a direct child of the central widget, so its geometry is its position in
    // the client area.
    QCOMPARE(widget->parentWidget(), m_window->centralWidget());
    QCOMPARE(widget->geometry(), expected);
    // The client area has a fixed start size. Growing the window by 200 by 100 grows it to 883 by
    // 653.
    QCOMPARE(m_window->centralWidget()->size(), QSize(683, 553));
    // A larger window leaves everything where it was.
    m_window->resize(m_window->size() + QSize(200, 100));
    // QTRY_COMPARE waits for the resize to be applied. The control's unchanged geometry afterwards
    // shows that it is not laid out relative to the window's size.
    QTRY_COMPARE(m_window->centralWidget()->size(), QSize(883, 653));
    QCOMPARE(widget->geometry(), expected);
}

// Each row gives a list's title and its horizontal header texts from the first section to the
// last.
void TestMainWindow::listTitlesAndHeaders_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("headers");
    QTest::newRow("List1") << u"List1"_s << u"Risultati della ricerca \"Articoli\""_s
                           << QStringList{u"Articolo"_s, u"Autore"_s, u"Rivista"_s};
    QTest::newRow("List2") << u"List2"_s << u"Risultati della ricerca \"Software Win\""_s
                           << QStringList{u"Nome del software"_s, u"Tipo"_s, u"Rivista"_s};
    QTest::newRow("List3") << u"List3"_s << u"Risultati della ricerca \"Software Mac\""_s
                           << QStringList{u"Nome del software"_s, u"Tipo"_s, u"Rivista"_s};
    QTest::newRow("List4") << u"List4"_s << u"Risultati della ricerca \"Grooves\""_s
                           << QStringList{u"Titolo"_s, u"Rivista"_s, u"Rivista"_s};
}

void TestMainWindow::listTitlesAndHeaders()
{
    QFETCH(QString, list);
    QFETCH(QString, title);
    QFETCH(QStringList, headers);
    auto* results = control<ResultListWidget>(list);
    QCOMPARE(results->title(), title);
    QStringList shown;
    // Reads every section the model reports, so an extra or missing column makes the list differ
    // from the expected headers.
    for (int section = 0; section < results->model().columnCount(); ++section)
        shown << results->model().headerData(section, Qt::Horizontal).toString();
    QCOMPARE(shown, headers);
}

// The search boxes are expected in bold. Lists and labels are expected at normal weight.
void TestMainWindow::fontsAreTheSystemsOwn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("weight");
    QTest::newRow("InputText") << u"InputText"_s << int(QFont::Bold);
    QTest::newRow("Text3") << u"Text3"_s << int(QFont::Bold);
    QTest::newRow("List2") << u"List2"_s << int(QFont::Normal);
    QTest::newRow("Label1") << u"Label1"_s << int(QFont::Normal);
}

// The face asked for is one the system has, never a name it silently replaces:
// MS Sans Serif where there is one (Windows, Wine), DejaVu Sans elsewhere.
void TestMainWindow::fontsAreTheSystemsOwn()
{
    QFETCH(QString, name);
    QFETCH(int, weight);
    const QFont font = control<QWidget>(name)->font();
    // The family requested must be one of the three accepted names. On failure the message shows
    // the family actually requested.
    QVERIFY2(QStringList({u"Microsoft Sans Serif"_s, u"MS Sans Serif"_s, u"DejaVu Sans"_s}).contains(font.family()),
             qPrintable(font.family()));
    // QFontInfo reports the face that was actually resolved. Equality with the requested family
    // means the system used that face and did not substitute another.
    QCOMPARE(QFontInfo(font).family(), font.family());
    QCOMPARE(font.pointSizeF(), 8.25);
    QCOMPARE(int(font.weight()), weight);
}

// Searching "bossa" in the grooves pane finds one row. The issue lands in the second column, and
// the third column, which has no source column, reads as an empty string.
void TestMainWindow::groovesRowLeavesThirdColumnEmpty()
{
    showWindow();
    auto* box = control<QLineEdit>(u"Text3"_s);
    QTest::keyClicks(box, u"bossa"_s);
    QTest::keyClick(box, Qt::Key_Return);
    ResultTableModel& model = control<ResultListWidget>(u"List4"_s)->model();
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 0).data().toString(), u"Bossa groove"_s);
    QCOMPARE(model.index(0, 1).data().toString(), u"5"_s);
    QCOMPARE(model.index(0, 2).data().toString(), QString());
}

// However many rows are found, the count box shows the whole number in its
// fixed place: two numbers that differ only in their first digit look different.
void TestMainWindow::countsAreDrawnWhole_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("number");
    for (const char* count : {"Label4", "Label10"}) {
        for (const char* number : {"163", "100163", "1000163"})
            QTest::addRow("%s, %s", count, number) << QString::fromLatin1(count) << QString::fromLatin1(number);
    }
}

void TestMainWindow::countsAreDrawnWhole()
{
    QFETCH(QString, count);
    QFETCH(QString, number);
    showWindow();
    auto* label = control<QLabel>(count);
    // Sets the text and grabs the label's rendering as an image, so two texts can be compared by
    // how they look.
    const auto drawn = [label](const QString& text) {
        label->setText(text);
        return label->grab().toImage();
    };
    QString other = number;
    // Replaces the first digit with 9, so "100163" is compared with "900163". If the label cut off
    // the leading digit, both images would be identical.
    other[0] = u'9';
    QVERIFY2(drawn(number) != drawn(other), "the first digit is cut off");
}

// Return on an empty box lists every article, giving "3". After the file is removed, the next
// search must show one critical notice, empty the list and blank the count label.
void TestMainWindow::failingSearchShowsNotice()
{
    showWindow();
    auto* box = control<QLineEdit>(u"InputText"_s);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(control<QLabel>(u"Label4"_s)->text(), u"3"_s);

    QVERIFY(QFile::remove(m_catalogue->path()));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(m_messages.shown.size(), 1);
    QCOMPARE(m_messages.shown[0].title, u"Ondiva Magazine Database Search Engine 1.0"_s);
    QCOMPARE(m_messages.shown[0].style, MessageBox::Ok | MessageBox::IconCritical);
    QCOMPARE(control<ResultListWidget>(u"List1"_s)->model().rowCount(), 0);
    QCOMPARE(control<QLabel>(u"Label4"_s)->text(), QString());
}

// Expects exactly three File actions, in this order, none with a shortcut.
void TestMainWindow::menuAndExit()
{
    showWindow();
    auto* file = control<QMenu>(u"MenuFile"_s);
    QCOMPARE(file->title(), u"&File"_s);
    const QList<QAction*> items = file->actions();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0]->objectName(), u"Update"_s);
    QCOMPARE(items[0]->text(), u"&Update database"_s);
    QCOMPARE(items[1]->objectName(), u"OpenEarlier"_s);
    QCOMPARE(items[1]->text(), u"&Open earlier catalogue…"_s);
    QCOMPARE(items[2]->objectName(), u"exit"_s);
    QCOMPARE(items[2]->text(), u"&Exit"_s);
    for (const QAction* item : items)
        QVERIFY(item->shortcut().isEmpty());

    // Update and Open earlier run against the fake dialog as init left it. Neither closes the
    // window or shows a message. Only Exit hides the window.
    items[0]->trigger();
    items[1]->trigger();
    QVERIFY(m_window->isVisible());
    items[2]->trigger();
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_messages.shown.size(), 0);
}

// F1 opens the guide, once however often it is pressed; About names the
// version, the catalogue, the update recorded last and the rows of each table.
void TestMainWindow::helpMenu()
{
    // Adds an updates table with two rows. About must report the last row, "n.62", and a count of
    // 2.
    m_catalogue->insert("AGGIORNAMENTI", {u"AGGIORNATOAL"_s}, {{u"n.61"_s}, {u"n.62"_s}});
    showWindow();
    QCOMPARE(control<QMenu>(u"MenuHelp"_s)->title(), u"&Help"_s);
    // F1 is pressed from two different boxes. Only one GuideDialog child may exist afterwards, and
    // it must be visible.
    QTest::keyClick(control<QLineEdit>(u"InputText"_s), Qt::Key_F1);
    QTest::keyClick(control<QLineEdit>(u"Text3"_s), Qt::Key_F1);
    const QList<shell::GuideDialog*> guides = m_window->findChildren<shell::GuideDialog*>();
    QCOMPARE(guides.size(), 1);
    QVERIFY(guides[0]->isVisible());
    for (const QString& topic : {u"%</b> sta per"_s, u"ignorando gli accenti"_s, u"Esporta…"_s,
                                 u"File ▸ Update database"_s, u"Open earlier catalogue"_s})
        QVERIFY2(shell::GuideDialog::text().contains(topic), qPrintable(topic));

    // The About action is found by object name. Its text is the first and only message shown.
    m_window->findChild<QAction*>(u"About"_s)->trigger();
    QCOMPARE(m_messages.shown.size(), 1);
    const QString about = m_messages.shown[0].text;
    // The ARTICOLI count is read from the catalogue itself, 3 here. The path is compared in the
    // platform's native separators.
    for (const QString& fact :
         {u"versione 1.0"_s, QDir::toNativeSeparators(m_catalogue->path()), u"Ultimo aggiornamento registrato: n.62"_s,
          u"ARTICOLI: %1"_s.arg(m_catalogue->rowCount(u"ARTICOLI"_s)), u"AGGIORNAMENTI: 2"_s})
        QVERIFY2(about.contains(fact), qPrintable(about));
}

// A file dropped on the window starts the command its kind calls for, with the
// command's own confirmation; anything else is refused at the door.
void TestMainWindow::droppedFiles_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("said"); // by the last message, after "Sì" to the first question
    // ONDIVA_SOURCE_DIR is joined to the suffix at compile time, which gives an absolute path to a
    // sample update file.
    const QString update = QStringLiteral(ONDIVA_SOURCE_DIR "/examples/aggiornamento-n61.txt");
    QTest::newRow("an update file") << QStringList{update} << true << u"aggiornato con successo"_s;
    // "catalogue" is a marker. droppedFiles replaces it with a copy of the test catalogue in a
    // temporary folder.
    QTest::newRow("a catalogue") << QStringList{u"catalogue"_s} << true << u"è ora il catalogo in uso"_s;
    QTest::newRow("a document") << QStringList{QStringLiteral(ONDIVA_SOURCE_DIR "/README.md")} << false << QString();
    // Each file alone would be accepted, but two files at once must be refused at drag enter.
    QTest::newRow("two update files") << QStringList{update, update} << false << QString();
}

void TestMainWindow::droppedFiles()
{
    QFETCH(QStringList, files);
    QFETCH(bool, taken);
    QFETCH(QString, said);
    showWindow();
    // The temporary folder and any catalogue copied into it are removed when the test function
    // returns.
    QTemporaryDir elsewhere;
    QList<QUrl> urls;
    for (QString file : files) {
        if (file == u"catalogue"_s) { // a catalogue of this program, from another folder
            file = elsewhere.filePath(u"vecchio.mdb"_s);
            QVERIFY(QFile::copy(m_catalogue->path(), file));
        }
        urls << QUrl::fromLocalFile(file);
    }
    QMimeData data;
    data.setUrls(urls);
    // The first question is answered Yes. The second message then reports the command's result.
    m_messages.answers = {MessageBox::AnswerYes};
    // Whether the drag-enter event is accepted decides if the drop is taken, and it must match the
    // row's expectation.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &enter);
    QCOMPARE(enter.isAccepted(), taken);
    // The drop is sent even when refused, so the test can check that nothing happens as a result.
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &drop);
    if (!taken) {
        // Waits 50 ms so any queued work could run before asserting that no message was shown.
        QTest::qWait(50);
        QCOMPARE(m_messages.shown.size(), 0);
        return;
    }
    // QTRY_COMPARE waits until the question and the result message have both been recorded, then
    // checks the last one's text.
    QTRY_COMPARE(m_messages.shown.size(), 2);
    QVERIFY2(m_messages.shown.last().text.contains(said), qPrintable(m_messages.shown.last().text));
}

void TestMainWindow::accentLine()
{
    // The exact count comes first; the rows found ignoring accents are offered
    // on a line of their own, reached by Tab from the list, opened by one key.
    showWindow();
    auto* articles = control<QLineEdit>(u"InputText"_s);
    // "caffe'" matches no title exactly, so the count is "0". Only when accents are ignored does
    // it reach "Caffè e MIDI".
    QTest::keyClicks(articles, u"caffe'"_s);
    QTest::keyClick(articles, Qt::Key_Return);
    QCOMPARE(control<QLabel>(u"Label4"_s)->text(), u"0"_s);
    auto* list = control<ResultListWidget>(u"List1"_s);
    QPushButton& more = list->moreButton();
    // Waits for the extra line to become visible, since it can appear only after the search
    // finishes.
    QTRY_VERIFY(more.isVisible());
    QCOMPARE(more.accessibleName(), u"Un'altra ricorrenza ignorando gli accenti"_s);
    list->view().setFocus();
    // Tab from the list's inner view must land on the extra button. Space on the button then opens
    // a ResultsWindow as a child of the main window.
    QTest::keyClick(&list->view(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), &more);
    QTest::keyClick(&more, Qt::Key_Space);
    auto* window = m_window->findChild<results::ResultsWindow*>();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), u"Articoli per Titolo: \"caffe'\" ignorando gli accenti - 1 ricorrenza"_s);
    QCOMPARE(window->rows().rowCount(), 1);
    QCOMPARE(window->rows().cellText(0, 0), u"Caffè e MIDI"_s);
    // The next search takes the line away until it knows its own.
    QTest::keyClick(articles, Qt::Key_Return);
    QVERIFY(!more.isVisible());
}

void TestMainWindow::resultsWindow()
{
    // Return on a list opens its rows as they are; later searches leave the window alone.
    showWindow();
    auto* articles = control<QLineEdit>(u"InputText"_s);
    // With an empty box every article is found, which is why the title later quotes an empty term
    // and counts 3 rows.
    QTest::keyClick(articles, Qt::Key_Return); // every article
    auto* list = control<ResultListWidget>(u"List1"_s);
    list->view().setFocus();
    QTest::keyClick(&list->view(), Qt::Key_Return);
    auto* window = m_window->findChild<results::ResultsWindow*>();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), u"Articoli per Titolo: \"\" - 3 ricorrenze"_s);
    // The whole frame of the opened window, not just its client area, must fit inside the screen's
    // available area.
    QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
    QTest::keyClicks(articles, u"riverbero"_s);
    QTest::keyClick(articles, Qt::Key_Return);
    // The window keeps its own rows. The "riverbero" search in the main window, which finds one
    // row, leaves its three rows as they were.
    QCOMPARE(window->rows().rowCount(), 3);

    // Sorted by issue, by value: 1, 12, 21 and back.
    window->view().sortByColumn(2, Qt::DescendingOrder);
    // Descending order by value puts 21 first and 1 last.
    QCOMPARE(window->rows().cellText(0, 2), u"21"_s);
    QCOMPARE(window->rows().cellText(2, 2), u"1"_s);
    // The filter matches as the search does: any cell, no regard to case, % and _.
    auto* filter = window->findChild<QLineEdit*>(u"filter"_s);
    // Matches "Rossini e il campionatore" through the title and "Il riverbero" through "Marco
    // Rossi". The _ stands for the i after "Ross" in each. "Caffè e MIDI" has no match in any
    // cell, which leaves 2 of 3.
    filter->setText(u"ROSS_"_s);
    window->filterNow();
    QCOMPARE(window->rows().rowCount(), 2);
    QCOMPARE(window->findChild<QLabel*>(u"rowCount"_s)->text(), u"2 di 3 righe"_s);
    window->view().selectAll();
    window->actions().copy(true);
    // The expected text has the header row first, cells separated by tabs and rows by newlines,
    // with no trailing newline. The rows keep the descending issue order, 12 then 1.
    QCOMPARE(QApplication::clipboard()->text(), u"Articolo\tAutore\tRivista\n"
                                                u"Rossini e il campionatore\tAnna Verdi\t12\n"
                                                u"Il riverbero\tMarco Rossi\t1"_s);

    // Esporta… writes the rows the window shows, in its order, where the dialog says.
    QTemporaryDir folder;
    // The fake dialog returns a path inside the temporary folder, so the export writes there.
    m_fileDialog.chosen = folder.filePath(u"righe.csv"_s);
    window->actions().exportRows();
    QFile csv(m_fileDialog.chosen);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // Fields are separated by semicolons and lines end in CRLF. Header and rows follow the
    // filtered, sorted order seen on the clipboard.
    QCOMPARE(csv.readAll(), QByteArray("\xEF\xBB\xBF"
                                       "Articolo;Autore;Rivista\r\n"
                                       "Rossini e il campionatore;Anna Verdi;12\r\n"
                                       "Il riverbero;Marco Rossi;1\r\n"));
}

void TestMainWindow::servicesForUpdate()
{
    // The update asks the dialog the window was given; cancelled, it stops there.
    const int shownBefore = m_fileDialog.timesShown;
    m_window->findChild<QAction*>(u"Update"_s)->trigger();
    QCOMPARE(m_fileDialog.timesShown, shownBefore + 1);
    QCOMPARE(m_messages.shown.size(), 0);
}

void TestMainWindow::updateFromTheMenu()
{
    // A search shown before the update stays as it was: the import leaves the panes alone.
    showWindow();
    auto* articles = control<QLineEdit>(u"InputText"_s);
    QTest::keyClicks(articles, u"riverbero"_s);
    QTest::keyClick(articles, Qt::Key_Return);
    // Remembers the count of the "riverbero" search, "1", to check that the update does not change
    // it.
    const QString countBefore = control<QLabel>(u"Label4"_s)->text();

    m_fileDialog.chosen = QStringLiteral(ONDIVA_SOURCE_DIR "/examples/aggiornamento-n62.txt");
    m_messages.answers = {MessageBox::AnswerYes};
    control<QAction>(u"Update"_s)->trigger();

    // The update asks for files through the filter "*.txt". Exactly two messages follow: the
    // confirmation question and the success notice.
    QCOMPARE(m_fileDialog.filter, u"*.txt"_s);
    QCOMPARE(m_messages.shown.size(), 2);
    QCOMPARE(m_messages.shown[0].text, u"Sei sicuro di voler aggiornare il database di Ondiva Magazine?"_s);
    QCOMPARE(m_messages.shown[1].text, u"Il database di Ondiva Magazine è stato aggiornato con successo!"_s);
    QCOMPARE(m_messages.shown[1].title, u"Ondiva Magazine Database Update"_s);
    QCOMPARE(control<QLabel>(u"Label4"_s)->text(), countBefore);

    // The new rows, written in Windows-1252, are found with their accents and apostrophes.
    articles->setText(u"L’ETÀ D’ORO"_s); // key clicks type ASCII only
    // setText puts the accented term in directly. Return then searches the updated table.
    QTest::keyClick(articles, Qt::Key_Return);
    auto* list = control<ResultListWidget>(u"List1"_s);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->model().index(0, 0).data().toString(), u"L’età d’oro dei sintetizzatori"_s);
    QCOMPARE(list->model().index(0, 1).data().toString(), u"Chiara Ricci"_s);
    // The search after the update adds no message to the two already recorded.
    QCOMPARE(m_messages.shown.size(), 2);
}

// Expands to the program's main function for this test class. The moc include that follows is
// required because a class declared with Q_OBJECT lives in this .cpp file.
ONDIVA_GUI_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
