#pragma once

#include "platform/controls/FileDialog.h"

#include <QObject>
#include <QString>

class QWidget;

namespace ondiva {

// The open-file dialog as a non-visual object owned by a window: it keeps the
// filter and file name between uses and shows a QFileDialog on showOpen().
class QtFileDialog : public QObject, public FileDialog {
    Q_OBJECT

public:
    explicit QtFileDialog(QWidget* owner);

    void setFilter(const QString& filter) override { m_filter = filter; }
    void setFileName(const QString& fileName) override { m_fileName = fileName; }
    void showOpen() override;
    bool showSave() override;
    QString fileName() const override { return m_fileName; }

    // What a saved name needs at its end: nothing when it ends in one of the
    // extensions `filters` offers, else the first extension of `chosenFilter`.
    static QString missingSuffix(const QString& name, const QString& filters, const QString& chosenFilter);

private:
    bool show(bool save);

    QWidget* m_owner;
    QString m_filter;
    QString m_fileName;
};

} // namespace ondiva
