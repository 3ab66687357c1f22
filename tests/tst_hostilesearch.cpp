// Hostile search terms and catalogue values: whatever the text, a search
// returns exactly the rows the Like rules select, and the catalogue stays intact.

#include "LikeReference.h"
#include "TestCatalogue.h"
#include "fakes/FakeControls.h"
#include "platform/files/SystemCatalogueFiles.h"
#include "search/PaneSearch.h"

#include <QTest>

#include <algorithm>
#include <functional>

using namespace ondiva;
using namespace ondiva::fakes;
using ondiva::testing::TestCatalogue;

namespace {

// Values stored as raw bytes, some of them not UTF-8 at all.
std::vector<QByteArray> hostileValues()
{
    // The values put quotes, statement separators, comment markers, the Like wildcards % and _, a
    // tab, an embedded NUL, bytes that are not UTF-8, two cases of an accented word, an empty and
    // an all-blank text into GROOVE; the explicit length 11 keeps the NUL and everything after it,
    // which building from a C string would cut off.
    std::vector<QByteArray> values{
        "D'Angelo",
        "L'arte dell'eco",
        "\"virgolette\"",
        "back\\slash",
        "a;b",
        "x'); drop table ARTICOLI; --",
        "/* commento */",
        "-- commento",
        "100% suono",
        "nome_con_trattino",
        "tab\tdentro",
        QByteArray("nul\0dentro", 11),
        "caff\xe8 latino",
        "\xff\xfe",
        "CAFFÈ",
        "caffè",
        "ſ e \u212A",
        "",
        "   ",
    };
    // 100000 'a' followed by "fine" lets the two long terms tell a match from a near miss: the
    // 100000-'a' term is contained in this value, the 100001-'a' term is one 'a' too long for it.
    values.push_back(QByteArray(100000, 'a') + "fine");
    return values;
}

QStringList hostileTerms()
{
    // Each term goes into the reference pattern unescaped between two '%', so "%", "_" and "e_c"
    // act as Like wildcards in the expected rows, and the search has to treat them the same way.
    return {QStringLiteral("'"),         QStringLiteral("''"),    QStringLiteral("\""),
            QStringLiteral("\\"),        QStringLiteral(";"),     QStringLiteral("--"),
            QStringLiteral("/*"),        QStringLiteral("%"),     QStringLiteral("_"),
            QStringLiteral("100%"),      QStringLiteral("e_c"),   QStringLiteral("\t"),
            QString(QChar(0)),           QStringLiteral("caffè"), QStringLiteral("CAFF"),
            QStringLiteral("x'); drop"), QStringLiteral("S"),     QStringLiteral("k"),
            QString(100000, u'a'),       QString(100001, u'a'),   QStringLiteral("' or '1'='1"),
            QStringLiteral("%' --")};
}

} // namespace

class TestHostileSearch : public QObject {
    Q_OBJECT

private slots:
    void searchReturnsExactlyTheLikeRows_data();
    void searchReturnsExactlyTheLikeRows();
};

void TestHostileSearch::searchReturnsExactlyTheLikeRows_data()
{
    QTest::addColumn<QString>("term");
    for (const QString& term : hostileTerms())
        QTest::newRow(qPrintable(QString::fromLatin1(term.left(12).toUtf8().toHex()))) << term;
}

void TestHostileSearch::searchReturnsExactlyTheLikeRows()
{
    QFETCH(QString, term);
    TestCatalogue catalogue;
    const std::vector<QByteArray> values = hostileValues();
    {
        // The block ends the Database's scope before PaneSearch opens the same catalogue file.
        sqlite::Database db;
        QCOMPARE(db.open(catalogue.path(), true), SQLITE_OK);
        // Every row gets ONDIVA '7', which is where the "\t7\t" ending of each expected row comes
        // from.
        sqlite::Statement insert = db.prepare("insert into GROOVES (GROOVE, ONDIVA) values (?1, '7')");
        for (const QByteArray& value : values) {
            insert.reset();
            // Binding with the byte length keeps the embedded NUL and the non-UTF-8 bytes in the
            // stored text; SQLITE_TRANSIENT has SQLite make its own copy before the next reset.
            sqlite3_bind_text(insert.get(), 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
            QCOMPARE(insert.step(), SQLITE_DONE);
        }
    }

    FakeMessageBox messages;
    const auto files = systemCatalogueFiles();
    search::PaneSearch search(catalogue.path(), *files, messages, QStringLiteral("t"));
    FakeTextBox box;
    box.value = term;
    FakeOption option;
    option.selected = true;
    FakeResultList list;
    FakeLabel count;
    search.run(search::kGroovesPane, {box, {&option, nullptr, nullptr}, list, count});

    // No term, however hostile, may make the search show a message; an error would also leave the
    // result list empty.
    QCOMPARE(messages.shown.size(), 0);
    const QByteArray pattern = '%' + term.toUtf8() + '%';
    // The reference Like is quadratic; a very long plain term is checked as
    // containment of the reference's folded characters.
    const bool longPlainTerm = term.size() > 1000 && !term.contains(u'%') && !term.contains(u'_');
    const std::string termBytes = term.toStdString();
    const std::vector<char32_t> foldedTerm = testing::referenceFold(termBytes);
    // The searcher runs over folded code points, so the long terms are found in close to linear
    // time rather than through the quadratic reference.
    const std::boyer_moore_horspool_searcher contains(foldedTerm.begin(), foldedTerm.end());
    QStringList expected;
    for (const QByteArray& value : values) {
        const std::string_view bytes(value.constData(), size_t(value.size()));
        bool match = false;
        if (longPlainTerm) {
            const std::vector<char32_t> foldedValue = testing::referenceFold(bytes);
            match = std::search(foldedValue.begin(), foldedValue.end(), contains) != foldedValue.end();
        } else {
            match = testing::referenceLike({pattern.constData(), size_t(pattern.size())}, bytes);
        }
        if (match)
            expected << QString::fromUtf8(value + "\t7\t");
    }
    QCOMPARE(list.rows.size(), expected.size());
    QCOMPARE(list.rows, expected);
    QCOMPARE(count.caption, QString::number(expected.size()));
    // The hostile values and terms leave every table as it was: GROOVES holds exactly the inserted
    // rows and ARTICOLI still has none.
    QCOMPARE(catalogue.rowCount(QStringLiteral("GROOVES")), qsizetype(values.size()));
    QCOMPARE(catalogue.rowCount(QStringLiteral("ARTICOLI")), 0);
}

QTEST_GUILESS_MAIN(TestHostileSearch)
#include "tst_hostilesearch.moc"
