#pragma once

#include "CatalogueBringIn.h"
#include "platform/controls/ConversionProgress.h"

#include <QString>
#include <optional>

namespace ondiva {
class CatalogueFiles;
class LegacyCatalogueReader;
} // namespace ondiva

namespace ondiva::intake {

// Progress no one watches: the work runs where it is asked to.
struct UnseenProgress : ConversionProgress {
    void runWhileShown(const std::function<void()>& work) override { work(); }
    void start(qint64) override {}
    bool advance(qint64) override { return true; }
};

// What came of a bringing in with no one to ask.
struct UnattendedOutcome {
    BringOutcome outcome;
    // Set when nothing was done because the catalogue in use was not to be
    // replaced (laying the demo over a catalogue already there): what it is.
    std::optional<CurrentCatalogue> kept;
};

// Brings `source` in as `catalogue` with no one to ask, as the installer and
// a first start do: under the write lock, over no catalogue or the demo, or,
// with overNoneOnly, over no catalogue at all (laying the demo).
UnattendedOutcome bringInUnattended(const QString& source, const QString& catalogue, CatalogueFiles& files,
                                    const DemoCatalogue& demo, LegacyCatalogueReader& reader, bool overNoneOnly);

} // namespace ondiva::intake
