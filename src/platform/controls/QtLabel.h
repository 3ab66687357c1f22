#pragma once

#include "platform/controls/Label.h"

#include <QLabel>

namespace ondiva {

// A caption written through a QLabel; its tooltip says it too.
class QtLabel : public Label {
public:
    explicit QtLabel(QLabel& label)
        : m_label(label)
    {}
    void setCaption(const QString& caption) override
    {
        m_label.setText(caption);
        m_label.setToolTip(caption);
    }

private:
    QLabel& m_label;
};

} // namespace ondiva
