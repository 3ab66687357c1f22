#pragma once

#include "platform/controls/FileDialog.h"

namespace ondiva {

// A file already chosen (dropped on the window): the command that asks for a
// file gets it without a dialog being shown.
class PresetFileDialog : public FileDialog {
public:
    explicit PresetFileDialog(QString path)
        : m_path(std::move(path))
    {}
    void setFilter(const QString&) override {}
    void setFileName(const QString&) override {}
    void showOpen() override {}
    bool showSave() override { return true; }
    QString fileName() const override { return m_path; }

private:
    QString m_path;
};

} // namespace ondiva
