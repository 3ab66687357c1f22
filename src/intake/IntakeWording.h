#pragma once

// The intake's notices: every outcome of bringing a catalogue in, and every
// refusal of a file offered as one, as whole Italian sentences, made here and
// nowhere else.

#include "CatalogueBringIn.h"
#include "CatalogueSource.h"
#include "ConversionOutcome.h"
#include "platform/controls/MessageBox.h"

#include <QString>

namespace ondiva::intake {

Notice noticeFor(const BringOutcome& outcome, const QString& source, const QString& cataloguePath);
int noticeIcon(const BringOutcome& outcome);
// How the conversion of an Access catalogue went.
// With broughtFrom, the notice of an Access file that was being brought in
// from there (File ▸ Open earlier catalogue…), rather than of the start-up conversion.
Notice noticeFor(const ConversionOutcome& outcome, const QString& cataloguePath, const QString& broughtFrom = {});
// The icon of that notice: information, warning or error.
int noticeIcon(const ConversionOutcome& outcome);

// Why the source cannot be brought, for a refusal before anything is done.
Notice refusalFor(const SourceCheck& check, const QString& source, const QString& cataloguePath);

} // namespace ondiva::intake
