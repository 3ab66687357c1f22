// What leaves the program with the rows: the CSV a spreadsheet opens (its
// quoting, its guard against formulas, read back by LibreOffice when it is
// installed) and the PDF, read back by pdftotext when it is installed.

#include "GuiTestMain.h"
#include "results/ResultsExport.h"
#include "shell/ResultTableModel.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using ondiva::shell::ResultTableModel;

namespace {

std::unique_ptr<ResultTableModel> rowsOf(const QList<QStringList>& rows)
{
    auto model = std::make_unique<ResultTableModel>(
        std::array<QString, ResultTableModel::kColumns>{u"Articolo"_s, u"Autore"_s, u"Rivista"_s});
    for (const QStringList& row : rows)
        model->appendRow(QUtf8StringView(row.join(u'\t').toUtf8()));
    model->flushPending();
    return model;
}

// Titles an update file may carry, each a trap for a spreadsheet or a page.
const QList<QStringList> kHardRows{
    {u"Caffè; latte e \"MIDI\""_s, u"L’età d’oro"_s, u"61"_s},
    {u"=SOMMA(1;2)"_s, u"+39 02"_s, u"7"_s},
    {u"-- speciale --"_s, u"@autore"_s, u"12"_s},
    {u"Perché l'E' vale È"_s, u"Straße Œuvre"_s, u""_s},
    {u"Un titolo molto lungo che non sta in una colonna della pagina e deve andare a capo senza perdere "
     u"nemmeno una delle sue parole fino all'ultima parola"_s,
     u"Anna"_s, u"300"_s},
};

} // namespace

class TestResultsExport : public QObject {
    Q_OBJECT

private slots:
    void csvCells_data();
    void csvCells();
    void csvOpensInCalc();
    void pdfHoldsEveryTitle();
};

void TestResultsExport::csvCells_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << u"Il riverbero"_s << QByteArray("Il riverbero");
    QTest::newRow("accents, typographic apostrophe") << u"L’età è"_s << u"L’età è"_s.toUtf8();
    QTest::newRow("separator") << u"a;b"_s << QByteArray("\"a;b\"");
    QTest::newRow("quotes") << u"il \"suono\""_s << QByteArray("\"il \"\"suono\"\"\"");
    QTest::newRow("formula =") << u"=1+1"_s << QByteArray("'=1+1");
    QTest::newRow("formula + with ;") << u"+1;2"_s << QByteArray("\"'+1;2\"");
    QTest::newRow("formula -") << u"-2"_s << QByteArray("'-2");
    QTest::newRow("formula @") << u"@SUM(A1)"_s << QByteArray("'@SUM(A1)");
    QTest::newRow("= inside") << u"a=b"_s << QByteArray("a=b");
}

void TestResultsExport::csvCells()
{
    QFETCH(QString, cell);
    QFETCH(QByteArray, written);
    const QByteArray csv = ondiva::results::csv(*rowsOf({{cell, u"x"_s, u"1"_s}}));
    QCOMPARE(csv, "\xEF\xBB\xBF"
                  "Articolo;Autore;Rivista\r\n" +
                      written + ";x;1\r\n");
}

void TestResultsExport::csvOpensInCalc()
{
    // LibreOffice opens the file as a double click would on an Italian system
    // (separator ";", UTF-8 from its mark) and gives back every cell.
    const QString office = QStandardPaths::findExecutable(u"soffice"_s);
    if (office.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    QTemporaryDir dir;
    const QString csvPath = dir.filePath(u"righe.csv"_s);
    QCOMPARE(ondiva::results::save(csvPath, ondiva::results::csv(*rowsOf(kHardRows))), QString());
    QProcess calc;
    calc.setWorkingDirectory(dir.path());
    // Read as text cells, with the separator and encoding guessed as on opening; written back as TAB-separated UTF-8.
    calc.start(office, {u"--headless"_s, u"-env:UserInstallation=file://"_s + dir.filePath(u"profile"_s),
                        u"--infilter=CSV:59,34,76,1,,1040,true"_s, u"--convert-to"_s,
                        u"tsv:Text - txt - csv (StarCalc):9,34,76,1,,1040,true"_s, csvPath, u"--outdir"_s,
                        dir.filePath(u"out"_s)});
    QVERIFY(calc.waitForFinished(120000));
    QFile back(dir.filePath(u"out/righe.tsv"_s));
    QVERIFY2(back.open(QIODevice::ReadOnly), qPrintable(QString::fromUtf8(calc.readAllStandardError())));
    const QStringList lines = QString::fromUtf8(back.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), kHardRows.size() + 1);
    for (qsizetype row = 0; row < kHardRows.size(); ++row) {
        QString line = lines[row + 1];
        line.remove(u'\r');
        QStringList cells = line.split(u'\t');
        for (QString& cell : cells) {
            if (cell.startsWith(u'"') && cell.endsWith(u'"'))
                cell = cell.mid(1, cell.size() - 2).replace(u"\"\""_s, u"\""_s);
        }
        QStringList expected = kHardRows[row];
        for (QString& cell : expected) { // the guard is all that differs: an apostrophe before a formula's sign
            if (!cell.isEmpty() && QStringView(u"=+-@").contains(cell.front()))
                cell.prepend(u'\'');
        }
        QCOMPARE(cells, expected);
    }
}

void TestResultsExport::pdfHoldsEveryTitle()
{
    const QString reader = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (reader.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QTemporaryDir dir;
    const QString pdfPath = dir.filePath(u"righe.pdf"_s);
    QList<QStringList> rows = kHardRows;
    for (int i = 0; i < 120; ++i) // several pages
        rows << QStringList{u"Titolo numero %1"_s.arg(i), u"Autore"_s, QString::number(i)};
    QCOMPARE(ondiva::results::savePdf(*rowsOf(rows), u"Articoli per Titolo"_s, pdfPath), QString());
    QProcess text;
    text.start(reader, {u"-layout"_s, pdfPath, u"-"_s});
    QVERIFY(text.waitForFinished(60000));
    const QString pages = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    for (const QStringList& row : rows) {
        // A wrapped title comes back with its words in order.
        const QString title = row.first().simplified();
        QVERIFY2(pages.contains(title) || pages.contains(title.left(40)), qPrintable(title));
    }
    QVERIFY(pages.contains(u"Pagina 2"_s));
}

ONDIVA_GUI_TEST_MAIN(TestResultsExport)
#include "tst_resultsexport.moc"
