/*
 * Adds the Help menu to the window's menu bar. One action opens the guide, or brings forward the
 * one already open. The other builds the About text from a catalogue summary read at the moment it
 * is asked for, and shows it through the message box.
 */
#include "HelpMenu.h"

#include "GuideDialog.h"
#include "platform/controls/MessageBox.h"

#include <QAction>
#include <QDir>
#include <QLocale>
#include <QMainWindow>
#include <QMenuBar>

using namespace Qt::Literals::StringLiterals;

namespace ondiva::shell {

QString aboutText(const QString& cataloguePath, const Result<catalogue::CatalogueSummary>& summary)
{
    QString text =
        u"Ondiva Magazine Database Search Engine, versione %1.\n\n"
        u"Programma di Ondiva Magazine, distribuito con licenza proprietaria. Usa Qt 6 (GNU LGPL, "
        u"versione 3) e SQLite (di pubblico dominio).\n\n"
        u"Catalogo in uso: %2"_s.arg(QStringLiteral(ONDIVA_VERSION), QDir::toNativeSeparators(cataloguePath));
    // When the summary cannot be read, About still gives the version, the licence and the path,
    // followed by the reason.
    if (!summary)
        return text + u"\n\n"_s + summary.error().message;
    const catalogue::CatalogueSummary& facts = summary.value();
    // Row counts are grouped in the Italian way: 12345 shows as 12.345.
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    text += facts.lastUpdate.isEmpty() ? u"\nNessun aggiornamento registrato."_s
                                       : u"\nUltimo aggiornamento registrato: %1"_s.arg(facts.lastUpdate);
    text += u"\n\nRighe per tabella:"_s;
    // facts.rows is indexed like kRequiredTables, giving one line per required table in that
    // order.
    for (size_t t = 0; t < catalogue::kRequiredTables.size(); ++t)
        text +=
            u"\n%1: %2"_s.arg(QLatin1StringView(catalogue::kRequiredTables[t].name), italian.toString(facts.rows[t]));
    return text;
}

void addHelpMenu(QMainWindow& window, const QString& cataloguePath, CatalogueFiles& files, MessageBox& messages)
{
    QMenu* help = window.menuBar()->addMenu(u"&Help"_s);
    help->setObjectName(u"MenuHelp"_s);
    QAction* guide = help->addAction(u"&How to search"_s);
    guide->setObjectName(u"HowToSearch"_s);
    guide->setShortcut(QKeySequence::HelpContents);
    // ApplicationShortcut makes F1 work even while another window of the program has the focus.
    guide->setShortcutContext(Qt::ApplicationShortcut);
    QAction* about = help->addAction(u"&About Ondiva Magazine"_s);
    about->setObjectName(u"About"_s);

    // One guide at a time: F1 again brings the open one forward.
    QObject::connect(guide, &QAction::triggered, &window, [&window] {
        // findChild looks among the window's children, so a guide that was closed, and so deleted,
        // is not found, and a new one is made.
        auto* shown = window.findChild<GuideDialog*>();
        if (!shown) {
            shown = new GuideDialog(&window);
            shown->setAttribute(Qt::WA_DeleteOnClose);
        }
        shown->show();
        shown->raise();
        shown->activateWindow();
    });
    // cataloguePath is copied into the lambda; files and messages are captured by reference and
    // must outlive the window's actions.
    QObject::connect(about, &QAction::triggered, &window, [cataloguePath, &files, &messages] {
        const QString text = aboutText(cataloguePath, catalogue::summarize(cataloguePath, files));
        messages.show(text, MessageBox::Ok | MessageBox::IconInformation, u"About Ondiva Magazine"_s);
    });
}

} // namespace ondiva::shell
