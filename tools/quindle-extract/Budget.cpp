/*
 * Adds up what one file unpacks to over its whole reading and throws a reason as soon as a total
 * passes its limit.
 */
#include "Budget.h"

#include "engine/text/documents/ReplyProtocol.h"

namespace extract {

void TBudget::Unpacked(std::uint64_t bytes) {
    fUnpacked += bytes;
    // Dividing avoids overflow: with MaxRatio 200, a 100,000-byte file fails at 20,000,200 bytes,
    // where the quotient reaches 100,001.
    const bool overRatio =
        fUnpacked > fLimits.RatioFloor && fUnpacked / fLimits.MaxRatio > fFileSize;
    if (fUnpacked > fLimits.MaxUnpacked || overRatio) {
        throw TFailure(engine::documents::kReasonTooLarge);
    }
}

void TBudget::Member() {
    if (++fMembers > fLimits.MaxMembers) {
        throw TFailure(engine::documents::kReasonTooManyMembers);
    }
}

} // namespace extract
