// Everything one search is asked to do. The window and quindle-search each fill one from their
// own controls or arguments and hand it to TSearchThread, so an option is added in one place.
#pragma once

#include "CommonConsts.h"
#include "engine/index/ContentIndex.h"
#include "engine/match/Pattern.h"
#include "engine/report/Unreadable.h"
#include "engine/text/documents/Extraction.h"
#include "engine/walk/FileFilter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// What a search may do beyond the designed walk; left empty, the walk is exactly the designed
// one.
struct TSearchExtras {
    // Subfolders whose name (bytes) equals one of these are not entered. The start folder is
    // always searched: the user named it.
    std::vector<std::string> SkipFolders;
    // Patterns of files and folders left out, each a line of a .gitignore at the top of the
    // folder; and whether .ignore and .gitignore files are honoured (engine/walk/FolderRules.h).
    std::vector<std::string> ExcludePatterns;
    bool IgnoreFiles = false;
    // Called on the worker's thread for each file or folder the walk could not open or read,
    // with its path and the system's reason, in the order they were met.
    std::function<void(const TUnreadable&)> OnUnreadable;
    // How many readers test file contents at once: 1 tests each file on the worker's own
    // thread, and lists no folder ahead of the walk either, so that nothing runs beside the
    // worker; 0 or less takes DefaultReaderCount(). What is reported is the same for any count.
    int Readers = 0;
    // The name and the text in a mode other than Contains, compiled by the caller so that a bad
    // pattern is told before the search starts; null for Contains. A name pattern stands for the
    // name fragment, which is then not "*.*".
    std::shared_ptr<const TNamePattern> NamePattern;
    std::shared_ptr<const TTextPattern> TextPattern;
    // Files left out before any is read: by size, by time, or by a hidden name.
    TFileFilter Filter;
    // Whether each hit is preceded by SEARCH_RESULT_STATUS with its size and time.
    bool ReportStatus = false;
    // When set, a text search keeps an index of the folder's contents there and passes over the
    // files it proves cannot hold the text (engine/index/ContentIndex.h); what is reported is the
    // same.
    std::optional<TIndexSettings> Index;
    // When set, documents and archives (PDF, office documents, EPUB, zip, tar and compressed
    // files, told by their first bytes) are searched in the text the extractor gives, each hit
    // being the document; one that cannot be extracted is unreadable, with the reason. The
    // content index is then not used: it records a file's bytes, not a document's text.
    std::optional<documents::TExtractOptions> Documents;
};

struct TSearchRequest {
    // The folders to search, as bytes, with or without a trailing "/".
    std::vector<std::string> Folders;
    // The name fragment, or in a mode other than Contains the pattern; empty, or exactly "*.*"
    // in Contains, for every name.
    std::u16string Name;
    ENameMode NameMode = ENameMode::Contains;
    // Empty: names only, no file is read.
    std::u16string Text;
    ETextMode TextMode = ETextMode::Contains;
    bool CaseSensitive = false;
    // In AllWords mode, each word is matched as a whole word.
    bool WholeWords = false;
    // Whether subfolders are searched.
    bool InDir = true;
    // At most this many hits are reported.
    std::int32_t ResultLimit = CommonConsts::DefaultResultCountLimit;
    // Only files up to this many bytes are read for the text; a negative limit lets none be read.
    std::int32_t SizeLimit =
        CommonConsts::TextFileSizeLimitBytes(CommonConsts::DefaultTextFileSizeLimit);
    TSearchExtras Extras;
};

// Which of a request's fields holds a pattern that could not be compiled.
enum class EPatternField { Name, Text };

struct TPatternFault {
    EPatternField Field;
    EPatternError Error;
};

// Compiles the name and the text into Extras.NamePattern and Extras.TextPattern when their mode
// asks for a pattern; an empty name or text is no pattern in any mode. On a fault nothing is
// changed and the fault is returned, so that it is told before the search starts;
// otherwise an empty name becomes the fragment that lists every file.
std::optional<TPatternFault> CompilePatterns(TSearchRequest& request);

} // namespace engine
