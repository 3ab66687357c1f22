#pragma once

#include "CatalogueBringIn.h"

#include <QString>

namespace ondiva {
class FileDialog;
class LegacyCatalogueReader;
} // namespace ondiva

namespace ondiva::intake {

// File ▸ Open earlier catalogue…: the user picks a catalogue (an earlier
// version's Access file, or a catalogue of this program), is told what becomes
// of the one in use and confirms; the file is then brought in its place, with
// the progress shown, an Access file converted on the way. Anything the program
// cannot take is refused before a file is touched.
class EarlierCatalogueCommand {
public:
    struct Services {
        FileDialog& dialog;
        MessageBox& messages;
        ConversionProgress& progress;
        CatalogueFiles& files;
        LegacyCatalogueReader& reader;
    };

    EarlierCatalogueCommand(QString cataloguePath, DemoCatalogue demo, QString title, Services services);

    void run();

private:
    // The file to bring, checked (and, for an Access file, its tables listed),
    // or nothing once the user has been told why not or has changed their mind.
    std::optional<std::pair<QString, SourceCheck>> chosenSource();
    bool confirmed(const QString& source, const SourceCheck& check, const CurrentLook& current,
                   const CatalogueBringIn& bring);
    void tell(const Notice& notice, int icon);

    QString m_path;
    DemoCatalogue m_demo;
    QString m_title;
    Services m_services;
};

} // namespace ondiva::intake
