/*
 * Adds copy, copy with headers, select all, an optional open-in-window action, export and print to
 * a results table view, each with a shortcut and all gathered in one context menu. The actions
 * live on the view itself, so their shortcuts work whenever focus is inside it, and the menu finds
 * them again through the view's action list. Copying reads the view's selection and asks the model
 * for the rows as text. Export and print go through helpers that take the model and the title,
 * which is fetched anew each time from the supplied callback.
 */
#include "ResultActions.h"

#include "ResultsExport.h"
#include "platform/controls/FileDialog.h"
#include "platform/controls/MessageBox.h"
#include "shell/ResultTableModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QSettings>
#include <QTableView>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace ondiva::results {
namespace {

// The settings key that remembers the folder of the last accepted export.
constexpr auto kExportFolderKey = "Export/folder";

// A file name from the list's title: letters, digits and spaces kept.
QString suggestedName(const QString& title)
{
    QString name;
    for (QChar c : title)
        name += c.isLetterOrNumber() || c == u' ' ? c : u' ';
    // Runs of spaces collapse and ends are trimmed, so "Autori & titoli" becomes "Autori titoli";
    // the name is then cut to 80 characters.
    return name.simplified().left(80);
}

// The wait cursor while a long piece of work runs on the event thread.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    // Restoring in the destructor pops the cursor on every way out of the scope, including an
    // early return.
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

// Parented to the view, so this object and its slots are destroyed with it.
ResultActions::ResultActions(QTableView& view, ResultTableModel& model, std::function<QString()> title,
                             Services services, std::function<void()> openWindow)
    : QObject(&view)
    , m_view(view)
    , m_model(model)
    , m_title(std::move(title))
    , m_services(services)
{
    const auto add = [this](const char* name, const QString& text, const QKeySequence& key, auto&& slot) {
        auto* action = new QAction(text, &m_view);
        action->setObjectName(QLatin1StringView(name));
        action->setShortcut(key);
        // The shortcuts fire only while the view or one of its children has focus, so several
        // result views in one window do not clash.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this, slot);
        m_view.addAction(action);
        return action;
    };
    add("copy", u"&Copia"_s, QKeySequence::Copy, [this] { copy(false); });
    add("copyWithHeaders", u"Copia con &intestazioni"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
        [this] { copy(true); });
    add("selectAll", u"&Seleziona tutto"_s, QKeySequence::SelectAll, [this] { m_view.selectAll(); });
    if (openWindow) {
        // A second shortcut is set so that the keypad Enter opens the window as Return does.
        QAction* open = add("openWindow", u"&Apri in una finestra"_s, QKeySequence(Qt::Key_Return), openWindow);
        open->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    }
    // The order of these calls is the order of the context menu.
    add("export", u"&Esporta…"_s, QKeySequence::Save, [this] { exportRows(); });
    add("print", u"S&tampa…"_s, QKeySequence::Print, [this] { print(); });

    m_view.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_view, &QWidget::customContextMenuRequested, this, &ResultActions::showMenu);
}

QAction* ResultActions::action(const QString& objectName) const
{
    const QList<QAction*> actions = m_view.actions();
    const auto found = std::find_if(actions.begin(), actions.end(),
                                    [&objectName](QAction* a) { return a->objectName() == objectName; });
    // Searches every action on the view, not only those added here; it returns nullptr when no
    // name matches.
    return found == actions.end() ? nullptr : *found;
}

void ResultActions::showMenu(const QPoint& at)
{
    const bool anyRows = m_model.rowCount() > 0;
    const bool selected = m_view.selectionModel() && m_view.selectionModel()->hasSelection();
    QMenu menu(&m_view);
    menu.setObjectName(u"resultsMenu"_s);
    for (QAction* action : m_view.actions()) {
        const QString name = action->objectName();
        // The copy actions need a selection, while the others need at least one row.
        action->setEnabled(name.startsWith(u"copy"_s) ? selected : anyRows);
        if (name == u"selectAll"_s || name == u"export"_s)
            menu.addSeparator();
        menu.addAction(action);
    }
    menu.exec(m_view.viewport()->mapToGlobal(at));
    // After the menu closes, every action is enabled again, because a disabled action's shortcut
    // would not fire.
    for (QAction* action : m_view.actions())
        action->setEnabled(true);
}

void ResultActions::copy(bool withHeaders) const
{
    // With no selection the clipboard is left as it was.
    if (!m_view.selectionModel() || !m_view.selectionModel()->hasSelection())
        return;
    QApplication::clipboard()->setText(
        m_model.rowsText(ResultTableModel::rowsIn(m_view.selectionModel()->selection()), withHeaders));
}

void ResultActions::exportRows()
{
    if (m_model.rowCount() == 0)
        return; // as in the menu, where it is greyed: nothing to take away
    const QString csvFilter = u"File CSV per Excel e LibreOffice (*.csv)"_s;
    const QString pdfFilter = u"Documento PDF (*.pdf)"_s;
    FileDialog& dialog = m_services.fileDialog;
    // Qt takes the filters as one string separated by ";;", with CSV listed first.
    dialog.setFilter(csvFilter + u";;"_s + pdfFilter);
    // In the folder of the last export, or the home folder the first time.
    QSettings settings(u"Ondiva Magazine"_s, u"Database Search Engine"_s);
    const QDir folder(settings.value(QLatin1StringView(kExportFolderKey), QDir::homePath()).toString());
    dialog.setFileName(folder.filePath(suggestedName(m_title()) + u".csv"_s));
    if (!dialog.showSave())
        return;
    const QString path = dialog.fileName();
    // The folder is remembered as soon as the dialog is accepted, even if the write below fails.
    settings.setValue(QLatin1StringView(kExportFolderKey), QFileInfo(path).absolutePath());
    QString error;
    {
        const WaitCursor busy;
        // The suffix is compared without case, so "Elenco.PDF" gives a PDF; any other suffix, or
        // none, writes CSV. The inner block restores the cursor before any error box appears.
        error = QFileInfo(path).suffix().compare(u"pdf"_s, Qt::CaseInsensitive) == 0 ? savePdf(m_model, m_title(), path)
                                                                                     : save(path, csv(m_model));
    }
    if (!error.isEmpty()) {
        m_services.messages.show(
            u"Non è stato possibile esportare i risultati in \"%1\": %2."_s.arg(QDir::toNativeSeparators(path), error),
            MessageBox::Ok | MessageBox::IconCritical, m_title());
    }
}

void ResultActions::print()
{
    if (m_model.rowCount() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_title());
    QPrintPreviewDialog preview(&printer, m_view.window());
    preview.setObjectName(u"printPreview"_s);
    preview.setWindowTitle(u"Anteprima di stampa - %1"_s.arg(m_title()));
    if (const QScreen* screen = m_view.screen()) // a page big enough to read
        preview.resize(screen->availableSize() * 4 / 5);
    // The preview can ask for a repaint more than once, such as after a page setup change, and
    // each time the pages are redrawn from the current model.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
        const WaitCursor busy;
        paint(m_model, m_title(), *target);
    });
    preview.exec();
}

} // namespace ondiva::results
