#include "QtFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace ondiva {

QtFileDialog::QtFileDialog(QWidget* owner)
    : QObject(owner)
    , m_owner(owner)
{}

void QtFileDialog::showOpen() { show(false); }

bool QtFileDialog::showSave() { return show(true); }

bool QtFileDialog::show(bool save)
{
    QFileDialog dialog(m_owner);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!m_filter.isEmpty())
        dialog.setNameFilter(m_filter);
    if (save) {
        // "Documento PDF (*.pdf)" gives "pdf" to a name typed without one.
        const auto suffixOf = [](const QString& filter) {
            const qsizetype star = filter.indexOf(u"*."_s);
            return star < 0 ? QString() : filter.mid(star + 2).section(u')', 0, 0).section(u' ', 0, 0);
        };
        dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, suffixOf](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    }
    if (!m_fileName.isEmpty()) {
        const QFileInfo preset(m_fileName);
        if (m_fileName.contains(u'/'))
            dialog.setDirectory(preset.absolutePath());
        dialog.selectFile(preset.fileName());
    }
    // Cancelling keeps the preset name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    m_fileName = dialog.selectedFiles().constFirst();
    return true;
}

} // namespace ondiva
