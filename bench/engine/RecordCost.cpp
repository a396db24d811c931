// What recording a file's trigrams for the content index costs per byte, on the bytes of a real
// tree held in memory (so that neither the disk nor the page cache counts): each form of the loop
// over runs of ASCII that this processor runs, and the whole recorder (decoding, marks, packing,
// folding). As a search reads, each file's bytes are copied a read's worth at a time into one
// buffer, and taken from there while they are in the cache; the copy alone is timed too.
// Processor time of this thread, the least of several rounds, so that other work on the machine
// moves it less than the wall clock.
//
// Usage: quindle-record-cost FOLDER [MEGABYTES] [ROUNDS]
#include "engine/index/ContentIndex.h"
#include "engine/index/TrigramBits.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

double ThreadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr std::size_t kRead = std::size_t{256} << 10;

// The least time of rounds runs over all files, in ns per byte, of take over each read's worth
// of a file's bytes, after start for the file.
double Cost(const std::vector<std::string>& files, std::size_t bytes, int rounds,
            const std::function<void(const std::string&)>& start,
            const std::function<void(const char*, std::size_t)>& take) {
    std::vector<char> buffer(kRead);
    double least = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const double begun = ThreadSeconds();
        for (const std::string& file : files) {
            start(file);
            for (std::size_t at = 0; at < file.size(); at += kRead) {
                const std::size_t size = std::min(kRead, file.size() - at);
                std::memcpy(buffer.data(), file.data() + at, size);
                take(buffer.data(), size);
            }
        }
        least = std::min(least, ThreadSeconds() - begun);
    }
    return least * 1e9 / static_cast<double>(bytes);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [MEGABYTES] [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::size_t most = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 200) << 20;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    // Every file up to the amount asked for, in the order the folder lists them.
    std::vector<std::string> files;
    std::size_t bytes = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(
             argv[1], std::filesystem::directory_options::skip_permission_denied, error);
         it != std::filesystem::recursive_directory_iterator() && bytes < most;
         it.increment(error)) {
        if (!it->is_regular_file(error) || it->is_symlink(error)) {
            continue;
        }
        std::ifstream in(it->path(), std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!content.empty()) {
            bytes += content.size();
            files.push_back(std::move(content));
        }
    }
    if (bytes == 0) {
        std::fprintf(stderr, "%s: no bytes under %s\n", argv[0], argv[1]);
        return 1;
    }
    std::printf("%zu files, %.1f MB, least of %d rounds, processor ns per byte\n", files.size(),
                static_cast<double>(bytes) / 1e6, rounds);

    const double copy = Cost(
        files, bytes, rounds, [](const std::string&) {},
        [](const char* data, std::size_t) {
            __asm__ volatile("" : : "r"(data) : "memory");
        });
    std::printf("  copy alone      %6.3f\n", copy);

    // Each loop over a set as large as the recorder starts a file's at; a byte it stops at
    // (outside ASCII) is stepped over.
    std::vector<std::uint8_t> marks;
    std::uint32_t mask = 0;
    std::uint64_t key = 0;
    for (const engine::TTrigramLoop& loop : engine::AsciiTrigramLoops()) {
        const double cost = Cost(
            files, bytes, rounds,
            [&](const std::string& file) {
                const int log2Bits = std::clamp(
                    static_cast<int>(std::bit_width(std::max<std::size_t>(8, file.size() / 8))) + 2,
                    6, 20);
                marks.assign(std::size_t{1} << log2Bits, 0);
                mask = (std::uint32_t{1} << log2Bits) - 1;
                key = 0;
            },
            [&](const char* data, std::size_t size) {
                const auto* bytes = reinterpret_cast<const unsigned char*>(data);
                for (std::size_t at = 0; at < size; ++at) {
                    at += loop.Add(bytes + at, size - at, key, marks.data(), mask);
                }
            });
        std::printf("  loop %-10s %6.3f\n", loop.Name.c_str(), cost);
    }

    engine::TTrigramRecorder recorder;
    std::int64_t total = 0;
    const double cost = Cost(
        files, bytes, rounds,
        [&](const std::string& file) {
            if (total > 0) {
                recorder.Finish(total);
            }
            struct stat info {};
            info.st_size = static_cast<off_t>(file.size());
            info.st_ctim.tv_sec = 1000; // long past, to the nanosecond: the record is trusted
            info.st_ctim.tv_nsec = 1;
            recorder.Arm();
            recorder.Begin(info);
            total = static_cast<std::int64_t>(file.size());
        },
        [&](const char* data, std::size_t size) {
            if (!recorder.Ended()) {
                recorder.Feed(data, size);
            }
        });
    std::printf("  recorder        %6.3f\n", cost);
    return 0;
}
