// "All of these words": the words read from the text, the file verdict against Python's reading of
// the same files, and the preview's lines and marks.
#include "engine/match/Pattern.h"
#include "engine/match/TextSearch.h"
#include "engine/match/WordList.h"
#include "engine/preview/Preview.h"
#include "engine/text/StreamScan.h"
#include "platform/Utf8.h"
#include "support/AllWordsCorpus.h"
#include "support/TempDir.h"
#include "support/TextReading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::TTempDir;

struct TWordsCase {
    std::u16string Text;
    std::vector<engine::TWord> Words;
};

class WordListTest : public ::testing::TestWithParam<TWordsCase> {};

TEST_P(WordListTest, ReadsWordsPhrasesAndExclusions) {
    const std::vector<engine::TWord> words = engine::ParseWords(GetParam().Text);
    ASSERT_EQ(words.size(), GetParam().Words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].Text, GetParam().Words[i].Text) << i;
        EXPECT_EQ(words[i].Excluded, GetParam().Words[i].Excluded) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WordListTest,
    ::testing::Values(TWordsCase{u"", {}}, TWordsCase{u" \t ", {}},
                      TWordsCase{u"alpha  beta\tgamma", {{u"alpha"}, {u"beta"}, {u"gamma"}}},
                      TWordsCase{u"café -日本語", {{u"café"}, {u"日本語", true}}},
                      TWordsCase{u"\"two  words\" -\"not this\" x",
                                 {{u"two  words"}, {u"not this", true}, {u"x"}}},
                      // A '-' alone, or one inside a word, is text; a doubled one excludes a '-'.
                      TWordsCase{u"- a-b --", {{u"-"}, {u"a-b"}, {u"-", true}}},
                      // An unclosed phrase runs to the end; an empty one is nothing.
                      TWordsCase{u"\"\" x \"open phrase", {{u"x"}, {u"open phrase"}}},
                      TWordsCase{u"ab\"cd\"", {{u"ab\"cd\""}}}));

// Every case of the corpus through the matcher, at the default chunk, across whose seams the
// large files put words, and the small files at a small chunk too.
TEST(AllWordsTest, FileVerdictsAreThoseOfTheDecodedText) {
    const TTempDir dir;
    const std::vector<testing_support::TAllWordsCase> cases =
        testing_support::MakeAllWordsCorpus(dir.Root());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path("files"))) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    for (const auto& c : cases) {
        std::u16string query;
        platform::unicode::DecodeUtf8(c.Query, query, true);
        const auto pattern = std::make_shared<const engine::TTextPattern>(
            query, engine::ETextMode::AllWords, c.CaseSensitive, c.WholeWords);
        for (const std::size_t chunk : {std::size_t{4096}, engine::TStreamScanner::kDefaultChunk}) {
            engine::TTextMatcher matcher(query, c.CaseSensitive, chunk, pattern);
            std::vector<std::string> matching;
            for (const std::string& name : names) {
                if (chunk != engine::TStreamScanner::kDefaultChunk && !name.starts_with("small")) {
                    continue;
                }
                if (testing_support::FileContains(matcher, dir.Path("files/" + name))) {
                    matching.push_back(name);
                }
            }
            std::vector<std::string> expected = c.Matching;
            if (chunk != engine::TStreamScanner::kDefaultChunk) {
                std::erase_if(expected,
                              [](const std::string& n) { return !n.starts_with("small"); });
            }
            EXPECT_EQ(matching, expected) << c.Query << " case " << c.CaseSensitive << " whole "
                                          << c.WholeWords << " chunk " << chunk;
        }
    }
}

// The preview shows the lines that hold any word a file must hold, and marks each such word.
TEST(AllWordsTest, PreviewShowsAndMarksTheLinesOfEveryWord) {
    const std::string bytes = "intro\n"
                              "the Needle here\n"
                              "nothing\n"
                              "a haystack and a needle\n"
                              "hay\nstack\n";
    const std::u16string query = u"needle haystack -absent";
    for (const bool whole : {false, true}) {
        const engine::TTextPattern pattern(query, engine::ETextMode::AllWords, false, whole);
        const engine::TPreview preview = engine::ScanPreview(
            testing_support::ReadingOf(bytes), query, false, 250, 7, nullptr, {}, &pattern);
        ASSERT_EQ(preview.Hits.size(), 2u) << whole;
        EXPECT_EQ(preview.Hits[0].LineNumber, 2);
        EXPECT_EQ(preview.Hits[1].LineNumber, 4);
        const std::vector<engine::TSpan> spans = pattern.Spans(preview.Hits[1].Text);
        ASSERT_EQ(spans.size(), 2u) << whole;
        const std::u16string_view line = preview.Hits[1].Text;
        EXPECT_EQ(line.substr(spans[0].Start, spans[0].End - spans[0].Start), u"haystack");
        EXPECT_EQ(line.substr(spans[1].Start, spans[1].End - spans[1].Start), u"needle");
    }
}

// With whole words, a word inside a longer one is not the word, in the verdict and the marks.
TEST(AllWordsTest, WholeWordsApplyToEachWord) {
    const TTempDir dir;
    const std::string inside = dir.Write("inside.txt", "needles\nhaystack\n");
    const std::string alone = dir.Write("alone.txt", "needle\nhaystack\n");
    const std::u16string query = u"needle haystack";
    for (const bool whole : {false, true}) {
        const auto pattern = std::make_shared<const engine::TTextPattern>(
            query, engine::ETextMode::AllWords, false, whole);
        engine::TTextMatcher matcher(query, false, engine::TStreamScanner::kDefaultChunk, pattern);
        EXPECT_EQ(testing_support::FileContains(matcher, inside), !whole);
        EXPECT_TRUE(testing_support::FileContains(matcher, alone));
        EXPECT_EQ(pattern->Spans(u"needles").size(), whole ? 0u : 1u);
    }
}

} // namespace
