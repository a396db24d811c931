// The byte finder against a plain search, at every length and alignment that its wide and narrow
// steps and its scalar tail meet, with the pattern's bytes, their other case and near misses
// crowding the text.
#include "engine/match/ByteSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::size_t PlainFind(const std::string& haystack, const std::string& pattern, bool fold) {
    const auto same = [fold](char a, char b) {
        const auto letter = [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
        return fold && letter(a) && letter(b) ? (a | 0x20) == (b | 0x20) : a == b;
    };
    for (std::size_t p = 0; p + pattern.size() <= haystack.size(); ++p) {
        if (std::equal(pattern.begin(), pattern.end(), haystack.data() + p, same)) {
            return p;
        }
    }
    return engine::TByteFinder::npos;
}

TEST(ByteFinder, AgreesWithAPlainSearch) {
    // Letters in both cases, a byte that differs from a letter only in bit 0x20 ('@' and '`'),
    // bytes above 0x7F and NUL.
    const std::string alphabet("aAbZz@`\x80\xC3\xE0\0 ", 12);
    std::mt19937 random(20261215);
    const auto pick = [&] { return alphabet[random() % alphabet.size()]; };
    int failures = 0;
    for (int round = 0; round < 20000 && failures < 5; ++round) {
        std::string pattern(1 + random() % 9, ' ');
        for (char& c : pattern) {
            c = pick();
        }
        // Up to three wide steps and a tail, placed at any offset from a 64-byte boundary.
        std::string text(random() % 3 + random() % 230, ' ');
        for (char& c : text) {
            c = pick();
        }
        const std::size_t offset = random() % 64;
        alignas(64) unsigned char buffer[64 + 256];
        std::copy(text.begin(), text.end(), buffer + offset);
        for (const bool fold : {false, true}) {
            const engine::TByteFinder finder(pattern, fold);
            const std::size_t found = finder.Find(buffer + offset, text.size());
            if (found != PlainFind(text, pattern, fold)) {
                ++failures;
                ADD_FAILURE() << "pattern of " << pattern.size() << " bytes, text of "
                              << text.size() << " at offset " << offset << ", fold " << fold
                              << ": found " << found;
            }
        }
    }
}

} // namespace
