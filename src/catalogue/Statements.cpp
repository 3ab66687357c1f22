/*
 * Builds the text of every fixed catalogue statement once, on first use, from the table schemas,
 * and hands out views onto that text. The two statements for a table copied from another file are
 * built fresh on each call, from the column names found in that file. Values never enter a
 * statement's text: each is a numbered parameter.
 */
#include "Statements.h"

#include <QByteArray>

namespace ondiva::catalogue {
namespace {

// For ARTICOLI with column 1 this gives "select * from ARTICOLI where AUTORE like ?1".
QByteArray searchText(const TableSchema& table, int column)
{
    return QByteArray("select * from ") + table.name + " where " + table.columns[size_t(column)] + " like ?1";
}

QByteArray allRowsText(const TableSchema& table, int column)
{
    return QByteArray("select * from ") + table.name + " where " + table.columns[size_t(column)] + " is not null";
}

QByteArray insertText(const TableSchema& table)
{
    QByteArray columns;
    QByteArray values;
    // Only the first columnCount names are read, so the nullptr padding of shorter schemas is
    // never appended: GROOVES gives "(GROOVE, ONDIVA) values (?1, ?2)".
    for (int i = 0; i < table.columnCount; ++i) {
        if (i > 0) {
            columns += ", ";
            values += ", ";
        }
        columns += table.columns[size_t(i)];
        values += "?" + QByteArray::number(i + 1);
    }
    return QByteArray("insert into ") + table.name + " (" + columns + ") values (" + values + ")";
}

// Every statement's text, built once from the schemas above.
struct Texts {
    // Entries past a table's columnCount stay empty, as GROOVES' third does.
    std::array<std::array<QByteArray, kMaxColumns>, kItemTables.size()> search;
    std::array<std::array<QByteArray, kMaxColumns>, kItemTables.size()> allRows;
    std::array<QByteArray, kItemTables.size()> insert;
    QByteArray appliedCheck = searchText(kAggiornamenti, 0);
    QByteArray recordApplied = insertText(kAggiornamenti);
    std::array<QByteArray, kRequiredTables.size()> count;
    QByteArray lastUpdate = QByteArray("select ") + kAggiornamenti.columns[0] + " from " + kAggiornamenti.name +
                            " order by rowid desc limit 1";

    Texts()
    {
        for (size_t t = 0; t < kItemTables.size(); ++t) {
            for (int c = 0; c < kItemTables[t].columnCount; ++c) {
                search[t][size_t(c)] = searchText(kItemTables[t], c);
                allRows[t][size_t(c)] = allRowsText(kItemTables[t], c);
            }
            insert[t] = insertText(kItemTables[t]);
        }
        for (size_t t = 0; t < kRequiredTables.size(); ++t)
            count[t] = QByteArray("select count(*) from ") + kRequiredTables[t].name;
    }
};

const Texts& texts()
{
    // Built on the first call, which the language runs once even across threads, and kept until
    // the program ends, so every view handed out stays valid.
    static const Texts built;
    return built;
}

// The view spans size() bytes rather than running to a terminator.
QUtf8StringView view(const QByteArray& text) { return QUtf8StringView(text.constData(), text.size()); }

} // namespace

QUtf8StringView countStatement(size_t requiredTable) { return view(texts().count[requiredTable]); }

QUtf8StringView lastUpdateStatement() { return view(texts().lastUpdate); }

QUtf8StringView searchStatement(Table table, int column)
{
    // Past columnCount the stored text would be an empty statement.
    Q_ASSERT(column >= 0 && column < schemaOf(table).columnCount);
    return view(texts().search[size_t(table)][size_t(column)]);
}

QUtf8StringView allRowsStatement(Table table, int column)
{
    Q_ASSERT(column >= 0 && column < schemaOf(table).columnCount);
    return view(texts().allRows[size_t(table)][size_t(column)]);
}

QUtf8StringView insertStatement(Table table) { return view(texts().insert[size_t(table)]); }

QUtf8StringView appliedCheckStatement() { return view(texts().appliedCheck); }

QUtf8StringView recordAppliedStatement() { return view(texts().recordApplied); }

// A name such as a"b becomes "a""b", so any name reaches SQL exactly.
QByteArray quotedIdentifier(const QString& name) { return '"' + name.toUtf8().replace('"', "\"\"") + '"'; }

QByteArray createTableStatement(const TableSchema& table, const QStringList& columns)
{
    QByteArray sql = QByteArray("create table ") + table.name + " (";
    for (qsizetype i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + quotedIdentifier(columns[i]) + " text";
    return sql + ')';
}

QByteArray insertRowStatement(const TableSchema& table, const QStringList& columns)
{
    QByteArray names;
    QByteArray values;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        names += (i ? ", " : "") + quotedIdentifier(columns[i]);
        // Parameters are numbered from 1 in column order, so a row's i-th value binds to ?i+1
        // under the matching name.
        values += (i ? ", ?" : "?") + QByteArray::number(i + 1);
    }
    return QByteArray("insert into ") + table.name + " (" + names + ") values (" + values + ')';
}

} // namespace ondiva::catalogue
