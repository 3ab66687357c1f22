/*
 * Named constructors for failed outcomes: failed sets only the kind, and each other one calls it
 * and then attaches the detail that kind reports.
 */
#include "ConversionOutcome.h"

using namespace Qt::Literals::StringLiterals;

namespace ondiva::intake {

using namespace ondiva::catalogue;

using Kind = ConversionOutcome::Kind;

ConversionOutcome ConversionOutcome::failed(Kind kind)
{
    ConversionOutcome outcome;
    outcome.kind = kind;
    return outcome;
}

ConversionOutcome ConversionOutcome::readFailed(const LegacyReadFailure& failure)
{
    // A reader stopped by the user becomes Cancelled, not ReaderFailed, yet its failure is still
    // kept.
    ConversionOutcome outcome =
        failed(failure.kind == LegacyReadFailure::Kind::Cancelled ? Kind::Cancelled : Kind::ReaderFailed);
    outcome.readFailure = failure;
    return outcome;
}

ConversionOutcome ConversionOutcome::writeFailed(CatalogueError error)
{
    ConversionOutcome outcome = failed(Kind::WriteFailed);
    outcome.writeError = std::move(error);
    return outcome;
}

ConversionOutcome ConversionOutcome::fileFailed(FileStatus status)
{
    ConversionOutcome outcome = failed(Kind::FileFailed);
    outcome.fileStatus = std::move(status);
    return outcome;
}

} // namespace ondiva::intake
