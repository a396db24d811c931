// Files previewed with lines of context, and what the preview shows of each, for the tests of
// the preview builder and of quindle-search --preview alike.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct TContextCase {
    const char* Name;
    std::string Bytes;
    int Before;
    int After;
    int HitLimit;
    int Count;                      // the summary's count
    std::vector<std::string> Shown; // UTF-8, after the path, the summary and their empty lines
    bool LimitExceeded = false;
};

// Hits on lines 2, 7 and 8 of ten, for the text "hit".
inline const std::string kTenLines =
    "one\ntwo hit\nthree\nfour\nfive\nsix\nseven hit\neight hit\nnine\nten\n";

inline std::string Utf16Le(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

inline const std::vector<TContextCase> kContextCases{
    {"NoContextIsTheDesignedLayout",
     kTenLines,
     0,
     0,
     250,
     3,
     {"Line 2:", "two hit", "", "Line 7:", "seven hit", "", "Line 8:", "eight hit", ""}},
    {"RunsApartAndAdjacentHits",
     kTenLines,
     1,
     1,
     250,
     3,
     {"1-one", "2:two hit", "3-three", "--", "6-six", "7:seven hit", "8:eight hit", "9-nine"}},
    {"OverlappingRunsMerge",
     kTenLines,
     2,
     2,
     250,
     3,
     {"1-one", "2:two hit", "3-three", "4-four", "5-five", "6-six", "7:seven hit", "8:eight hit",
      "9-nine", "10-ten"}},
    {"AfterOnly",
     kTenLines,
     0,
     1,
     250,
     3,
     {"2:two hit", "3-three", "--", "7:seven hit", "8:eight hit", "9-nine"}},
    {"BeforeOnly",
     kTenLines,
     1,
     0,
     250,
     3,
     {"1-one", "2:two hit", "--", "6-six", "7:seven hit", "8:eight hit"}},
    {"HitOnTheFirstAndLastLines",
     "hit a\nb\nc\nd hit",
     1,
     1,
     250,
     2,
     {"1:hit a", "2-b", "3-c", "4:d hit"}},
    {"MoreHitsThanTheLimit",
     kTenLines,
     1,
     1,
     2,
     2,
     {"1-one", "2:two hit", "3-three", "--", "6-six", "7:seven hit"},
     true},
    {"CrLf",
     "one\r\ntwo hit\r\nthree\r\nfour\r\n",
     1,
     1,
     250,
     1,
     {"1-one", "2:two hit", "3-three"}},
    {"Utf16",
     Utf16Le("one\ntwo hit\nthree\nfour\n"),
     1,
     1,
     250,
     1,
     {"1-one", "2:two hit", "3-three"}},
    {"IndentationKeptTrailingBlanksNot",
     "  def f():\n\treturn hit  \n\n",
     1,
     1,
     250,
     1,
     {"1-  def f():", "2:\treturn hit", "3-"}},
};

} // namespace testing_support
