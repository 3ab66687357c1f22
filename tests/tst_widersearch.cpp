// The search that ignores accents: its fold, checked against a plain reference
// built on Qt's own normalization, and the rows it finds in a real catalogue.

#include "LikeReference.h"
#include "TestCatalogue.h"
#include "fakes/FakeControls.h"
#include "platform/files/SystemCatalogueFiles.h"
#include "search/AccentFold.h"
#include "search/PaneSearch.h"
#include "search/WiderSearch.h"
#include "text/Utf8.h"

#include <QList>
#include <QRandomGenerator>
#include <QTest>

#include <map>

using namespace ondiva;
using namespace ondiva::search;
using ondiva::testing::TestCatalogue;

namespace {

// Every Unicode code point is at most 0x10FFFF, so any value from here up is a raw byte, and
// subtracting kRawByte gives the byte back when it is written out.
constexpr char32_t kRawByte = 0x200000; // as testing::referenceDecode marks a byte that is not valid UTF-8

// Keys are lowercase because lookup happens after case folding, so Œ first becomes œ. The
// quote-like marks map to the ASCII apostrophe so that the vowel rule below also removes them.
const std::map<char32_t, std::u32string> kSpelt{{U'ß', U"ss"}, {U'æ', U"ae"}, {U'œ', U"oe"}, {U'ø', U"o"}, {U'ł', U"l"},
                                                {U'’', U"'"},  {U'‘', U"'"},  {U'´', U"'"},  {U'`', U"'"}};

// Only lowercase ASCII vowels are tested. This is enough because it only sees characters that are
// already case-folded with their marks removed: È becomes E plus a grave mark under NFD, then e.
bool isVowel(char32_t c) { return c == U'a' || c == U'e' || c == U'i' || c == U'o' || c == U'u'; }

// The fold the plain way: each run of valid UTF-8 normalized to NFD as a whole,
// non-spacing marks removed, every character case-folded and the special
// letters spelt out; then every apostrophe after a vowel and before the end or
// a character that is not a letter or digit is removed.
std::string referenceFoldAccents(std::string_view utf8)
{
    // Holds code points once folding is done, with raw bytes kept in order among them.
    std::vector<char32_t> folded;
    QString run;
    // The whole run is normalized at once, so a combining mark that follows its base letter is
    // decomposed and dropped together with it.
    const auto flush = [&] {
        for (char32_t c : run.normalized(QString::NormalizationForm_D).toUcs4()) {
            if (QChar::category(c) == QChar::Mark_NonSpacing)
                continue;
            c = QChar::toCaseFolded(c);
            const auto spelt = kSpelt.find(c);
            const std::u32string letters = spelt == kSpelt.end() ? std::u32string(1, c) : spelt->second;
            folded.insert(folded.end(), letters.begin(), letters.end());
        }
        run.clear();
    };
    for (char32_t c : testing::referenceDecode(utf8)) {
        // An invalid byte ends the current run, which is folded first so that the output keeps its
        // place, and the byte itself passes through untouched.
        if (c >= kRawByte) {
            flush();
            folded.push_back(c);
        } else {
            run.append(QChar::fromUcs4(c));
        }
    }
    // Folds whatever run is left after the last raw byte, or all of the text if it had none.
    flush();
    std::string out;
    for (size_t i = 0; i < folded.size(); ++i) {
        // The end of the text, a raw byte, or anything that is not a letter or digit closes a
        // word. So "caffe'\xFF" drops its apostrophe, while "e'2" and "dell'anno" keep theirs.
        const bool endsWord =
            i + 1 == folded.size() || folded[i + 1] >= kRawByte || !QChar::isLetterOrNumber(folded[i + 1]);
        // Checking the previous folded character, rather than the input, means "e" plus a
        // combining acute plus "'" still loses the apostrophe, because the mark is already gone.
        if (folded[i] == U'\'' && i > 0 && isVowel(folded[i - 1]) && endsWord)
            continue;
        if (folded[i] >= kRawByte)
            out.push_back(char(folded[i] - kRawByte));
        else
            text::appendUtf8(out, folded[i]);
    }
    return out;
}

// Views the array's bytes without copying them, so the view is valid only while the array lives.
std::string_view bytes(const QByteArray& text) { return {text.constData(), size_t(text.size())}; }

// Wraps the text so that it can sit in a row next to std::nullopt, which stands for a NULL cell.
std::optional<QString> v(const char* text) { return QString::fromUtf8(text); }

} // namespace

// QTest runs the private slots in order, with initTestCase before the rest.
class TestWiderSearch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fold_data();
    void fold();
    void foldAgreesWithReference();
    void search_data();
    void search();
    void cancelledOrMissing();

private:
    // Built once in initTestCase and shared by the search cases and cancelledOrMissing.
    std::unique_ptr<TestCatalogue> m_catalogue;
};

void TestWiderSearch::initTestCase()
{
    m_catalogue = std::make_unique<TestCatalogue>();
    // Each word appears accented, with an apostrophe, and in capitals. The all-empty row and the
    // row with a NULL title must not show up in the empty-term search.
    m_catalogue->insert("ARTICOLI", {QStringLiteral("ARTICOLO"), QStringLiteral("AUTORE"), QStringLiteral("ONDIVA")},
                        {{v("Perché il riverbero"), v("Marco Rossi"), v("1")},
                         {v("perche' no"), v("Anna Bianchi"), v("2")},
                         {v("PERCHE' SI"), v("Luca Ricci"), v("3")},
                         {v("Caffè e MIDI"), v("Reverb Team"), v("21")},
                         {v("Un caffe' lungo"), v("Nicolò Greco"), v("4")},
                         {v("CAFFE SOLO"), v("Sara Conti"), v("5")},
                         {v("L’età d’oro"), v("Elena Costa"), v("6")},
                         {v("l'eta moderna"), v("Paolo Gallo"), v("7")},
                         {v(""), v(""), v("")},
                         {std::nullopt, v("Senza titolo"), v("8")}});
    m_catalogue->insert("GROOVES", {QStringLiteral("GROOVE"), QStringLiteral("ONDIVA")},
                        {{v("Città notturna"), v("15")}, {v("Citta vuota"), v("16")}});
}

void TestWiderSearch::fold_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("folded");

    const auto row = [](const char* name, const char* text, const char* folded) {
        QTest::newRow(name) << QByteArray(text) << QByteArray(folded);
    };
    row("perché", "perché", "perche");
    row("PERCHE'", "PERCHE'", "perche");
    row("caffè", "caffè", "caffe");
    row("caffe' and a word", "caffe' nero", "caffe nero");
    row("E'", "E'", "e");
    row("po'", "po'", "po");
    row("accented vowel then apostrophe", "è'", "e");
    row("l'età", "l'età", "l'eta");
    row("curly apostrophes", "L’età d’oro", "l'eta d'oro");
    row("dell'anno", "dell'anno", "dell'anno");
    row("apostrophe before a digit", "e'2", "e'2");
    row("not after a vowel", "y' s'", "y' s'");
    // The combining acute sits between e and the apostrophe, and the apostrophe is still removed.
    row("mark between vowel and apostrophe", "e\xCC\x81'", "e");
    row("Straße", "Straße", "strasse");
    row("Æsop", "Æsop", "aesop");
    row("œuvre", "Œuvre œuvre", "oeuvre oeuvre");
    row("Øresund", "Øresund", "oresund");
    row("Łódź", "Łódź", "lodz");
    row("acute and grave accents", "perche´ perche` l´eta", "perche perche l'eta");
    // % and _ pass through the fold, so a folded LIKE pattern keeps its wildcards.
    row("like pattern", "%perche'%", "%perche%");
    row("wildcards kept", "_E'_ 100%", "_e_ 100%");
    // Bytes that are not valid UTF-8, including truncated sequences, come out exactly as they went
    // in.
    row("invalid bytes", "a\xFFz\xC3(\xE2\x80", "a\xFFz\xC3(\xE2\x80");
    row("invalid byte ends the word", "caffe'\xFF", "caffe\xFF");
}

void TestWiderSearch::fold()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, folded);
    // The reference is checked against the table as well, so that the random comparison below
    // rests on a reference that is itself right.
    QCOMPARE(QByteArray::fromStdString(referenceFoldAccents(bytes(text))), folded);
    QCOMPARE(QByteArray::fromStdString(foldAccents(bytes(text))), folded);
}

void TestWiderSearch::foldAgreesWithReference()
{
    // Pieces of text, '|' between them: every kind of character the fold treats apart, and ASCII runs long
    // enough to be read sixteen bytes at a time.
    const QList<QByteArray> pieces =
        QByteArray("a|E|i|O|u|z|K|7| |,|-|%|_|'|`|´|’|‘|à|È|é|ì|Ò|ù|ç|Ñ|ä|Ö|ü|ê|ǿ|ß|ẞ|æ|Æ|œ|Œ|ø|Ø|ł|Ł|\xCC\x81|"
                   "\xCC\x80|\xCC\xA3|\xCD\x85|Ά|ΐ|Ω|й|Ё|東|京|한|ệ|\u212A|\u212B|\u1FEF|\xFF|\xC3|\x80|"
                   "\xED\xA0\x80|\xE2\x80|Campionamento del suono |PERCHE' E' COSI' ")
            .split('|');
    // A fixed seed makes any failing text reproducible. There are 5000 texts of 0 to 39 pieces
    // each.
    QRandomGenerator random(20240611);
    // The two-argument form fills the string passed in, so anything left over from the previous
    // text would show up as a mismatch.
    std::string folded; // reused, as the search reuses it
    for (int i = 0; i < 5000; ++i) {
        QByteArray text;
        for (int n = int(random.bounded(40)); n > 0; --n)
            text += pieces[random.bounded(pieces.size())];
        foldAccents(bytes(text), folded);
        // On failure the message gives the input as hex, since it may hold invalid bytes.
        QVERIFY2(folded == referenceFoldAccents(bytes(text)), text.toHex(' ').constData());
    }
}

void TestWiderSearch::search_data()
{
    QTest::addColumn<int>("pane");
    // Picks which option is selected. In the "author" row, mode 1 matches Nicolò in the author
    // column.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QStringList>("rows");
    // How many of the found rows the pane's own search does not list. For "perche'" that is 1 of
    // the 3.
    QTest::addColumn<int>("extra");

    const QString perche1 = QStringLiteral("Perché il riverbero\tMarco Rossi\t1");
    const QString perche2 = QStringLiteral("perche' no\tAnna Bianchi\t2");
    const QString perche3 = QStringLiteral("PERCHE' SI\tLuca Ricci\t3");
    const QString caffe21 = QStringLiteral("Caffè e MIDI\tReverb Team\t21");
    const QString caffe4 = QStringLiteral("Un caffe' lungo\tNicolò Greco\t4");
    const QString caffe5 = QStringLiteral("CAFFE SOLO\tSara Conti\t5");
    const QString eta6 = QStringLiteral("L’età d’oro\tElena Costa\t6");
    const QString eta7 = QStringLiteral("l'eta moderna\tPaolo Gallo\t7");

    QTest::newRow("perche'") << 0 << 0 << QStringLiteral("perche'") << QStringList{perche1, perche2, perche3} << 1;
    QTest::newRow("perché") << 0 << 0 << QStringLiteral("PERCHÉ") << QStringList{perche1, perche2, perche3} << 2;
    QTest::newRow("caffe") << 0 << 0 << QStringLiteral("caffe") << QStringList{caffe21, caffe4, caffe5} << 1;
    QTest::newRow("l'et") << 0 << 0 << QStringLiteral("l'et") << QStringList{eta6, eta7} << 1;
    QTest::newRow("% and _") << 0 << 0 << QStringLiteral("c_ff%e'") << QStringList{caffe21, caffe4, caffe5} << 2;
    QTest::newRow("author") << 0 << 1 << QStringLiteral("nicolo") << QStringList{caffe4} << 1;
    // An empty term lists all eight titled rows, but not the empty row or the NULL-title row.
    QTest::newRow("empty term: no NULL, no empty row")
        << 0 << 0 << QString() << QStringList{perche1, perche2, perche3, caffe21, caffe4, caffe5, eta6, eta7} << 0;
    QTest::newRow("grooves") << 3 << 0 << QStringLiteral("città")
                             << QStringList{QStringLiteral("Città notturna\t15\t"), QStringLiteral("Citta vuota\t16\t")}
                             << 1;
}

void TestWiderSearch::search()
{
    QFETCH(int, pane);
    QFETCH(int, mode);
    QFETCH(QString, term);
    QFETCH(QStringList, rows);
    QFETCH(int, extra);

    const auto files = systemCatalogueFiles();
    // Never set, so the run goes to the end.
    const std::atomic_bool cancel = false;
    const Result<WiderRows> found =
        WiderSearch(m_catalogue->path(), *files).run(kPanes[size_t(pane)], mode, term, cancel);
    QVERIFY(found.ok());
    QVERIFY(!found.value().cancelled);
    QStringList shown;
    for (qsizetype i = 0; i < found.value().count(); ++i)
        shown.append(found.value().row(i).toString());
    QCOMPARE(shown, rows);
    QCOMPARE(found.value().extra, extra);
    // Every catalogue file opened by the run must be closed again by the time it returns.
    QCOMPARE(testing::openCatalogueFiles(), 0);

    // The rows that are not extra are exactly those the pane's own search lists.
    fakes::FakeTextBox box;
    box.value = term;
    std::array<fakes::FakeOption, 3> options;
    // Only the option for this mode is selected; the other two keep their defaults.
    options[size_t(mode)].selected = true;
    fakes::FakeResultList list;
    fakes::FakeLabel count;
    fakes::FakeMessageBox messages;
    PaneSearch(m_catalogue->path(), *files, messages, QString())
        .run(kPanes[size_t(pane)], {box, {&options[0], &options[1], &options[2]}, list, count});
    // The count check and the containment loop together make the pane's rows a subset of the wider
    // rows, short by exactly extra.
    QCOMPARE(list.rows.size(), rows.size() - extra);
    for (const QString& row : list.rows)
        QVERIFY2(rows.contains(row), qPrintable(row));
}

void TestWiderSearch::cancelledOrMissing()
{
    const auto files = systemCatalogueFiles();
    // Set before the run starts: cancellation is reported as a successful result flagged cancelled
    // with no rows, not as an error.
    const std::atomic_bool cancel = true;
    const Result<WiderRows> cancelled = WiderSearch(m_catalogue->path(), *files).run(kArticlesPane, 0, {}, cancel);
    QVERIFY(cancelled.ok());
    QVERIFY(cancelled.value().cancelled);
    QCOMPARE(cancelled.value().count(), 0);

    const std::atomic_bool goOn = false;
    const Result<WiderRows> missing =
        WiderSearch(m_catalogue->dir() + QStringLiteral("/nessuno.mdb"), *files).run(kArticlesPane, 0, {}, goOn);
    QVERIFY(!missing.ok());
    QCOMPARE(missing.error().kind, CatalogueError::Kind::Missing);
    QCOMPARE(testing::openCatalogueFiles(), 0);
}

// Runs the tests under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestWiderSearch)
#include "tst_widersearch.moc"
