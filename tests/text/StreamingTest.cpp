// The readers that work chunk by chunk (the decoder, the line reader, the preview builder) must
// give exactly what reading the whole file at once gives, wherever the chunks and the reads end.
#include "Generator.h"
#include "Reference.h"
#include "engine/match/TextSearch.h"
#include "engine/preview/Preview.h"
#include "engine/text/LineReader.h"
#include "engine/text/TextDecoder.h"
#include "support/TempDir.h"
#include "support/TextReading.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing_support::Hex;
using testing_support::TCase;
using testing_support::TGenerator;
using testing_support::TTempDir;

// Reads bytes in pieces of 1 to 9 bytes, as a pipe or a network file system may deliver them,
// and counts the reads.
class TPieceReader {
public:
    TPieceReader(std::string_view bytes, unsigned seed) : fBytes(bytes), fRandom(seed) {}

    std::size_t operator()(char* buffer, std::size_t size) {
        ++Reads;
        const std::size_t most = std::min(size, fBytes.size() - fAt);
        const std::size_t got = std::min<std::size_t>(most, 1 + fRandom() % 9);
        std::memcpy(buffer, fBytes.data() + fAt, got);
        fAt += got;
        return got;
    }

    int Reads = 0;

private:
    std::string_view fBytes;
    std::size_t fAt = 0;
    std::mt19937 fRandom;
};

std::vector<std::pair<int, std::u16string>> Hits(const engine::TPreview& preview) {
    std::vector<std::pair<int, std::u16string>> hits;
    for (const engine::TPreviewHit& hit : preview.Hits) {
        hits.emplace_back(hit.LineNumber, hit.Text);
    }
    return hits;
}

TEST(Streaming, DecoderInPiecesGivesTheWholeText) {
    TGenerator generator(3);
    std::mt19937 random(5);
    for (int round = 0; round < 3000; ++round) {
        const TCase c = generator.Next();
        const std::string_view bytes = c.Bytes;
        const engine::TMark mark = engine::DetectMark(bytes.substr(0, 3));
        engine::TTextDecoder decoder(mark.Encoding);
        std::u16string text;
        bool valid = true;
        for (std::size_t at = mark.Length; at < bytes.size() && valid;) {
            const std::size_t piece = std::min<std::size_t>(1 + random() % 5, bytes.size() - at);
            valid = decoder.Decode(bytes.substr(at, piece), text);
            at += piece;
        }
        valid = valid && decoder.Finish(text);
        ASSERT_EQ(valid ? text : u"", reference::Decode(bytes)) << Hex(bytes);
        EXPECT_EQ(testing_support::DecodeText(bytes), reference::Decode(bytes)) << Hex(bytes);
    }
}

TEST(Streaming, LinesInChunksAreTheWholeFilesLines) {
    TGenerator generator(17);
    for (int round = 0; round < 3000; ++round) {
        const TCase c = generator.Next();
        const std::vector<std::u16string> expected = reference::Lines(c.Bytes);
        EXPECT_EQ(testing_support::SplitLines(reference::Decode(c.Bytes)), expected)
            << Hex(c.Bytes);
        for (std::size_t chunk : {4, 7, 64}) {
            TPieceReader reader(c.Bytes, round);
            std::vector<std::u16string> lines;
            const bool valid = engine::ReadLines(
                std::ref(reader), chunk,
                [&](std::u16string_view line) {
                    lines.emplace_back(line);
                    return true;
                },
                nullptr);
            if (!valid) {
                lines.clear();
            }
            ASSERT_EQ(lines, expected) << Hex(c.Bytes) << " chunk " << chunk;
        }
    }
}

// Hit limits on each side of the number of hits, chunks that cut lines and matches anywhere.
TEST(Streaming, PreviewInChunksIsThePreviewOfTheWholeFile) {
    TGenerator generator(29);
    int failures = 0;
    for (int round = 0; round < 3000 && failures < 5; ++round) {
        const TCase c = generator.Next();
        for (bool caseSensitive : {true, false}) {
            for (int limit : {-1, 0, 1, 2, 250}) {
                const engine::TPreview expected =
                    reference::Preview(c.Bytes, c.Text, caseSensitive, limit);
                for (std::size_t chunk : {4, 5, 33}) {
                    TPieceReader reader(c.Bytes, round + chunk);
                    const engine::TPreview preview = engine::ScanPreview(
                        std::ref(reader), c.Text, caseSensitive, limit, chunk, nullptr);
                    if (Hits(preview) != Hits(expected) ||
                        preview.LimitExceeded != expected.LimitExceeded) {
                        ++failures;
                        ADD_FAILURE() << "bytes: " << Hex(c.Bytes) << "\ntext: " << Hex(c.Text)
                                      << "\ncase-sensitive " << caseSensitive << " limit " << limit
                                      << " chunk " << chunk;
                    }
                }
            }
        }
    }
}

// A file of many lines in each encoding, with hits on both sides of the default chunk's seams
// and more hits than the default limit, previewed from disk.
TEST(Streaming, PreviewOfALargeFileIsThePreviewOfTheWholeFile) {
    std::string utf8;
    std::mt19937 random(41);
    for (int line = 0; utf8.size() < 3 * engine::kPreviewChunk; ++line) {
        utf8 += std::string(random() % 120, " x\t"[random() % 3]);
        if (random() % 97 == 0) {
            utf8 += "Needle \xC3\xA9\xFF";
        }
        utf8 += std::string(random() % 40, 'y');
        utf8 += random() % 5 == 0 ? "\r\n" : "\n";
    }
    std::string utf16 = "\xFF\xFE";
    for (char16_t unit : reference::Decode(utf8)) {
        utf16 += std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    }
    TTempDir dir;
    for (const std::string& bytes : {utf8, "\xEF\xBB\xBF" + utf8, utf16}) {
        const std::string path = dir.Write("f", bytes);
        for (const std::u16string& text : {std::u16string(u"nEEDLE"), std::u16string(u"\uFFFD")}) {
            for (int limit : {250, 100000}) {
                const engine::TPreview expected = reference::Preview(bytes, text, false, limit);
                const engine::TPreview preview = engine::BuildPreview(path, text, false, limit);
                EXPECT_EQ(Hits(preview), Hits(expected)) << Hex(text) << limit;
                EXPECT_EQ(preview.LimitExceeded, expected.LimitExceeded);
            }
        }
    }
}

// The preview reads no further than the hit after the limit; after a UTF-8 mark it reads to
// the end, where a fault empties everything.
TEST(Streaming, PreviewStopsOnceItKnowsWhatItShows) {
    const std::string lines = "x\nx\nx\n" + std::string(1000, 'y') + "\xFF";
    for (const auto& [bytes, hits, exceeded, whole] :
         {std::tuple{lines, 2, true, false}, {"\xEF\xBB\xBF" + lines, 0, false, true}}) {
        TPieceReader reader(bytes, 1);
        const engine::TPreview preview =
            engine::ScanPreview(std::ref(reader), u"x", true, 2, 16, nullptr);
        EXPECT_EQ(static_cast<int>(preview.Hits.size()), hits);
        EXPECT_EQ(preview.LimitExceeded, exceeded);
        EXPECT_EQ(reader.Reads > 100, whole) << reader.Reads;
    }
}

// A cancel is seen at the next chunk: nothing more is read.
TEST(Streaming, CancelEndsThePreviewAtTheNextChunk) {
    std::atomic<bool> cancel{false};
    int reads = 0;
    const engine::TReadFn read = [&](char* buffer, std::size_t size) {
        if (++reads == 3) {
            cancel = true;
        }
        std::memset(buffer, 'y', size);
        return size;
    };
    engine::ScanPreview(read, u"x", true, 250, 64, &cancel);
    EXPECT_EQ(reads, 3);
}

// A consumer may take long over each line (a slow pattern): a cancel raised during one line ends
// the reading before the next, though the chunk holds many more, also after a UTF-8 mark.
TEST(Streaming, CancelEndsTheReadingAtTheNextLine) {
    std::string lines;
    for (int i = 0; i < 100; ++i) {
        lines += "line\n";
    }
    for (const std::string& bytes : {lines, "\xEF\xBB\xBF" + lines}) {
        std::atomic<bool> cancel{false};
        int seen = 0;
        engine::ReadLines(
            testing_support::ReadingOf(bytes), std::size_t{64} * 1024,
            [&](std::u16string_view) {
                cancel = ++seen == 3;
                return true;
            },
            &cancel);
        EXPECT_EQ(seen, 3) << bytes.size();
    }
}

// A sparse file far larger than memory: its text ends at the first zero byte, so both readers
// answer after the first chunk instead of holding the file.
TEST(Streaming, HugeFileIsReadOnlyAsFarAsTheTextGoes) {
    TTempDir dir;
    const std::string path = dir.Write("huge", "x\n");
    if (::truncate(path.c_str(), std::int64_t{8} << 40) != 0) {
        GTEST_SKIP() << "no sparse file of 8 TiB here";
    }
    const engine::TPreview preview = engine::BuildPreview(path, u"\uFFFD", true, 250);
    EXPECT_TRUE(preview.Hits.empty());
    EXPECT_FALSE(testing_support::FileContainsText(path, u"\uFFFD", true));
    EXPECT_TRUE(testing_support::FileContainsText(path, u"x", true));
    EXPECT_EQ(Hits(engine::BuildPreview(path, u"x", true, 250)),
              (std::vector<std::pair<int, std::u16string>>{{1, u"x"}}));
}

} // namespace
