#include "engine/Preview.h"

#include "engine/TextSearch.h"
#include "engine/Utf8.h"

#include <string>

namespace {

std::u16string Ascii(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

std::u16string Trimmed(const std::u16string& line) {
    std::size_t begin = 0;
    std::size_t end = line.size();
    while (begin < end && line[begin] <= u' ')
        ++begin;
    while (end > begin && line[end - 1] <= u' ')
        --end;
    return line.substr(begin, end - begin);
}

} // namespace

TPreview BuildPreview(const std::string& path, const std::u16string& text, bool caseSensitive,
                      int iHitLimit) {
    TPreview preview;
    if (text.empty())
        return preview;
    const std::vector<std::u16string> lines = ReadFileAsLines(path);
    int hitCount = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!LineMatches(lines[i], text, caseSensitive))
            continue;
        if (hitCount == iHitLimit) {
            preview.LimitExceeded = true;
            break;
        }
        preview.Hits.push_back({static_cast<int>(i + 1), Trimmed(lines[i])});
        ++hitCount;
    }
    return preview;
}

std::vector<std::u16string> PreviewLines(const std::string& path, const std::u16string& text,
                                         const TPreview& preview) {
    std::u16string shownPath;
    textio::DecodeUtf8(path, shownPath, false);
    if (text.empty())
        return {shownPath, u"", u""};
    std::vector<std::u16string> lines{
        shownPath, u"", PreviewSummary(static_cast<int>(preview.Hits.size()), text), u""};
    for (const TPreviewHit& hit : preview.Hits) {
        lines.push_back(PreviewHitLabel(hit.LineNumber));
        lines.push_back(hit.Text);
        lines.emplace_back();
    }
    return lines;
}

std::u16string PreviewSummary(int hitCount, const std::u16string& text) {
    return Ascii(std::to_string(hitCount)) + u" line(s) found containing: " + text;
}

std::u16string PreviewHitLabel(int lineNumber) {
    return u"Line " + Ascii(std::to_string(lineNumber)) + u":";
}

std::u16string PreviewLimitWarning(int hitLimit) {
    const std::u16string limit = Ascii(std::to_string(hitLimit));
    return u"The results returned more than " + limit + u" text hits. Only the first " + limit +
           u" will be displayed.";
}
