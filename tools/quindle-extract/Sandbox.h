// What the extractor may do to the machine: no network, bounded processor time, memory and file
// size, and no privileges gained through programs it starts.
#pragma once

#include <cstdint>

namespace extract {

struct TSandbox {
    std::uint64_t CpuSeconds = 10;
    std::uint64_t MemoryBytes = 1ull << 30; // 0: unbounded (a sanitizer's shadow memory)
    std::uint64_t FileBytes = 512ull << 20; // the largest member written to the scratch folder
};

// Enters the sandbox; whatever the system refuses (a kernel without unprivileged user
// namespaces) is left out quietly, the limits are always set.
void EnterSandbox(const TSandbox& sandbox);

} // namespace extract
