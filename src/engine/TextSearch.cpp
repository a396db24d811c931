/*
 * Tells whether a line of a file holds a text, in two ways. FileContainsText loads the file,
 * decodes it, splits it into lines and tests those, and throws when the file is not a regular one.
 * TTextMatcher prepares the text once and lets its scanner pull each file through a read callback,
 * which also applies the size limit and the stop check; there a file that is not regular just
 * gives false. The scanner's buffers and position are shared by all calls on a matcher, so these
 * must not overlap.
 */
#include "engine/TextSearch.h"

#include "engine/FileReader.h"
#include "engine/StreamScan.h"
#include "engine/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

namespace {

// From the last line to the first, as the walk has always tested them.
bool AnyLineMatches(const std::vector<std::u16string>& lines, const std::u16string& text,
                    bool caseSensitive) {
    return std::any_of(lines.rbegin(), lines.rend(), [&](const std::u16string& line) {
        return LineMatches(line, text, caseSensitive);
    });
}

} // namespace

std::u16string DecodeText(std::string_view bytes) {
    // substr cuts the count to what is there, so input shorter than the mark compares unequal.
    auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (startsWith("\xEF\xBB\xBF")) {
        std::u16string text;
        // A strict failure leaves the units decoded so far in text; they are dropped so that no
        // part of an invalid file can match.
        if (!textio::DecodeUtf8(bytes.substr(3), text, true))
            text.clear();
        return text;
    }
    const bool little = startsWith("\xFF\xFE");
    if (little || startsWith("\xFE\xFF")) {
        std::u16string text;
        // A matched mark means at least two bytes, so the subtraction cannot wrap.
        text.reserve((bytes.size() - 2) / 2);
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto b0 = static_cast<unsigned char>(bytes[i]);
            const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
            text.push_back(static_cast<char16_t>(little ? b0 | b1 << 8 : b0 << 8 | b1));
        }
        return text;
    }
    std::u16string text;
    textio::DecodeUtf8(bytes, text, false);
    return text;
}

std::vector<std::u16string> SplitLines(std::u16string_view text) {
    // Without a zero, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find(u'\0'));
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    // "a\r\n\nb" gives "a", "" and "b", while "a\n" gives only "a": a break at the very end starts
    // no further line.
    while (start < text.size()) {
        const std::size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == u'\r' && start < text.size() && text[start] == u'\n')
            ++start;
    }
    return lines;
}

std::vector<std::u16string> ReadFileAsLines(const std::string& path) {
    textio::TFileHandle file = textio::OpenRegularFile(AT_FDCWD, path.c_str(), path);
    if (!file.Regular)
        throw textio::FileError(path, textio::NotReadReason(file));
    // Running out of memory on a huge file is that file's failure, like a read error.
    try {
        std::string bytes;
        textio::ReadAll(file.Fd, path, file.Size, bytes);
        // The lines are copies, so they outlive the decoded temporary they are cut from.
        return SplitLines(DecodeText(bytes));
    } catch (const std::bad_alloc&) {
        throw textio::FileError(path, std::strerror(ENOMEM));
    }
}

std::u16string UpperCaseAscii(std::u16string_view text) {
    std::u16string upper(text);
    for (char16_t& c : upper) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 0x20);
    }
    return upper;
}

bool LineMatches(std::u16string_view line, std::u16string_view text, bool caseSensitive) {
    // An empty text matches no line, so callers that want it to match everything must decide that
    // beforehand.
    if (text.empty() || line.empty())
        return false;
    if (caseSensitive)
        return line.find(text) != std::u16string_view::npos;
    return UpperCaseAscii(line).find(UpperCaseAscii(text)) != std::u16string::npos;
}

bool FileContainsText(const std::string& path, const std::u16string& text, bool caseSensitive) {
    // Decided before the file is opened, so even a path that cannot be read gives true.
    if (text.empty())
        return true;
    return AnyLineMatches(ReadFileAsLines(path), text, caseSensitive);
}

struct TTextMatcher::TState {
    textio::TPreparedText Prepared;
    textio::TStreamScanner Scanner;
    std::function<bool()> StopRequested;
};

TTextMatcher::TTextMatcher(const std::u16string& text, bool caseSensitive, std::size_t chunkSize)
    : fState(std::make_unique<TState>(
          TState{{text, caseSensitive}, textio::TStreamScanner(chunkSize), {}})) {}

TTextMatcher::~TTextMatcher() = default;

bool TTextMatcher::FileContainsAt(int dirFd, const char* name, std::int64_t sizeLimit) {
    // Comes before the stop check and the opening, so an empty text matches whatever the file or
    // limit.
    if (fState->Prepared.Kind() == textio::TPreparedText::EKind::Always)
        return true;
    const std::function<bool()>& stopRequested = fState->StopRequested;
    if (stopRequested && stopRequested())
        return false;
    const std::string_view label = name;
    textio::TFileHandle file = textio::OpenRegularFile(dirFd, name, label);
    if (!file.Regular || file.Size > sizeLimit)
        return false;
    const int fd = file.Fd;
    // The scan stops at the size fstat gave; a file that gave 0 but yields bytes (filled since,
    // or made up as it is read by a file system not known as a kernel one) is read no further
    // than the limit it was let through by.
    std::int64_t left = file.Size > 0 ? INT64_MAX : sizeLimit;
    bool stopped = false;
    // The scanner keeps only a pointer to this callback, which is enough because each Contains
    // call sets it anew before reading.
    const textio::TReadFn read = [&](char* buffer, std::size_t size) -> std::size_t {
        // An end of file, as far as the scan knows; its answer is then set aside.
        if (stopRequested && stopRequested()) {
            stopped = true;
            return 0;
        }
        // With a limit of 10 and chunks of 4, the requests are 4, 4, 2 and then 0 bytes. left
        // cannot be negative, as a size above the limit was turned away earlier.
        const std::size_t got = textio::ReadSome(
            fd, label, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(size, left)));
        left -= static_cast<std::int64_t>(got);
        return got;
    };
    const bool found = fState->Scanner.Contains(fState->Prepared, read, file.Size);
    // After a UTF-8 mark a match counts only if the file is valid to its end, and a stop can make
    // a cut file look complete; hence found alone is not enough.
    return found && !stopped;
}

bool TTextMatcher::FileContains(const std::string& path) {
    return FileContainsAt(AT_FDCWD, path.c_str(), INT64_MAX);
}

// An empty function turns the check off. A running scan refers to the stored one, so it must not
// be replaced meanwhile.
void TTextMatcher::SetStopCheck(std::function<bool()> stopRequested) {
    fState->StopRequested = std::move(stopRequested);
}
