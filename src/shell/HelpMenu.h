#pragma once

#include "catalogue/CatalogueSummary.h"

#include <QString>

class QMainWindow;

namespace ondiva {
class CatalogueFiles;
class MessageBox;
} // namespace ondiva

namespace ondiva::shell {

// The Help menu of the window's menu bar: "&How to search" (also F1), the guide
// in a window of its own, and "&About Ondiva Magazine", said as a notice.
void addHelpMenu(QMainWindow& window, const QString& cataloguePath, CatalogueFiles& files, MessageBox& messages);

// What About says: the version, the licence, where the catalogue lies, the
// update recorded last and the rows of each table (or why they cannot be read).
QString aboutText(const QString& cataloguePath, const Result<catalogue::CatalogueSummary>& summary);

} // namespace ondiva::shell
