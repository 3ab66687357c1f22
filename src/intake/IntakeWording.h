#pragma once

// The intake's notices: every outcome of bringing a catalogue in, and every
// refusal of a file offered as one, as whole Italian sentences, made here and
// nowhere else.

#include "CatalogueBringIn.h"
#include "CatalogueSource.h"
#include "platform/controls/MessageBox.h"

#include <QString>

namespace ondiva::intake {

Notice noticeFor(const BringOutcome& outcome, const QString& source, const QString& cataloguePath);
int noticeIcon(const BringOutcome& outcome);
// Why the source cannot be brought, for a refusal before anything is done.
Notice refusalFor(const SourceCheck& check, const QString& source, const QString& cataloguePath);

} // namespace ondiva::intake
