#include "DemoCatalogueDigest.h"
#include "intake/CataloguePlace.h"
#include "intake/ConversionOffer.h"
#include "platform/controls/QtConversionProgress.h"
#include "platform/controls/QtMessageBox.h"
#include "platform/files/SystemCatalogueFiles.h"
#include "platform/process/ProgramEnd.h"
#include "platform/reader/AccessChildReader.h"
#include "shell/MainWindow.h"
#include "shell/QtTranslations.h"
#include "shell/WindowIcon.h"

#include <QApplication>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {

int run(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Qt's own buttons and dialogs in the system's language; the program's texts stay as they are.
    ondiva::shell::installQtTranslations();
    QCoreApplication::setApplicationName(u"ondiva"_s); // its data folder: ~/.local/share/ondiva
    // The icon of every window, the questions before the main window included.
    QApplication::setWindowIcon(ondiva::shell::programIcon());
    // The desktop entry the windows belong to (Wayland's app id): its name and icon in the task bar.
    QGuiApplication::setDesktopFileName(QStringLiteral(ONDIVA_APP_ID));
    const QString title = ondiva::shell::MainWindow::kTitle.toString();
    ondiva::QtMessageBox messages;
    const auto files = ondiva::systemCatalogueFiles();
    const ondiva::intake::DemoCatalogue demo{ondiva::kDemoCatalogueSize, QByteArray(ondiva::kDemoCatalogueSha256)};
    // The catalogue lives beside the program, whatever the current directory;
    // installed where the user may not write, in the user's data folder.
    const auto place =
        ondiva::intake::CataloguePlace::of(QCoreApplication::applicationDirPath(),
                                           QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), *files);
    const QString& catalogue = place.catalogue;
    {
        ondiva::AccessChildReader reader(ondiva::AccessChildReader::besideProgram());
        if (const auto failed = place.layDemoIfNone(*files, demo, reader))
            messages.show(failed->text, ondiva::MessageBox::Ok | ondiva::MessageBox::IconCritical, title,
                          failed->details);
    }
    {
        // A catalogue an earlier version kept as an Access file is offered for
        // conversion before the window takes any input.
        ondiva::AccessChildReader reader(ondiva::AccessChildReader::besideProgram());
        ondiva::QtConversionProgress progress(title);
        ondiva::intake::ConversionOffer(catalogue, title, messages, reader, *files, progress).run();
    }
    ondiva::shell::MainWindow window(catalogue, *files, messages);
    window.setEarlierCatalogue(demo, ondiva::AccessChildReader::besideProgram());
    messages.setParentWidget(&window);
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char* argv[]) { return ondiva::endProgram(run(argc, argv)); }
