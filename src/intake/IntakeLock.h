#pragma once

// One writer at a time: every command that writes the catalogue (an update, the
// conversion, the bringing in of another catalogue, the installer's helper)
// holds the catalogue's write lock for as long as it writes. Whoever takes it
// first tidies what an interrupted conversion or bringing in left beside the
// catalogue, so that no leftover outlives a start.

#include "platform/files/CatalogueFiles.h"

#include <QString>

namespace ondiva::intake {

// Takes the write lock; once it is held, tidies the leftovers.
LockAttempt lockAndTidy(const QString& cataloguePath, CatalogueFiles& files);

// Removes what an interrupted conversion or bringing in left beside the
// catalogue: their unfinished new files, and the second names they gave the
// file kept while it still has its own. Only under the write lock, which the
// caller proves by passing it.
void tidyLeftovers(const QString& cataloguePath, CatalogueFiles& files, const CatalogueLock& held);

} // namespace ondiva::intake
