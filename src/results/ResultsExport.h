#pragma once

#include <QByteArray>
#include <QString>

class QPagedPaintDevice;

namespace ondiva::shell {
class ResultTableModel;
} // namespace ondiva::shell

namespace ondiva::results {

using shell::ResultTableModel;

// What a results list becomes outside the program: a CSV file for a
// spreadsheet, a PDF document, printed pages. Every row the list shows, in the
// order it shows them, under the column titles.
// CSV as Excel and LibreOffice Calc on an Italian system open it with a double
// click: UTF-8 with a byte order mark (without one Excel reads the bytes as
// Windows-1252, and "caffè" or "L’età" come out garbled; with it both programs
// know the encoding), ";" between cells (the list separator of the Italian
// regional settings, where "," is the decimal comma), CRLF line ends. A cell
// holding ";", a quote or a line end is quoted, its quotes doubled. A cell
// that begins with "=", "+", "-" or "@" (an update file may carry any title)
// is kept from being read as a formula by a leading apostrophe.
QByteArray csv(const ResultTableModel& rows);

// Lays the rows out on the pages of `device` (a PDF writer or a printer): the
// title on every page, the column titles, each cell whole (long titles wrap),
// the page number at the foot. False when the device could not be painted on.
bool paint(const ResultTableModel& rows, const QString& title, QPagedPaintDevice& device);

// Writes `data` to `path` through a temporary file beside it, synced, that
// takes the name only when complete; an earlier file of that name stays as it
// was if anything fails. The error text, or empty.
QString save(const QString& path, const QByteArray& data);

// The rows as a PDF document at `path`, written as save() does. The error text, or empty.
QString savePdf(const ResultTableModel& rows, const QString& title, const QString& path);

} // namespace ondiva::results
