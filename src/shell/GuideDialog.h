#pragma once

#include <QDialog>

namespace ondiva::shell {

// Help ▸ How to search (F1): the guide, in Italian, in a window of its own that
// stays open beside the main window while the user tries what it says.
class GuideDialog : public QDialog {
    Q_OBJECT

public:
    explicit GuideDialog(QWidget* parent = nullptr);

    // The guide's text, as the window shows it.
    static QString text();
};

} // namespace ondiva::shell
