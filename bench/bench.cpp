// The benchmark suite. Every figure is measured in the same run as its
// baseline, on the same files, and printed with the ratio between the two.
//
//   ondiva_bench [--sizes 10000,100000,1000000] [--repeats 5] [--data DIR]
//
// Sections: engine (search without the window, against the sqlite3 shell's
// built-in LIKE), path (Enter in the real window until the count shows, against
// the shell printing the same rows), memory (the result list's bytes per row,
// against the UTF-8 size of the rows), import (an update file, against the
// shell's .import of the same records), convert (an Access catalogue, against
// mdb-export), bring (File ▸ Open earlier catalogue…, against dd), startup
// (until the window is shown), wider (the search that ignores accents, against
// the exact pane search of the same term).

#include "CatalogueGenerator.h"
#include "Harness.h"
#include "catalogue/Statements.h"
#include "platform/controls/Label.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/OptionButton.h"
#include "platform/controls/PresetFileDialog.h"
#include "platform/controls/QtInputFile.h"
#include "platform/controls/QtMessageBox.h"
#include "platform/controls/ResultList.h"
#include "platform/controls/TextBox.h"
#include "platform/files/SystemCatalogueFiles.h"
#include "search/PaneSearch.h"
#include "search/WiderSearch.h"
#include "shell/MainWindow.h"
#include "shell/ResultListWidget.h"
#include "shell/ResultTableModel.h"
#include "update/UpdateImport.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QTableView>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <malloc.h>

#include <cstdio>

using namespace ondiva;
using namespace ondiva::bench;
using namespace Qt::Literals::StringLiterals;

namespace {

// Controls that only hold what the search needs, so the engine is measured alone.
struct Box : TextBox {
    // Holds the term that the search reads through text(); each query sets it before the search
    // runs.
    QString value;
    QString text() const override { return value; }
};
// Only isSelected() matters here. Exactly one of three is set per query, and its index is also the
// column index used for the shell's SQL, so both sides search the same column.
struct Option : OptionButton {
    bool selected = false;
    bool isSelected() const override { return selected; }
};
// Counts the rows handed to addRow and the UTF-8 bytes they carry, without keeping them. The byte
// total is the memory section's baseline, and the row total is the 'found' figure in labels.
struct CountingList : ResultList {
    qsizetype rows = 0;
    qsizetype bytes = 0;
    // Resets both counters, so each search's totals start from zero even when the same list is
    // reused across timed runs.
    void clear() override { rows = bytes = 0; }
    void addRow(QUtf8StringView row) override
    {
        ++rows;
        bytes += row.size();
    }
    qsizetype count() const override { return rows; }
};
// Keeps only the last caption set, so the count label costs nothing during timing.
struct Caption : Label {
    QString caption;
    void setCaption(const QString& text) override { caption = text; }
};
// Prints any notice to stderr and answers OK, so that no dialog waits for a user during a timed
// run.
struct Messages : MessageBox {
    int show(const QString& text, int, const QString&, const QString& = {}) override
    {
        std::fprintf(stderr, "bench: %s\n", qPrintable(text));
        return AnswerOk;
    }
};

// One engine case: the pane to search, the index of the selected option (which picks
// schema.columns for the baseline), and the term typed.
struct Query {
    const search::PaneDefinition* pane;
    int option;
    QString term;
};

QString dataFile(const QString& dir, const QString& name) { return QDir(dir).filePath(name); }

// Generates a catalogue once per row count and keeps it in the data folder, so later runs reuse
// it: 100000 rows gives catalogue-100000.mdb. Row count 0 gives the empty catalogue used by
// import, bring and startup. A failed write aborts the whole run.
QString ensureCatalogue(const QString& dir, std::size_t rows)
{
    const QString path = dataFile(dir, u"catalogue-%1.mdb"_s.arg(rows));
    if (!QFileInfo::exists(path)) {
        QFile schema(QStringLiteral(ONDIVA_SCHEMA_FILE));
        schema.open(QIODevice::ReadOnly);
        if (!CatalogueGenerator::writeCatalogue(path.toStdString(), schema.readAll().toStdString(), rows))
            qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

void benchEngine(Report& report, const QString& catalogue, std::size_t rows, int repeats, const QString& only)
{
    using search::kArticlesPane;
    using search::kWindowsPane;
    // The cases are an accented term in two cases, the empty term (every row), an apostrophe that
    // must be quoted, a second pane, and short numeric terms on the third column.
    const std::vector<Query> queries{
        {&kArticlesPane, 0, u"zibaldone"_s}, {&kArticlesPane, 0, u"suono"_s}, {&kArticlesPane, 0, u"caffè"_s},
        {&kArticlesPane, 0, u"CAFFÈ"_s},     {&kArticlesPane, 0, QString()},  {&kArticlesPane, 1, u"d'angelo"_s},
        {&kWindowsPane, 1, u"suono"_s},      {&kArticlesPane, 2, u"299"_s},   {&kArticlesPane, 2, u"1"_s},
    };
    Messages messages;
    const auto files = systemCatalogueFiles();
    search::PaneSearch search(catalogue, *files, messages, u"bench"_s);
    for (const Query& query : queries) {
        // --term keeps only the queries whose term is exactly that string; an empty --term runs
        // them all.
        if (!only.isEmpty() && query.term != only)
            continue;
        Box box;
        box.value = query.term;
        std::array<Option, 3> options;
        options[size_t(query.option)].selected = true;
        CountingList list;
        Caption count;
        // The view points at the three local options, the counting list and the caption; it must
        // not outlive them, and it only lives for this loop iteration.
        const search::PaneView view{box, {&options[0], &options[1], &options[2]}, list, count};
        const auto& schema = query.pane->schema();
        // The term is doubled on quotes and placed between % signs. For option 1 and d'angelo, the
        // WHERE clause becomes `<column 1> like '%d''angelo%'`. The empty term gives '%%', which
        // matches every non-null value.
        const QString sql = u"select * from %1 where %2 like '%%3%'"_s.arg(
            QLatin1StringView(schema.name), QLatin1StringView(schema.columns[size_t(query.option)]),
            QString(query.term).replace(u'\'', u"''"_s));
        const auto [ours, shell] = medianPair(
            repeats, [&] { search.run(*query.pane, view); },
            [&] {
                runProcess(u"sqlite3"_s, {catalogue, sql});
            });
        // list.rows comes from the last run of our search, so the label shows how many rows
        // PaneSearch found, not how many the shell printed.
        report.add({u"engine"_s,
                    u"%1 rows %2.%3 '%4' (%5 found)"_s.arg(rows)
                        .arg(QLatin1StringView(schema.name), QLatin1StringView(schema.columns[size_t(query.option)]),
                             query.term)
                        .arg(list.rows),
                    ours, shell, u"s"_s});
    }
}

// The search that ignores accents, as the window runs it after the exact
// results are shown (every row read, folded and matched), against the exact
// pane search of the same term on the same file.
void benchWider(Report& report, const QString& catalogue, std::size_t rows, int repeats)
{
    Messages messages;
    const auto files = systemCatalogueFiles();
    // The exact search and the wider one read the same file, so the ratio compares only the two
    // ways of matching.
    search::PaneSearch exact(catalogue, *files, messages, u"bench"_s);
    const search::WiderSearch wider(catalogue, *files);
    // Never set, so every wider run goes to the end of the table.
    const std::atomic_bool cancel = false;
    // The unaccented and the accented spelling of the same word; the wider search should find the
    // accented rows in both.
    for (const QString& term : {u"caffe"_s, u"caffè"_s}) {
        Box box;
        box.value = term;
        std::array<Option, 3> options;
        // Option 0 is selected because the wider search below is also asked for column 0 of the
        // articles pane.
        options[0].selected = true;
        CountingList list;
        Caption count;
        const search::PaneView view{box, {&options[0], &options[1], &options[2]}, list, count};
        qsizetype found = 0;
        qsizetype extra = 0;
        const auto [ours, baseline] = medianPair(
            repeats,
            [&] {
                const Result<search::WiderRows> result = wider.run(search::kArticlesPane, 0, term, cancel);
                // A failed wider search aborts the whole benchmark rather than report a time for
                // work that was not done.
                if (!result)
                    qFatal("the wider search failed: %s", qPrintable(result.error().message));
                // Both figures are overwritten on each run; the label uses those of the last one.
                found = result.value().count();
                extra = result.value().extra;
            },
            [&] { exact.run(search::kArticlesPane, view); });
        // After rows and term fill %1 and %2, the string still holds %3 and %4, which the next
        // line fills with found and extra.
        const QString name = u"%1 rows ARTICOLI.ARTICOLO '%2' (%3 found, %4 beyond exact)"_s.arg(rows).arg(term);
        report.add({u"wider"_s, name.arg(found).arg(extra), ours, baseline, u"s"_s});
    }
}

// Heap bytes in use, for what a structure holds.
qint64 heapInUse() { return qint64(mallinfo2().uordblks) + qint64(mallinfo2().hblkhd); }

// Reads the VmRSS line of the Linux status file, in kB. For "VmRSS:    51234 kB", the text after
// the six-character key is trimmed to "51234 kB" and its first word gives 51234. Returns 0 when
// the line is absent.
qint64 residentKiB()
{
    QFile status(u"/proc/self/status"_s);
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Both events are sent straight to the widget, not posted, so whatever Enter triggers starts
// inside sendEvent. The processEvents calls that follow let the queued work and the painting
// finish.
void pressEnter(QWidget* box)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &press);
    QCoreApplication::sendEvent(box, &release);
}

// The whole user path: Enter in the articles box with the empty term, until the
// count label shows every row and the window has painted; against the shell
// printing the same rows.
void benchUserPath(Report& report, const QString& catalogue, std::size_t rows, int repeats)
{
    Messages messages;
    const auto files = systemCatalogueFiles();
    // A real MainWindow is built and shown, so the timed path includes its own widgets, models and
    // painting.
    shell::MainWindow window(catalogue, *files, messages);
    window.show();
    // Found by object name: the window must keep naming its input box InputText and its count
    // label Label4.
    auto* box = window.findChild<QLineEdit*>(u"InputText"_s);
    auto* count = window.findChild<QLabel*>(u"Label4"_s);
    // Lets the first show and paint happen before timing, so they do not weigh on the first run.
    QCoreApplication::processEvents();
    const auto [ours, shell] = medianPair(
        repeats,
        [&] {
            pressEnter(box);
            QCoreApplication::processEvents();
            // The empty term must list every row. Any other count aborts, so a time is never
            // reported for a partial fill.
            if (count->text() != QString::number(rows))
                qFatal("the count label shows %s", qPrintable(count->text()));
        },
        [&] {
            // This string does not go through arg(), so '%%' reaches sqlite3 as written: a pattern
            // that matches every non-null ARTICOLO.
            runProcess(u"sqlite3"_s, {catalogue, u"select * from ARTICOLI where ARTICOLO like '%%'"_s});
        });
    report.add({u"path"_s, u"%1 rows: Enter to count, all rows listed"_s.arg(rows), ours, shell, u"s"_s});
}

// The results window opened on every row of the articles pane (Enter on the
// list), until it has painted; against the pane's own fill of the same rows.
void benchResultsWindow(Report& report, const QString& catalogue, std::size_t rows, int repeats)
{
    Messages messages;
    const auto files = systemCatalogueFiles();
    shell::MainWindow window(catalogue, *files, messages);
    window.show();
    auto* box = window.findChild<QLineEdit*>(u"InputText"_s);
    // The action that Enter on the list triggers, looked up inside List1 so it can be fired
    // directly.
    auto* open = window.findChild<QWidget*>(u"List1"_s)->findChild<QAction*>(u"openWindow"_s);
    QCoreApplication::processEvents();
    // One untimed Enter fills the list with every row, so the opened window has the whole result
    // to show.
    pressEnter(box);
    QCoreApplication::processEvents();
    const auto [ours, pane] = medianPair(
        repeats,
        [&] {
            open->trigger(); // as Enter on the list does
            QCoreApplication::processEvents();
            // The results window and its table view are found by the object names resultsWindow
            // and rows. It is deleted at the end of each run, so the next findChild sees the fresh
            // one and windows do not pile up.
            QWidget* opened = window.findChild<QWidget*>(u"resultsWindow"_s);
            auto* view = opened ? opened->findChild<QTableView*>(u"rows"_s) : nullptr;
            if (!view || view->model()->rowCount() != int(rows))
                qFatal("the results window does not hold %zu rows", rows);
            delete opened;
        },
        [&] {
            // The baseline is the pane filling the same rows again, under the same event
            // processing.
            pressEnter(box);
            QCoreApplication::processEvents();
        });
    report.add({u"window"_s, u"%1 rows: the results window opened, against the pane's fill"_s.arg(rows), ours, pane,
                u"s"_s});
}

// What the result list holds for every row of the articles table.
void benchListMemory(Report& report, const QString& catalogue, std::size_t rows)
{
    Messages messages;
    const auto files = systemCatalogueFiles();
    // Built but never shown: only what the list holds is measured here, not the painting.
    std::unique_ptr<shell::MainWindow> window = std::make_unique<shell::MainWindow>(catalogue, *files, messages);
    auto* list = window->findChild<shell::ResultListWidget*>(u"List1"_s);
    // The rows' own size: what the search hands to the list.
    CountingList counting;
    Box box;
    std::array<Option, 3> options;
    Caption caption;
    // A separate search into the counting list gives the rows' own UTF-8 size, the baseline for
    // bytes per row.
    search::PaneSearch(catalogue, *systemCatalogueFiles(), messages, u"bench"_s)
        .run(search::kArticlesPane, {box, {&options[0], &options[1], &options[2]}, counting, caption});

    // One search that finds nothing first, so what the window sets up once is not counted.
    auto* input = window->findChild<QLineEdit*>(u"InputText"_s);
    // A search that matches nothing builds whatever the window sets up on its first search,
    // outside the measured span.
    input->setText(u"nessun titolo contiene questo"_s);
    pressEnter(input);
    QCoreApplication::processEvents();
    input->clear();

    // Measured after the warm-up. The difference therefore covers the empty-term search's rows: 80
    // MB held for 1000000 rows reports 80 bytes per row.
    const qint64 before = heapInUse();
    pressEnter(input);
    QCoreApplication::processEvents();
    const qint64 held = heapInUse() - before;
    // The delta only means bytes per row if the list really holds every row; otherwise the run
    // aborts.
    if (list->count() != qsizetype(rows))
        qFatal("the list holds %lld rows", qlonglong(list->count()));
    report.add({u"memory"_s, u"%1 rows: list bytes per row (UTF-8 bytes per row as baseline)"_s.arg(rows),
                double(held) / double(rows), double(counting.bytes) / double(rows), u"B"_s});

    // A search that finds nothing gives the room back, all but a bounded slack.
    input->setText(u"nessun titolo contiene questo"_s);
    pressEnter(input);
    QCoreApplication::processEvents();
    if (list->count() != 0)
        qFatal("the empty search lists %lld rows", qlonglong(list->count()));
    // Still relative to the same starting point. It is clamped to zero on the next line because
    // the heap can end up below where it started.
    const qint64 kept = heapInUse() - before;
    // Allowed slack is twice the model's kSlackBytes, reported as the baseline so the ratio shows
    // how close the kept bytes come to it.
    report.add({u"memory"_s, u"after an empty search: bytes the list still holds (slack allowed as baseline)"_s,
                double(std::max<qint64>(kept, 0)), double(shell::ResultTableModel::kSlackBytes) * 2, u"B"_s});
}

// Sorting a result list of every article by a text column and by the issue
// column, against sorting the same cells as QStrings with Qt's own
// case-insensitive comparison.
void benchSort(Report& report, const QString& catalogue, std::size_t rows, int repeats)
{
    // A bare model with three columns, filled through ModelList, so the sort is timed without any
    // view.
    shell::ResultTableModel model({u"a"_s, u"b"_s, u"c"_s});
    Box box;
    std::array<Option, 3> options;
    Caption caption;
    Messages messages;
    // Adapts the ResultList interface to the model. count() flushes the model's pending rows
    // before reading rowCount, so the count covers every row appended so far.
    struct ModelList : ResultList {
        shell::ResultTableModel* model;
        void clear() override { model->clear(); }
        void addRow(QUtf8StringView row) override { model->appendRow(row); }
        qsizetype count() const override
        {
            model->flushPending();
            return model->rowCount();
        }
    } list;
    list.model = &model;
    search::PaneSearch(catalogue, *systemCatalogueFiles(), messages, u"bench"_s)
        .run(search::kArticlesPane, {box, {&options[0], &options[1], &options[2]}, list, caption});
    // Column 0 is a text column and column 2 the issue column.
    for (int column : {0, 2}) {
        // The cells are copied out of the model once, before timing, so the baseline times only
        // its own copy and sort.
        std::vector<QString> cells;
        cells.reserve(size_t(model.rowCount()));
        for (int row = 0; row < model.rowCount(); ++row)
            cells.push_back(model.cellText(row, column));
        const auto [ours, qt] = medianPair(
            repeats,
            [&] {
                // Each run sorts with -1 and then with the column, so every timed run does the
                // same two calls.
                model.sort(-1);
                model.sort(column);
            },
            [&] {
                // The copy is inside the timed span, so each baseline run starts from the same
                // unsorted order.
                std::vector<QString> copy = cells;
                std::stable_sort(copy.begin(), copy.end(), [](const QString& a, const QString& b) {
                    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
                });
            });
        // Seconds become milliseconds here, to match the "ms" unit.
        report.add({u"sort"_s,
                    u"%1 rows by column %2 (QString case-insensitive sort as baseline)"_s.arg(rows).arg(column + 1),
                    ours * 1000, qt * 1000, u"ms"_s});
    }
}

// Converting an Access catalogue of `rows` rows in each item table, as the
// program does at start-up (its reader process included), against mdb-export
// of the same four tables to /dev/null: reading with the same library is the floor.
void benchConvert(Report& report, const QString& dataDir, std::size_t rows, int repeats)
{
    // When missing, the Access file is made from the generated catalogue of the same size by the
    // ONDIVA_MAKEACCESS tool with "jet4". A negative return from runProcess counts as failure.
    const QString access = dataFile(dataDir, u"access-%1.mdb"_s.arg(rows));
    if (!QFileInfo::exists(access) &&
        runProcess(QStringLiteral(ONDIVA_MAKEACCESS), {u"jet4"_s, ensureCatalogue(dataDir, rows), access}) < 0)
        qFatal("cannot write %s", qPrintable(access));
    QTemporaryDir work;
    const QString catalogue = work.filePath(u"qx.mdb"_s);
    // Empties the work folder, hidden files included, then lays the Access file there as qx.mdb:
    // first as a link, and as a copy if no link could be made. Every run starts from the same
    // unconverted file.
    const auto fresh = [&] {
        for (const QString& name : QDir(work.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(work.filePath(name));
        QFile::link(access, catalogue); // the conversion never writes to the original
        if (!QFile::exists(catalogue) && !QFile::copy(access, catalogue))
            qFatal("cannot lay out %s", qPrintable(catalogue));
    };
    const QStringList arguments{QStringLiteral(ONDIVA_ACCESS_READER), catalogue};
    std::vector<double> ours;
    std::vector<double> floor;
    // Runs at least once even if repeats were zero; each run records both our conversion and the
    // baseline.
    for (int i = 0; i < std::max(1, repeats); ++i) {
        fresh();
        // The value runProcess returns for the child is stored as this run's time.
        ours.push_back(runProcess(QStringLiteral(ONDIVA_CONVERT_CHILD), arguments));
        double exported = 0;
        // One mdb-export process per item table. Their times are summed into a single baseline
        // figure for the run.
        for (const catalogue::TableSchema& table : catalogue::kItemTables)
            exported += runProcess(u"mdb-export"_s, {access, QLatin1StringView(table.name)});
        floor.push_back(exported);
    }
    // After sorting, index size/2 is the median: the third of five runs, or the upper middle of an
    // even count.
    std::sort(ours.begin(), ours.end());
    std::sort(floor.begin(), floor.end());
    report.add({u"convert"_s, u"%1 rows per table x 4: conversion (mdb-export of the tables as baseline)"_s.arg(rows),
                ours[ours.size() / 2], floor[floor.size() / 2], u"s"_s});

    // One more, untimed conversion from a fresh layout, only to read the peak memory figures the
    // child prints on stderr.
    fresh();
    QProcess child;
    child.start(QStringLiteral(ONDIVA_CONVERT_CHILD), arguments);
    // Waits at most 600000 ms, ten minutes, for the child.
    child.waitForFinished(600000);
    const QByteArray peaks = child.readAllStandardError();
    // Finds the key in the child's stderr and reads the number after it up to the next space, as
    // KiB. It divides by 1024 for MB, so "peak_kib=40960 " gives 40.0. A missing key gives 0.
    const auto peakOf = [&](const char* key) {
        const qsizetype at = peaks.indexOf(key);
        return at < 0 ? 0.0 : peaks.mid(at + qsizetype(qstrlen(key))).split(' ').value(0).trimmed().toDouble() / 1024;
    };
    report.add({u"convert"_s, u"%1 rows per table: peak resident memory of the converting process"_s.arg(rows),
                peakOf("peak_kib="), 0, u"MB"_s});
    report.add({u"convert"_s, u"%1 rows per table: peak resident memory of the reader process"_s.arg(rows),
                peakOf("reader_peak_kib="), 0, u"MB"_s});
}

// Bringing a catalogue in (File ▸ Open earlier catalogue…: copied, synced, read
// back against the source, checked whole, swapped in) against dd copying the
// same file and syncing it.
void benchBring(Report& report, const QString& catalogue, std::size_t rows, int repeats)
{
    QTemporaryDir work;
    const QString target = work.filePath(u"qx.mdb"_s);
    const QString copy = work.filePath(u"copy.mdb"_s);
    std::vector<double> ours;
    std::vector<double> floor;
    // Each run clears the work folder and starts from a copy of the empty catalogue at the target.
    // Bringing in thus always replaces an existing catalogue.
    for (int i = 0; i < std::max(1, repeats); ++i) {
        for (const QString& name : QDir(work.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(work.filePath(name));
        if (!QFile::copy(ensureCatalogue(QFileInfo(catalogue).path(), 0), target))
            qFatal("cannot lay out %s", qPrintable(target));
        // The convert child is run with "bring", the source catalogue and the target.
        ours.push_back(runProcess(QStringLiteral(ONDIVA_CONVERT_CHILD), {u"bring"_s, catalogue, target}));
        // bs=1M copies in 1 MiB blocks, conv=fsync flushes the copy to disk before dd exits, and
        // status=none keeps it quiet.
        floor.push_back(runProcess(
            u"dd"_s, {u"if="_s + catalogue, u"of="_s + copy, u"bs=1M"_s, u"conv=fsync"_s, u"status=none"_s}));
    }
    std::sort(ours.begin(), ours.end());
    std::sort(floor.begin(), floor.end());
    // The file size shifted right by 20 gives whole MiB: 157286400 bytes shows as 150.
    report.add({u"bring"_s,
                u"%1 rows per table (%2 MB): bringing the catalogue in (dd with fsync as baseline)"_s.arg(rows).arg(
                    QFileInfo(catalogue).size() >> 20),
                ours[ours.size() / 2], floor[floor.size() / 2], u"s"_s});
}

// Answers Yes to every question and keeps the last message text. The import's final notice is
// checked through it.
struct YesToAll : MessageBox {
    QString last;
    int show(const QString& text, int, const QString&, const QString& = {}) override
    {
        last = text;
        return AnswerYes;
    }
};

// Importing an update file into an empty catalogue, against the shell's .import
// of the same records as TSV into an empty copy of the tables.
void benchImport(Report& report, const QString& dataDir, std::size_t records, int repeats)
{
    // Records are split across four tables, at least one each. 1000 gives 250 per table and a
    // label of 1000 records; 2 gives 1 per table and a label of 4.
    const std::size_t perTable = std::max<std::size_t>(1, records / 4);
    const QString dir = dataFile(dataDir, u"import-%1"_s.arg(records));
    QDir().mkpath(dir);
    const QString update = dataFile(dir, u"update.txt"_s);
    // Only update.txt is checked. When it is missing, both the update file and the TSV files are
    // written again in the same folder.
    if (!QFileInfo::exists(update)) {
        CatalogueGenerator::writeUpdateFile(update.toStdString(), "n.300", perTable);
        CatalogueGenerator::writeTsvFiles(dir.toStdString(), perTable);
    }
    const QString empty = ensureCatalogue(dataDir, 0);
    const QString work = dataFile(dir, u"qx.mdb"_s);
    // Every import, ours and the shell's, starts from its own copy of the empty catalogue.
    auto fresh = [&] {
        QFile::remove(work);
        QFile::copy(empty, work);
    };

    // The dialog is preset with the update file's path.
    PresetFileDialog dialog(update);
    YesToAll messages;
    QtInputFile input;
    const auto files = systemCatalogueFiles();
    std::vector<double> ours, shell;
    // repeats + 1 rounds. The figures of round 0 are dropped below, for both sides.
    for (int i = 0; i <= repeats; ++i) { // the first run of each only warms up
        fresh();
        QElapsedTimer timer;
        // Only the import itself is timed; laying out the fresh copy stays outside.
        timer.start();
        update::UpdateImport(work, *files, dialog, messages, input).run();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        // Success is judged by the word "successo" in the import's last message; anything else
        // aborts with that message.
        if (!messages.last.contains(u"successo"_s))
            qFatal("import failed: %s", qPrintable(messages.last));
        fresh();
        // Tab-separated mode, then one .import per table, from the TSV named after it into the
        // table of that name.
        QString script = u".mode tabs\n"_s;
        for (const char* table : {"ARTICOLI", "SOFTWARE_WIN", "SOFTWARE_MAC", "GROOVES"})
            script += u".import '%1' %2\n"_s.arg(dataFile(dir, QString::fromLatin1(table) + u".tsv"_s),
                                                 QLatin1StringView(table));
        QFile scriptFile(dataFile(dir, u"import.sql"_s));
        scriptFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
        scriptFile.write(script.toUtf8());
        scriptFile.close();
        // The script file is passed to runProcess as its third argument, alongside the work
        // catalogue.
        const double baseline = runProcess(u"sqlite3"_s, {work}, scriptFile.fileName());
        if (i > 0) {
            ours.push_back(seconds);
            shell.push_back(baseline);
        }
    }
    std::sort(ours.begin(), ours.end());
    std::sort(shell.begin(), shell.end());
    report.add(
        {u"import"_s, u"%1 records"_s.arg(perTable * 4), ours[ours.size() / 2], shell[shell.size() / 2], u"s"_s});
}

// Start-up: this program started again as the real program would start, until
// its window is shown; the child reports its resident memory once idle.
int startupChild(const QString& catalogue)
{
    // Runs in a separate process with its own QApplication and a fixed program name. It waits
    // until the window is actually exposed, then prints resident memory in KiB as the only line on
    // stdout.
    int argc = 1;
    char name[] = "ondiva";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QtMessageBox messages;
    const auto files = systemCatalogueFiles();
    shell::MainWindow window(catalogue, *files, messages);
    messages.setParentWidget(&window);
    window.show();
    // WaitForMoreEvents blocks until an event arrives, so the loop waits for exposure without
    // spinning.
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // One more pass so that the first paint queued after exposure is done before memory is read.
    QCoreApplication::processEvents();
    std::printf("%lld\n", qlonglong(residentKiB()));
    return 0;
}

// Each round starts this same binary as a child and times it from start to exit, in milliseconds,
// so process start-up and shutdown are included.
void benchStartup(Report& report, const QString& self, const QString& catalogue, int repeats)
{
    std::vector<double> times;
    qint64 rss = 0;
    // Round 0 only warms up and is not kept; the median comes from the remaining rounds.
    for (int i = 0; i <= repeats; ++i) {
        QProcess child;
        QElapsedTimer timer;
        timer.start();
        child.start(self, {u"--startup-child"_s, catalogue});
        child.waitForFinished(-1);
        if (i > 0)
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Overwritten every round, so the memory figure is that of the last child.
        rss = child.readAllStandardOutput().trimmed().toLongLong();
    }
    std::sort(times.begin(), times.end());
    report.add({u"startup"_s, u"until the window is shown (target 300 ms)"_s, times[times.size() / 2], 0, u"ms"_s});
    report.add({u"startup"_s, u"resident memory once shown (target 60 MB)"_s, double(rss) / 1024.0, 0, u"MB"_s});
}

} // namespace

int main(int argc, char** argv)
{
    // Child mode is checked before anything else, so the child neither parses options nor builds
    // the parent's QApplication.
    if (argc == 3 && qstrcmp(argv[1], "--startup-child") == 0)
        return startupChild(QString::fromLocal8Bit(argv[2]));
    // Set before QApplication is built, and inherited by every child process this run starts,
    // unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({u"sizes"_s, u"Rows per table, comma-separated."_s, u"list"_s, u"10000,100000,1000000"_s});
    parser.addOption(
        {u"imports"_s, u"Records per update file, comma-separated."_s, u"list"_s, u"1000,100000,1000000"_s});
    parser.addOption({u"conversions"_s, u"Rows per table of the Access catalogues converted, comma-separated."_s,
                      u"list"_s, u"10000,100000"_s});
    parser.addOption({u"repeats"_s, u"Runs per figure (the median is kept)."_s, u"n"_s, u"5"_s});
    parser.addOption({u"data"_s, u"Folder for generated files (kept between runs)."_s, u"dir"_s,
                      QDir::temp().filePath(u"ondiva-bench"_s)});
    parser.addOption({u"term"_s, u"Run only the engine queries for this term."_s, u"term"_s});
    parser.addOption({u"sections"_s, u"Sections to run, comma-separated."_s, u"list"_s,
                      u"engine,wider,path,window,memory,sort,import,convert,bring,startup"_s});
    parser.process(app);
    const QStringList sections = parser.value(u"sections"_s).split(u',');

    const QString dataDir = parser.value(u"data"_s);
    QDir().mkpath(dataDir);
    // An invalid or non-positive --repeats gives 1.
    const int repeats = std::max(1, parser.value(u"repeats"_s).toInt());
    Report report;
    QString largest;
    std::size_t largestRows = 0;
    // Engine and wider run for every size; the other sections run only on the largest catalogue
    // found here. With no sizes, largest stays empty and largestRows 0.
    for (const QString& size : parser.value(u"sizes"_s).split(u',', Qt::SkipEmptyParts)) {
        const std::size_t rows = size.toULongLong();
        const QString catalogue = ensureCatalogue(dataDir, rows);
        if (sections.contains(u"engine"_s))
            benchEngine(report, catalogue, rows, repeats, parser.value(u"term"_s));
        // --term limits the run to engine queries, so the wider search is skipped.
        if (sections.contains(u"wider"_s) && !parser.isSet(u"term"_s))
            benchWider(report, catalogue, rows, repeats);
        // Uses >=, so the largest size wins wherever it appears in the list.
        if (rows >= largestRows) {
            largestRows = rows;
            largest = catalogue;
        }
    }
    // With --term, returns before the other sections and before the BENCH summary line.
    if (parser.isSet(u"term"_s))
        return 0;
    if (sections.contains(u"path"_s))
        benchUserPath(report, largest, largestRows, repeats);
    if (sections.contains(u"window"_s))
        benchResultsWindow(report, largest, largestRows, repeats);
    if (sections.contains(u"memory"_s))
        benchListMemory(report, largest, largestRows);
    if (sections.contains(u"sort"_s))
        benchSort(report, largest, largestRows, repeats);
    if (sections.contains(u"import"_s)) {
        for (const QString& records : parser.value(u"imports"_s).split(u',', Qt::SkipEmptyParts))
            benchImport(report, dataDir, records.toULongLong(), repeats);
    }
    if (sections.contains(u"convert"_s)) {
        for (const QString& rows : parser.value(u"conversions"_s).split(u',', Qt::SkipEmptyParts))
            benchConvert(report, dataDir, rows.toULongLong(), repeats);
    }
    if (sections.contains(u"bring"_s))
        benchBring(report, largest, largestRows, repeats);
    if (sections.contains(u"startup"_s))
        benchStartup(report, QCoreApplication::applicationFilePath(), ensureCatalogue(dataDir, 0), repeats);

    // Returns the nth figure of a section in the order added, or a default Figure when the section
    // has fewer.
    auto value = [&](const QString& section, int nth) {
        int seen = 0;
        for (const Figure& f : report.figures()) {
            if (f.section == section && seen++ == nth)
                return f;
        }
        return Figure{};
    };
    // Keeps the last import figure, that of the last size in --imports.
    Figure lastImport;
    for (const Figure& f : report.figures()) {
        if (f.section == u"import"_s)
            lastImport = f;
    }
    // A single key=value line that sums up the run: memory 0 is bytes per row, startup 0 and 1 are
    // time and resident memory.
    std::printf("BENCH engine_median_ratio=%.3f engine_max_ratio=%.3f path_ratio=%.3f list_memory_ratio=%.3f "
                "import_ratio=%.3f startup_ms=%.0f idle_rss_mb=%.1f wider_max_ratio=%.3f\n",
                report.medianRatio(u"engine"_s), report.maxRatio(u"engine"_s), value(u"path"_s, 0).ratio(),
                value(u"memory"_s, 0).ratio(), lastImport.ratio(), value(u"startup"_s, 0).value,
                value(u"startup"_s, 1).value, report.maxRatio(u"wider"_s));
    return 0;
}
