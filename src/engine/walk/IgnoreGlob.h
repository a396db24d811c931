// The lines of one ignore file, read as git reads a .gitignore: the patterns that leave a file
// or folder out, or, after "!", take it back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// What the last line that matches a path says of it.
enum class TIgnoreVerdict { None, Ignore, Keep };

// Whether text matches pattern as git's wildmatch with WM_PATHNAME matches it: "*", "?" and
// "[...]" never match "/", "**" between slashes (or at either end) matches any number of folders,
// "\" quotes the next character.
bool GlobMatches(std::string_view pattern, std::string_view text);

class TIgnoreList {
public:
    TIgnoreList() = default;
    // The lines of an ignore file.
    explicit TIgnoreList(std::string_view text);
    // A pattern as given on git's command line: as a line of a file, but never a comment, and
    // with its trailing spaces.
    void Add(std::string_view pattern);

    bool Empty() const { return fRules.empty(); }
    // path: the file's or folder's path from the folder the list belongs to, without a
    // leading or trailing "/".
    TIgnoreVerdict Decide(std::string_view path, bool isFolder) const;

private:
    // A line of a file: "#" starts a comment, unquoted trailing spaces are dropped.
    void AddLine(std::string_view line);

    // Most lines of real ignore files are a plain name or "*" and an ending ("*.o"): those are
    // compared outright, as the glob would decide them.
    enum class TKind { Glob, Literal, Ending };
    struct TRule {
        std::string Glob;
        TKind Kind = TKind::Glob;
        bool Negated = false;
        bool FolderOnly = false; // a trailing "/"
        bool AnyLevel = false;   // no "/" elsewhere: matched against the name alone
    };
    std::vector<TRule> fRules;
};

} // namespace engine
