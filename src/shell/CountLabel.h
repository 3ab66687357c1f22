#pragma once

#include <QFont>
#include <QLabel>

namespace ondiva::shell {

// A pane's count of the rows found, in its fixed box: always drawn whole. A
// number too wide for the box at the label's font is drawn in a smaller size of
// the same face, the largest that fits, so that 1000163 never shows as "00163".
class CountLabel : public QLabel {
public:
    explicit CountLabel(QWidget* parent = nullptr)
        : QLabel(parent)
    {}

    // The font the current text is drawn in.
    QFont drawnFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ondiva::shell
