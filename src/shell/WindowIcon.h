#pragma once

#include <QIcon>

class QPainter;

namespace ondiva::shell {

// Paints the icon's picture into the size x size square at the painter's
// origin. The window icon and the installed PNG files are both drawn by it.
void paintIcon(QPainter& painter, int size);

// The program's icon, drawn from 16x16 to 64x64: a magazine page under a
// magnifying glass. (Named apart from QWidget::windowIcon(), which a call
// from inside a window would find first.)
QIcon programIcon();

} // namespace ondiva::shell
