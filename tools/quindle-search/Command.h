// What quindle-search was asked to do: one search request for the engine, or one preview, and
// the tool's own choices about how to show what it finds.
#pragma once

#include "engine/index/ContentIndex.h"
#include "engine/report/SearchRequest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace cli {

inline constexpr const char* kProgram = "quindle-search";

struct TCommand {
    // What the engine searches for; its name, text and folders are filled once every argument
    // has been read, and its patterns are compiled.
    engine::TSearchRequest Request;
    // Whether a FOLDER was named: without one, the current folder is searched and paths are
    // printed relative to it.
    bool FolderGiven = false;
    // The name and text as typed (UTF-8), to be quoted in messages.
    std::string Name = "*.*";
    std::optional<std::string> Text;
    std::optional<std::string> PreviewFile;
    std::int32_t HitLimit = CommonConsts::DefaultTextHitLimit;
    // Lines of context in a preview: -A and -B win over -C for their side, as in grep.
    std::int32_t Context = 0;
    std::optional<std::int32_t> Before;
    std::optional<std::int32_t> After;
    char Terminator = '\n';
    bool Stats = false;
    bool Index = false;
    bool Documents = false;
    std::int64_t IndexBudget = engine::kDefaultIndexBudget;
    std::optional<std::int32_t> StopAfter;
    bool Messages = true;
    bool Help = false;
    bool Version = false;
};

// The command, or the exit status when the command line holds no command to run (a usage error
// or a pattern that cannot be compiled, told on standard error).
std::variant<TCommand, int> ParseArguments(int argc, char** argv);

// Text from the command line, decoded leniently as the engine decodes file names.
std::u16string FromUtf8(std::string_view bytes);

} // namespace cli
