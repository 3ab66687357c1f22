/*
 * Turns a ResultTableModel's rows into CSV bytes or into painted pages, and saves either through
 * QSaveFile so the target name appears only once the file is complete. csv() and paint() walk the
 * rows the same way: headers() first, then every row below rowCount() through cellText(), each
 * with kColumns cells. paint() splits the page width by the model's column shares. savePdf() gives
 * paint() a QPdfWriter over an open QSaveFile and commits only after the writer has finished.
 */
#include "ResultsExport.h"

#include "shell/ResultTableModel.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace ondiva::results {
namespace {

// The apostrophe is added before the quoting test, so "-a;b" becomes "'-a;b" and is then quoted
// whole as "'-a;b" in quotes; the cell is taken by value because both steps change it.
void appendCsvCell(QString& line, QString cell)
{
    if (!cell.isEmpty() &&
        (cell.front() == u'=' || cell.front() == u'+' || cell.front() == u'-' || cell.front() == u'@'))
        cell.prepend(u'\'');
    if (cell.contains(u';') || cell.contains(u'"') || cell.contains(u'\n') || cell.contains(u'\r')) {
        // Quotes are doubled before the cell is wrapped, so he said "hi" comes out as "he said
        // ""hi""".
        cell.replace(u"\""_s, u"\"\""_s);
        cell = u'"' + cell + u'"';
    }
    line += cell;
}

// The column widths on the page in the proportion the lists show them.
std::array<int, ResultTableModel::kColumns> columnWidths(int width)
{
    std::array<int, ResultTableModel::kColumns> widths{};
    for (size_t c = 0; c < widths.size(); ++c)
        widths[c] = width * ResultTableModel::kColumnShares[c] / ResultTableModel::kShareTotal;
    return widths;
}

} // namespace

QByteArray csv(const ResultTableModel& rows)
{
    // The byte order mark goes in once, ahead of the header line.
    QByteArray out("\xEF\xBB\xBF");
    // One builder for the header and the data lines: it takes a function from column to text,
    // joins the cells with ";" and converts each whole line to UTF-8.
    const auto appendLine = [&out](const auto& cellAt) {
        QString line;
        for (int column = 0; column < ResultTableModel::kColumns; ++column) {
            if (column > 0)
                line += u';';
            appendCsvCell(line, cellAt(column));
        }
        // Every line, the last one included, ends in CRLF.
        out += line.toUtf8() + "\r\n";
    };
    appendLine([&rows](int column) { return rows.headers()[size_t(column)]; });
    for (int row = 0; row < rows.rowCount(); ++row)
        appendLine([&rows, row](int column) { return rows.cellText(row, column); });
    return out;
}

bool paint(const ResultTableModel& rows, const QString& title, QPagedPaintDevice& device)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    QFont font(u"DejaVu Sans"_s);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(9);
    // Without ligatures: "ff" and "fi" stay two letters, so the document's
    // text can be searched and copied as it reads ("caffè", not "ca\uFB00è").
    font.setStyleStrategy(QFont::PreferNoShaping);
    QFont bold = font;
    bold.setBold(true);
    painter.setFont(font);

    // All coordinates below are relative to the viewport's origin, which is why y starts at 0.
    const QRect page = painter.viewport();
    // Each cell's box is narrowed by about one character to leave a gap before the next column,
    // while x still advances by the full column width.
    const int gap = QFontMetrics(font, &device).averageCharWidth();
    const auto widths = columnWidths(page.width());
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    int pageNumber = 1;
    int y = 0;

    // A row of cells from the top y; its height.
    const auto rowHeight = [&](const auto& cellAt) {
        int height = 0;
        for (int c = 0; c < ResultTableModel::kColumns; ++c) {
            const QRect box =
                painter.boundingRect(QRect(0, 0, widths[size_t(c)] - gap, page.height()), flags, cellAt(c));
            height = std::max(height, box.height());
        }
        return height;
    };
    // drawRow draws at the current y and moves y down by the height it is given, so the height
    // must come from rowHeight for the same cells.
    const auto drawRow = [&](const auto& cellAt, int height) {
        int x = 0;
        for (int c = 0; c < ResultTableModel::kColumns; ++c) {
            painter.drawText(QRect(x, y, widths[size_t(c)] - gap, height), flags, cellAt(c));
            x += widths[size_t(c)];
        }
        y += height;
    };
    const auto header = [&](int column) { return rows.headers()[size_t(column)]; };
    // Two line heights are kept free at the foot of each page, and the page number is drawn in the
    // lower half of that space.
    const int footer = painter.fontMetrics().height() * 2;
    // The title and the column titles are drawn in bold, and the normal font is restored before
    // the page number and the rows that follow.
    const auto startPage = [&] {
        painter.setFont(bold);
        const QRect titleBox = painter.boundingRect(QRect(0, 0, page.width(), page.height()), flags, title);
        painter.drawText(QRect(0, 0, page.width(), titleBox.height()), flags, title);
        y = titleBox.height() + painter.fontMetrics().height() / 2;
        drawRow(header, rowHeight(header));
        painter.drawLine(0, y, page.width(), y);
        y += 2;
        painter.setFont(font);
        painter.drawText(QRect(0, page.height() - footer / 2, page.width(), footer / 2), Qt::AlignRight,
                         u"Pagina %1"_s.arg(pageNumber));
    };

    startPage();
    for (int row = 0; row < rows.rowCount(); ++row) {
        const auto cell = [&rows, row](int column) { return rows.cellText(row, column); };
        const int height = rowHeight(cell);
        // A row that would run into the footer starts a new page. It is then drawn there whether
        // or not it fits, so a row is never split across pages.
        if (y + height > page.height() - footer && y > 0) {
            if (!device.newPage())
                return false;
            ++pageNumber;
            startPage();
        }
        drawRow(cell, height);
    }
    // The result of end() is what the caller gets, so a device that fails while finishing is
    // reported as a failure.
    return painter.end();
}

QString save(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    // The checks short-circuit: after a failed open or a short write, commit() is never called and
    // QSaveFile discards its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return file.errorString();
    return {};
}

QString savePdf(const ResultTableModel& rows, const QString& title, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    {
        QPdfWriter pdf(&file);
        pdf.setTitle(title);
        pdf.setCreator(u"Ondiva Magazine Database Search Engine"_s);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        if (!paint(rows, title, pdf)) {
            // Cancelling stops the commit from ever replacing an existing file with a partial PDF.
            file.cancelWriting();
            return u"il documento PDF non ha potuto essere composto"_s;
        }
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace ondiva::results
