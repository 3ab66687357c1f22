/*
 * Takes the catalogue's write lock and, once it is acquired, tidies what interrupted conversions
 * and bring-ins left, passing the held lock as proof.
 */
#include "IntakeLock.h"

#include "CatalogueBringIn.h"
#include "LegacyConversion.h"

namespace ondiva::intake {

LockAttempt lockAndTidy(const QString& cataloguePath, CatalogueFiles& files)
{
    LockAttempt attempt = files.lockForWriting(cataloguePath);
    // Any other kind of attempt is returned with nothing removed.
    if (attempt.kind == LockAttempt::Kind::Acquired)
        tidyLeftovers(cataloguePath, files, *attempt.lock);
    return attempt;
}

void tidyLeftovers(const QString& cataloguePath, CatalogueFiles& files, const CatalogueLock&)
{
    LegacyConversion::tidy(cataloguePath, files);
    CatalogueBringIn::tidy(cataloguePath, files);
}

} // namespace ondiva::intake
