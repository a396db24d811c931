// What one file may expand to, so that an archive bomb ends as a reason instead of filling the
// memory or the pipe: bytes unpacked in all, their ratio to the file's size, members, nesting.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace extract {

struct TLimits {
    std::uint64_t MaxUnpacked = 512ull << 20; // bytes unpacked from every level together
    std::uint64_t MaxRatio = 200;             // unpacked bytes per byte of the file...
    std::uint64_t RatioFloor = 16ull << 20;   // ...once more than this has been unpacked
    std::uint64_t MaxMembers = 20000;         // members listed, every level together
    int MaxDepth = 3;                         // the file itself is level 1, its members level 2
};

// A reason to give up on the whole file, with its reply's reason code.
class TFailure : public std::runtime_error {
public:
    explicit TFailure(std::string_view code) : std::runtime_error(std::string(code)) {}
    std::string_view Code() const { return what(); }
};

class TBudget {
public:
    TBudget(const TLimits& limits, std::uint64_t fileSize) : fLimits(limits), fFileSize(fileSize) {}

    // Counts bytes just unpacked; throws TFailure once the file has expanded too far.
    void Unpacked(std::uint64_t bytes);
    // Counts a member met in a listing; throws TFailure past the member bound.
    void Member();
    const TLimits& Limits() const { return fLimits; }

private:
    TLimits fLimits;
    std::uint64_t fFileSize;
    std::uint64_t fUnpacked = 0;
    std::uint64_t fMembers = 0;
};

} // namespace extract
