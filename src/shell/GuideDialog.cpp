/*
 * Shows the search guide, written in Italian, as rich text in a dialog that has only a Close
 * button. text() holds the whole guide as one HTML string, and the constructor loads it into a
 * text browser. The dialog does not block the main window, so the user can try the searches while
 * reading.
 */
#include "GuideDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace ondiva::shell {

// The guide covers searching with the % and _ wildcards without regard to case, the count of
// further rows found when accents are ignored, copying, sorting, exporting and printing results,
// applying an update file, and bringing in an earlier catalogue; the last two can also start from
// a file dropped on the window.
QString GuideDialog::text()
{
    // The adjacent u"" literals are joined into one string before the _s suffix applies, so the
    // whole guide becomes a single QString. Menu names are left in English, as the menus built in
    // MainWindow and HelpMenu show them, while the rest of the guide is in Italian.
    return u"<h3>Cercare</h3>"
           u"<p>La finestra ha quattro sezioni, una per tipo di voce del catalogo: <b>articoli</b> (titolo, autore, "
           u"rivista), <b>software per Windows</b> e <b>software per Macintosh</b> (nome, tipo, rivista) e "
           u"<b>grooves</b> (nome, rivista).</p>"
           u"<p>Scrivere una parola nella casella colorata di una sezione, scegliere con i pulsanti il campo in cui "
           u"cercarla e premere <b>Invio</b>: l'elenco sotto la casella mostra ogni voce il cui campo contiene la "
           u"parola, senza distinguere maiuscole e minuscole (È trova è). Accanto a «ricorrenze:» compare il numero "
           u"delle voci trovate. La casella vuota trova tutte le voci.</p>"
           u"<p>Nella parola, <b>%</b> sta per una sequenza qualsiasi di caratteri (anche nessuno) e <b>_</b> per un "
           u"carattere qualsiasi: «caff_» trova «caffè» e «caffe», «suono%digitale» trova «suono digitale» e "
           u"«suono e campionamento digitale».</p>"
           u"<h3>Senza badare agli accenti</h3>"
           u"<p>La ricerca trova la parola come è scritta: «perche'» non trova «perché». Quando la stessa parola, "
           u"ignorando gli accenti, trova altre voci, sopra l'elenco compare una riga come «Altre 8 ricorrenze "
           u"ignorando gli accenti»: un clic (o <b>Tab</b> dall'elenco e poi <b>Spazio</b>) le mostra tutte in una "
           u"finestra. Ignorando gli accenti, «e'» vale «è», «caffe» trova «CAFFÈ», l'apostrofo ’ vale ', «ß» vale "
           u"«ss»; <b>%</b> e <b>_</b> mantengono il loro significato.</p>"
           u"<h3>Portare via i risultati</h3>"
           u"<p>Nell'elenco, un clic su un'intestazione ordina le voci per quella colonna (i numeri della rivista per "
           u"valore). Il tasto destro del mouse apre il menu: <b>Copia</b> (Ctrl+C) e <b>Copia con intestazioni</b> "
           u"(Ctrl+Maiusc+C) copiano le righe selezionate, <b>Seleziona tutto</b> (Ctrl+A), <b>Apri in una "
           u"finestra</b> (Invio, o un doppio clic sul titolo dell'elenco) mostra le righe in una finestra grande "
           u"che le ricerche successive non cambiano, <b>Esporta…</b> (Ctrl+S) le salva come file CSV per Excel e "
           u"LibreOffice o come documento PDF, <b>Stampa…</b> (Ctrl+P) le stampa dopo un'anteprima.</p>"
           u"<p>Nella finestra dei risultati la casella <b>Filtra</b> lascia solo le righe che contengono il testo "
           u"scritto, con le stesse regole della ricerca; <b>Esc</b> chiude la finestra.</p>"
           u"<h3>Aggiornare il catalogo</h3>"
           u"<p>Ogni numero della rivista porta un file di aggiornamento (<i>.txt</i>). Scegliere <b>File ▸ Update "
           u"database</b>, indicare il file e confermare: le sue voci si aggiungono al catalogo, tutte o nessuna. Un "
           u"aggiornamento già applicato viene rifiutato. Si può anche trascinare il file sulla finestra.</p>"
           u"<h3>Portare il catalogo di una versione precedente</h3>"
           u"<p><b>File ▸ Open earlier catalogue…</b> porta nel programma il catalogo di una versione precedente (il "
           u"file <i>qx.mdb</i> di Microsoft Access, convertito durante la copia) o una copia del catalogo. Il "
           u"catalogo in uso viene conservato nella stessa cartella come <i>qx-precedente.mdb</i>; il file scelto "
           u"resta dov'è, com'è. Anche questo file si può trascinare sulla finestra.</p>"_s;
}

GuideDialog::GuideDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"guide"_s);
    setWindowTitle(u"Come cercare"_s);
    auto* browser = new QTextBrowser(this);
    browser->setObjectName(u"guideText"_s);
    // The browser has no caption of its own, so a screen reader learns what it holds from this
    // name.
    browser->setAccessibleName(u"Guida: come cercare"_s);
    browser->setHtml(text());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The standard button's own label is replaced with the Italian word, to match the rest of the
    // dialog.
    buttons->button(QDialogButtonBox::Close)->setText(u"Chiudi"_s);
    // Close is a reject button, so clicking it emits rejected, which is connected here to close();
    // HelpMenu sets WA_DeleteOnClose, so a closed guide is deleted and the next F1 makes a new
    // one.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser);
    layout->addWidget(buttons);
    // The starting size is given in device-independent pixels; the vertical layout stretches the
    // browser when the user resizes the dialog.
    resize(560, 480);
}

} // namespace ondiva::shell
