// Documents and archives written by Python's own writers (tests/documents/make_documents.py),
// read through the extractor process: each gives the generator's lines or its reason. Helpers
// that crash, hang or talk nonsense cost their one file, and a stop ends every process.
#include "engine/text/documents/Extraction.h"
#include "engine/text/documents/Sniff.h"
#include "platform/Fd.h"
#include "platform/Unicode.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using engine::documents::EPartKind;
using engine::documents::ExtractDocument;
using engine::documents::TExtractOptions;
using engine::documents::TExtractResult;
using testing_support::TTempDir;
using EOutcome = TExtractResult::EOutcome;

// One line of extracted text with the part it was found in. The defaulted comparison lets whole
// vectors of lines be compared, so order, labels and text must all agree.
struct TLine {
    std::string Kind; // the part's kind letter, empty before any part
    std::string Label;
    std::string Text;
    bool operator==(const TLine&) const = default;
};

// GoogleTest prints a failed comparison through this operator: kind "p", label "2" and text "abc"
// show as [p|2|abc].
std::ostream& operator<<(std::ostream& out, const TLine& line) {
    return out << "[" << line.Kind << "|" << line.Label << "|" << line.Text << "]";
}

struct TRow {
    std::string Name;
    // Empty when the document is expected to be read; otherwise the exact reason the extraction
    // must fail with.
    std::string Reason;
    std::chrono::milliseconds Limit{0};
    std::vector<TLine> Lines;
};

// Turns two digits into one byte: "6162" gives "ab". The hex form keeps tabs and line breaks in
// names and texts from splitting a manifest record. A last digit without a partner is dropped, and
// a pair such as "zz" makes std::stoi throw.
std::string Unhex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// The documents, made once per test program.
struct TDocuments {
    TTempDir Dir{"quindle-documents"};
    std::vector<TRow> Rows;

    TDocuments() {
        const std::string command =
            std::string("/usr/bin/python3 ") + QUINDLE_MAKE_DOCUMENTS + " " + Dir.Root();
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("make_documents.py failed");
        }
        std::ifstream manifest(Dir.Path("manifest.tsv"));
        std::string line;
        while (std::getline(manifest, line)) {
            // A record is a type and up to three tab-separated fields. "file" carries name, reason
            // and time limit; "line" carries kind, label and text and belongs to the latest
            // "file", so it must never come before the first one. Other types are skipped.
            std::istringstream fields(line);
            std::string type, a, b, c;
            std::getline(fields, type, '\t');
            std::getline(fields, a, '\t');
            std::getline(fields, b, '\t');
            std::getline(fields, c, '\t');
            if (type == "file") {
                // Name and reason are hex, but the limit is a plain decimal number of
                // milliseconds.
                Rows.push_back(
                    TRow{Unhex(a), Unhex(b), std::chrono::milliseconds(std::stoi(c)), {}});
            } else if (type == "line") {
                Rows.back().Lines.push_back(TLine{Unhex(a), Unhex(b), Unhex(c)});
            }
        }
    }
};

const TDocuments& Documents() {
    // Built on the first call. If the constructor throws, the static stays uninitialised and the
    // next test that asks runs the generator again.
    static const TDocuments documents;
    return documents;
}

// The letters must be the ones the generator writes into the manifest, since they are compared as
// text. A slide is "l" because "s" already means a sheet.
std::string KindLetter(EPartKind kind) {
    switch (kind) {
    case EPartKind::Page:
        return "p";
    case EPartKind::Sheet:
        return "s";
    case EPartKind::Slide:
        return "l";
    case EPartKind::Member:
        return "m";
    case EPartKind::Section:
        return "d";
    }
    return "?";
}

struct TExtracted {
    TExtractResult Result;
    std::vector<TLine> Lines;
};

// Collects what ExtractDocument reports through its callbacks. The part callback only remembers
// kind and label, and each later line is stored with them until the next part begins. With a null
// stop the stop callback always answers false.
TExtracted Extract(const std::string& path, const TExtractOptions& options,
                   const std::atomic<bool>* stop = nullptr) {
    const platform::TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    TExtracted out;
    std::string kind;
    std::string label;
    out.Result = ExtractDocument(
        fd.Get(), std::filesystem::path(path).filename().string(), options,
        [&](EPartKind partKind, std::string_view partLabel) {
            kind = KindLetter(partKind);
            // Assigning to the string copies the label, so it stays valid for the lines that
            // follow.
            label = partLabel;
            return true;
        },
        [&](std::u16string_view line) {
            out.Lines.push_back(TLine{kind, label, platform::unicode::Utf16ToUtf8(line)});
            return true;
        },
        [stop] { return stop != nullptr && stop->load(); });
    return out;
}

// Points at the built extractor; HelperFailure replaces the path with its scripts afterwards.
TExtractOptions Options(std::chrono::milliseconds limit) {
    TExtractOptions options;
    options.HelperPath = QUINDLE_EXTRACT_BIN;
    options.TimeLimit = limit;
    return options;
}

// A process's field from /proc/PID/stat: 3 its state, 4 its parent, 5 its group.
std::string StatField(const std::string& pid, int field) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program name in parentheses may itself hold spaces and parentheses, so counting starts
    // after the last ')'. From "7 (a b) S 4 7" the rest is "S 4 7": field 3 is "S" and field 4 is
    // "4". A process that has already gone leaves the text empty and gives an empty field.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return {};
    }
    std::istringstream rest(stat.substr(close + 2));
    std::string value;
    for (int i = 3; i <= field && rest >> value; ++i) {
    }
    return value;
}

// Processes that are children of this one, or members of group (0: none), not yet ended.
std::vector<std::string> LiveProcesses(pid_t group) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename();
        // Skips entries that are not process numbers, zombies, which have ended but are not yet
        // reaped, and processes that vanished since the folder was listed.
        if (pid.find_first_not_of("0123456789") != std::string::npos || StatField(pid, 3) == "Z" ||
            StatField(pid, 3).empty()) {
            continue;
        }
        // The parent test finds the extractor. A program the extractor started has another parent,
        // so only the group test finds it, and still does after the extractor has died.
        if (StatField(pid, 4) == std::to_string(::getpid()) ||
            (group != 0 && StatField(pid, 5) == std::to_string(group))) {
            found.push_back(pid);
        }
    }
    return found;
}

// Polls every 5 ms for up to 60 seconds. The condition is tried at least once, and false means
// that time ran out.
template <typename TCondition> bool WaitFor(TCondition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(DocumentExtraction, EachDocumentGivesTheGeneratorsLinesOrReason) {
    const TDocuments& documents = Documents();
    // Guards against a short or empty manifest, with which the loop below would pass without
    // checking much.
    ASSERT_GT(documents.Rows.size(), 20u);
    for (const TRow& row : documents.Rows) {
        SCOPED_TRACE(row.Name);
        const std::string path = documents.Dir.Path(row.Name);
        std::ifstream in(path, std::ios::binary);
        std::string head(engine::documents::kSniffBytes, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        // Cut to the bytes really read; a file shorter than kSniffBytes would otherwise be sniffed
        // with zero bytes after its end.
        head.resize(static_cast<std::size_t>(in.gcount()));
        // Holds for the documents that are expected to fail as well: they must be recognised first
        // and give their reason only in extraction.
        EXPECT_NE(engine::documents::SniffFormat(head), engine::documents::EFormat::None);

        const TExtracted got = Extract(path, Options(row.Limit));
        if (row.Reason.empty()) {
            EXPECT_EQ(got.Result.Outcome, EOutcome::Done) << got.Result.Reason;
            EXPECT_EQ(got.Lines, row.Lines);
        } else {
            EXPECT_EQ(got.Result.Outcome, EOutcome::Failed);
            EXPECT_EQ(got.Result.Reason, row.Reason);
        }
        // Checked without waiting, so the extractor must have ended by the time ExtractDocument
        // returns.
        EXPECT_EQ(LiveProcesses(0), std::vector<std::string>{});
    }
}

TEST(DocumentExtraction, MemberPathsAreNeverWrittenOrOpened) {
    const TDocuments& documents = Documents();
    TTempDir work("quindle-members");
    // The archive sits one level below the work folder, so that a member leading upwards would
    // land in a folder this test owns and can look at.
    const std::string inside = work.Path("in");
    std::filesystem::create_directory(inside);
    std::filesystem::copy_file(documents.Dir.Path("notes.zip"), inside + "/notes.zip");
    const std::string before = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", inside.c_str(), 1);
    const TExtracted got = Extract(inside + "/notes.zip", Options(std::chrono::seconds(30)));
    // The environment belongs to the whole process, so TMPDIR is put back before any check. An
    // earlier value that was empty is treated like an unset one.
    before.empty() ? ::unsetenv("TMPDIR") : ::setenv("TMPDIR", before.c_str(), 1);
    EXPECT_EQ(got.Result.Outcome, EOutcome::Done);
    // The member "../x" names work/x from the archive's folder; its scratch folder is gone too.
    EXPECT_FALSE(std::filesystem::exists(work.Path("x")));
    EXPECT_FALSE(std::filesystem::exists("/abs/path.txt"));
    std::vector<std::string> left;
    // TMPDIR pointed at this same folder during the extraction, so leftover scratch files would
    // show up in the list along with unpacked members.
    for (const auto& entry : std::filesystem::directory_iterator(inside)) {
        left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, std::vector<std::string>{"notes.zip"});
}

// Scripts in the extractor's place, each failing in its own way.
struct TFakeHelper {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* Name;
    // The shell lines that follow "#!/bin/sh". An empty script stands for a helper that does not
    // exist.
    const char* Script;
    const char* Reason;
};

class HelperFailure : public testing::TestWithParam<TFakeHelper> {};

TEST_P(HelperFailure, CostsOnlyThatFile) {
    const TDocuments& documents = Documents();
    TTempDir dir("quindle-fake-helper");
    const std::string helper = dir.Write("helper", std::string("#!/bin/sh\n") + GetParam().Script);
    ::chmod(helper.c_str(), 0755);
    // Half a second keeps the hanging scripts short: they would sleep for 600 seconds, so only the
    // time limit can end them in time.
    TExtractOptions options = Options(std::chrono::milliseconds(500));
    options.HelperPath = GetParam().Script[0] == '\0' ? dir.Path("missing") : helper;
    const TExtracted got = Extract(documents.Dir.Path("letter.docx"), options);
    EXPECT_EQ(got.Result.Outcome, EOutcome::Failed);
    EXPECT_EQ(got.Result.Reason, GetParam().Reason);
    EXPECT_TRUE(WaitFor([] { return LiveProcesses(0).empty(); }));
    // The next file is read as ever.
    const TExtracted next =
        Extract(documents.Dir.Path("notes.odt"), Options(std::chrono::seconds(30)));
    EXPECT_EQ(next.Result.Outcome, EOutcome::Done);
}

// HangAfterWriting and NoLastRecord write the same valid start, a record "T 3" followed by the
// three bytes "abc". The first then sleeps, so the time limit decides; the second exits, and a
// reply that merely stops counts as damaged. "exec" makes sleep take over the shell's process
// instead of becoming a second one.
INSTANTIATE_TEST_SUITE_P(
    Helpers, HelperFailure,
    testing::Values(
        TFakeHelper{"Crash", "kill -SEGV $$\n", "the extractor crashed"},
        TFakeHelper{"Hang", "exec sleep 600\n", "took too long"},
        TFakeHelper{"HangAfterWriting", "printf 'T 3\\nabc'\nexec sleep 600\n", "took too long"},
        TFakeHelper{"Nonsense", "echo '<html>not a reply</html>'\n",
                    "the extractor's reply was damaged"},
        TFakeHelper{"NoLastRecord", "printf 'T 3\\nabc'\n", "the extractor's reply was damaged"},
        TFakeHelper{"UnknownReason", "printf 'E 4\\nrm -r'\n", "the extractor's reply was damaged"},
        TFakeHelper{"Missing", "", "the extractor could not be started"}),
    [](const testing::TestParamInfo<TFakeHelper>& info) { return info.param.Name; });

TEST(DocumentExtraction, StopEndsTheExtractorAndWhatItStarted) {
    const TDocuments& documents = Documents();
    std::atomic<bool> stop{false};
    // Extraction blocks, so it runs on its own thread while this one watches /proc. The future is
    // declared after stop, and its destructor waits for the thread, so stop outlives its use even
    // when an assertion leaves the test early.
    auto running = std::async(std::launch::async, [&] {
        return Extract(documents.Dir.Path("slow.pdf"), Options(std::chrono::seconds(120)), &stop);
    });
    // The extractor and the pdftotext it started, both at work.
    pid_t group = 0;
    ASSERT_TRUE(WaitFor([&] {
        for (const std::string& pid : LiveProcesses(0)) {
            // The child's process number is tried as a group number. This relies on the extractor
            // leading its own group; two live processes then mean the extractor and the program it
            // started. The value is kept for the check after the stop.
            group = static_cast<pid_t>(std::stoi(pid));
            if (LiveProcesses(group).size() >= 2) {
                return true;
            }
        }
        return false;
    }));
    stop = true;
    // The wait is half of the 120 seconds the extraction is allowed, so its own time limit cannot
    // be what ends it here.
    ASSERT_EQ(running.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(running.get().Result.Outcome, EOutcome::Ended);
    EXPECT_TRUE(WaitFor([&] { return LiveProcesses(group).empty(); }))
        << "left: " << testing::PrintToString(LiveProcesses(group));
}

// Lines of a program's standard output, and its standard error in errors.
std::set<std::string> RunLines(const std::string& command, std::set<std::string>& errors) {
    TTempDir dir("quindle-run");
    const std::string errorFile = dir.Path("errors");
    // popen passes on only standard output, so standard error goes to a file that is read once the
    // program has ended. Both results are sets: the order of lines does not matter and repeats are
    // not noticed.
    FILE* pipe = ::popen((command + " 2>" + errorFile).c_str(), "r");
    std::set<std::string> lines;
    std::array<char, 4096> buffer{};
    while (pipe != nullptr && std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        std::string line(buffer.data());
        lines.insert(line.substr(0, line.find('\n')));
    }
    if (pipe != nullptr) {
        ::pclose(pipe);
    }
    std::ifstream in(errorFile);
    for (std::string line; std::getline(in, line);) {
        errors.insert(line);
    }
    return lines;
}

TEST(DocumentExtraction, SearchWithDocumentsFindsTheirTextAndTellsTheirReasons) {
    const TDocuments& documents = Documents();
    TTempDir dir("quindle-search-documents");
    std::set<std::string> hits;
    std::set<std::string> reasons;
    for (const TRow& row : documents.Rows) {
        // The slow PDF is left out: the search's own time limit is the default, a few seconds.
        if (row.Name == "slow.pdf") {
            continue;
        }
        // Copied into a fresh folder, so the search meets only the documents and not the manifest
        // beside them.
        std::filesystem::copy_file(documents.Dir.Path(row.Name), dir.Path(row.Name));
        if (!row.Reason.empty()) {
            reasons.insert("quindle-search: " + dir.Path(row.Name) + ": " + row.Reason);
        }
        // The expected hits come from the generator's lines, not from the extractor, so a document
        // counts when any of its lines holds the word.
        for (const TLine& line : row.Lines) {
            if (line.Text.find("needle") != std::string::npos) {
                hits.insert(dir.Path(row.Name));
            }
        }
    }
    // A plain file is found as without the option, as is one that only looks like an archive.
    hits.insert(dir.Write("plain.txt", "a plain needle\n"));
    // A tar header has "ustar" at offset 257. Here the 257 filler bytes put "ustaR" at exactly
    // that place, so only the last letter keeps the file from being taken for an archive.
    hits.insert(dir.Write("almost.tar", std::string(257, 'x') + "ustaR needle"));
    std::set<std::string> errors;
    const std::string search = std::string(QUINDLE_SEARCH_BIN) + " -t needle ";
    EXPECT_EQ(RunLines(search + "-z " + dir.Root(), errors), hits);
    EXPECT_EQ(errors, reasons);
    std::set<std::string> plainErrors;
    // Without -z only the two plain files are asked for, not the exact set, because a document's
    // raw bytes may contain the word too. No reasons may be printed, since no document is
    // extracted.
    const std::set<std::string> plain = RunLines(search + dir.Root(), plainErrors);
    EXPECT_TRUE(plain.contains(dir.Path("plain.txt")));
    EXPECT_TRUE(plain.contains(dir.Path("almost.tar")));
    EXPECT_TRUE(plainErrors.empty());
}

TEST(DocumentExtraction, PlainTextIsNoDocument) {
    // The third head is the 22-byte end record that makes up an empty zip: four signature bytes
    // and 18 zeros. The lengths are given explicitly because the zeros would otherwise end the
    // string.
    for (const std::string& head : {std::string("plain text\n"), std::string(),
                                    std::string("PK\x05\x06", 4) + std::string(18, '\0')}) {
        EXPECT_EQ(engine::documents::SniffFormat(head), engine::documents::EFormat::None) << head;
    }
}

} // namespace
