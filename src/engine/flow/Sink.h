// What comes after the walk. The walk lists folders and hands each file whose name passed, and
// each folder it could not open, to one sink, in walk order; the sink decides what becomes a hit
// and hands it, in that same order, to the reporter.
#pragma once

#include "engine/match/Pattern.h"
#include "engine/report/Reporter.h"
#include "engine/text/documents/Extraction.h"
#include "engine/walk/FileFilter.h"
#include "platform/DirEnum.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class TContentIndex;

class TSink {
public:
    explicit TSink(TReporter& reporter) : fReporter(reporter) {}
    virtual ~TSink() = default;
    TSink(const TSink&) = delete;
    TSink& operator=(const TSink&) = delete;

    // The walk starts on the files of folder (its listing, open until FolderDone).
    virtual void FolderStart(const platform::TDirEnum& folder) = 0;
    // A file whose name passed, not a folder: entry is the listing at that file, path the file's
    // full path, whose name starts at nameOffset, and status what the walk took of its status.
    virtual void File(const platform::TDirEnum& entry, const std::string& path,
                      std::size_t nameOffset, const TFileStatus& status) = 0;
    // The folder's files have all been handed over.
    virtual void FolderDone() = 0;
    // Something the walk could not open or read, told in its place among the files.
    virtual void Unreadable(std::string path, std::string reason) = 0;
    // Between two entries of a listing: passes on what is ready, cheaply when nothing is.
    virtual void Poll() = 0;
    // Passes on everything still pending (or drops it after a stop): at the walk's end, and
    // when the walk needs the descriptors that files in flight hold.
    virtual void Finish() = 0;

    // Whether any further file could be reported; once not, the walk tests no name.
    bool Wanted() const { return fReporter.Wanted(); }

protected:
    TReporter& fReporter;
};

// The sink for a search: names alone when text is empty; otherwise each file's contents are
// tested for text, on the walk's own thread when readers is 1 or less (or no reader thread can
// start), else on a pool of readers threads. sizeLimit: larger files are not read.
// stopRequested: the search's stop flag. pattern: the text compiled in a mode other than
// Contains, or null. index: when set, consulted before each file is opened, and told of each
// file read whole; it must outlive the sink. documents: when set, documents and archives are
// searched in the text their extractor gives.
std::unique_ptr<TSink> MakeSink(TReporter& reporter, const std::atomic<bool>& stopRequested,
                                const std::u16string& text, bool caseSensitive,
                                std::int64_t sizeLimit, int readers,
                                const std::shared_ptr<const TTextPattern>& pattern = nullptr,
                                TContentIndex* index = nullptr,
                                const documents::TExtractOptions* documents = nullptr);

} // namespace engine
