// Names and defaults shared between the search engine, the settings store and the window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace CommonConsts {

// Registered message names; sender and receiver each register them on their own.
inline constexpr const char* SEARCH_COMPLETED = "SEARCH_COMPLETED";
inline constexpr const char* SEARCH_ERROR = "SEARCH_ERROR";
inline constexpr const char* SEARCH_RESULT = "SEARCH_RESULT";
// Sent only when asked for, just before a SEARCH_RESULT: that hit's size and time.
inline constexpr const char* SEARCH_RESULT_STATUS = "SEARCH_RESULT_STATUS";

// The one key under HKEY_CURRENT_USER that holds every persisted value.
inline constexpr const char* SettingsKey = "Software\\Tarnwick Technologies\\Quindle";

inline constexpr const char* WindowStateValue = "Window State";
inline constexpr const char* WindowHeightValue = "Window Height";
inline constexpr const char* WindowWidthValue = "Window Width";
inline constexpr const char* TargetDirectoryValue = "Target Directory";
inline constexpr const char* TextFileSizeLimitValue = "Text File Size Limit";
inline constexpr const char* TextHitLimitValue = "Text Hit Limit";
inline constexpr const char* ResultCountLimitValue = "Result Count Limit";
// Folder names the search does not enter, separated by ";". Written only once the user sets it,
// so a file without it reads exactly as before.
inline constexpr const char* SkipFoldersValue = "Skip Folders";
// The same holds for everything below: each is stored only once the user has chosen it.
// Whether the results list shows a column beyond the designed two (1 shown, 0 hidden).
inline constexpr const char* SizeColumnValue = "Size Column";
inline constexpr const char* ModifiedColumnValue = "Modified Column";
// The last distinct entries of the search fields, the latest first (lists of texts), stored
// from the first search on.
inline constexpr const char* RecentFileNamesValue = "Recent File Names";
inline constexpr const char* RecentTextsValue = "Recent Texts";
inline constexpr const char* RecentFoldersValue = "Recent Folders";
inline constexpr int RecentEntryCount = 20;
// A recent list keeps no entry longer than the longest path, and at most this many characters in
// all, the oldest entries going first: the three lists stay a small part of what a settings file
// may hold, whatever is typed into the fields.
inline constexpr int RecentEntryMostLength = 4096;
inline constexpr int RecentEntriesMostTotal = 32768;
// The filters on the Options page: the choice of the "Modified" list (0 any time), the two dates
// of its range (yyyy-mm-dd), the size bounds ("10 MB"; empty for none) and whether hidden files
// and folders are searched (1, as designed, or 0).
inline constexpr const char* ModifiedFilterValue = "Modified Filter";
inline constexpr const char* ModifiedFromValue = "Modified From";
inline constexpr const char* ModifiedToValue = "Modified To";
inline constexpr const char* MinimumSizeValue = "Minimum Size";
inline constexpr const char* MaximumSizeValue = "Maximum Size";
inline constexpr const char* IncludeHiddenValue = "Include Hidden";
// The preview's lines of context around each hit (0 to 20; 0 is the designed pane) and the
// command that opens a file at a line, with %f and %l (empty: the designed Open). Both are
// written only once the user sets them.
inline constexpr const char* ContextLinesValue = "Lines of Context";
inline constexpr const char* EditorCommandValue = "Editor Command";
inline constexpr std::int32_t MaxContextLines = 20;
// How the name field and the text field are matched ("wildcards", "regular expression", "whole
// word"); written only once the user picks a mode, so a file without them reads as before.
inline constexpr const char* NameModeValue = "Name Mode";
inline constexpr const char* TextModeValue = "Text Mode";
// The mode each recent name or text was searched with, where it was not Contains:
// "<mode>\t<entry>".
inline constexpr const char* RecentFileNameModesValue = "Recent File Name Modes";
inline constexpr const char* RecentTextModesValue = "Recent Text Modes";
// Whether the window is drawn with the desktop's style, palette and font (1) or the designed
// look (0, as designed); stored only once the user has chosen it.
inline constexpr const char* DesktopStyleValue = "Desktop Style";
// Whether a pause in typing starts the search (1) or only the Search button does (0, as
// designed); stored only once the user has chosen it.
inline constexpr const char* SearchAsYouTypeValue = "Search As You Type";
// Whether searches keep and use an index of the folders' contents (1) or not (0, as designed),
// and the room all indexes may take together, in MiB; each stored only once the user changes it.
inline constexpr const char* ContentIndexValue = "Content Index";
inline constexpr const char* IndexBudgetValue = "Index Budget";
inline constexpr std::int32_t DefaultIndexBudgetMiB = 256;
inline constexpr std::int32_t MinIndexBudgetMiB = 1;
inline constexpr std::int32_t MaxIndexBudgetMiB = 1048576;

inline constexpr std::int32_t DefaultWindowState = -1;
inline constexpr std::int32_t DefaultTextFileSizeLimit = 3;
inline constexpr std::int32_t DefaultTextHitLimit = 250;
inline constexpr std::int32_t DefaultResultCountLimit = 4096;

// The text-size limits offered on the Options page, in MiB, by the index stored in the settings.
inline constexpr std::array<std::int32_t, 6> TextFileSizeLimitsMiB{1, 10, 20, 30, 40, 50};

// The byte limit for a stored size index, 0 for an index outside the table.
constexpr std::int32_t TextFileSizeLimitBytes(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(TextFileSizeLimitsMiB.size())) {
        return 0;
    }
    return TextFileSizeLimitsMiB[static_cast<std::size_t>(index)] * 1048576;
}

// "*.*" is the fragment that lets every name through the name filter.
inline constexpr const char16_t* AllFilesFragment = u"*.*";

} // namespace CommonConsts
