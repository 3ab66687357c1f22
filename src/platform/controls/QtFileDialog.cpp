#include "QtFileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace ondiva {

QtFileDialog::QtFileDialog(QWidget* owner)
    : QObject(owner)
    , m_owner(owner)
{}

namespace {

// The extensions a filter names: "Documento PDF (*.pdf)" gives "pdf".
QStringList suffixesOf(const QString& filter)
{
    QStringList suffixes;
    for (qsizetype star = filter.indexOf(u"*."_s); star >= 0; star = filter.indexOf(u"*."_s, star + 2)) {
        qsizetype end = star + 2;
        while (end < filter.size() && filter.at(end).isLetterOrNumber())
            ++end;
        suffixes << filter.mid(star + 2, end - star - 2).toLower();
    }
    return suffixes;
}

} // namespace

QString QtFileDialog::missingSuffix(const QString& name, const QString& filters, const QString& chosenFilter)
{
    // A name typed with one of the offered extensions ("lista.pdf" while the
    // CSV filter is chosen) is kept as typed; the dialog's own default suffix
    // would make it "lista.pdf.csv".
    if (suffixesOf(filters).contains(QFileInfo(name).suffix().toLower()))
        return {};
    const QStringList chosen = suffixesOf(chosenFilter);
    return chosen.isEmpty() ? QString() : u'.' + chosen.first();
}

void QtFileDialog::showOpen() { show(false); }

bool QtFileDialog::showSave() { return show(true); }

bool QtFileDialog::show(bool save)
{
    // Over the window the user acted in (a results window exporting, say), so
    // that the focus goes back there once the dialog closes.
    QWidget* active = QApplication::activeWindow();
    QFileDialog dialog(active ? active : m_owner);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!m_filter.isEmpty())
        dialog.setNameFilter(m_filter);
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
    if (save)
        m_fileName += missingSuffix(m_fileName, m_filter, dialog.selectedNameFilter());
    return true;
}

} // namespace ondiva
