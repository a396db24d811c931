/*
 * Builds the preview of one file, prints its lines through TOutput and turns the result into an
 * exit status. A file error ends the command before any line is printed. The limit notice follows
 * only after the lines have been flushed.
 */
#include "PreviewCommand.h"

#include "Messages.h"
#include "Output.h"

#include "engine/match/TextSearch.h"
#include "engine/preview/Preview.h"
#include "platform/Unicode.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace cli {

int RunPreview(const TCommand& options) {
    const engine::TSearchRequest& request = options.Request;
    const std::u16string& text = request.Text;
    engine::TPreview preview;
    try {
        // A side without its own count falls back to Context: Context 2 with After 5 passes 2
        // before and 5 after.
        preview = engine::BuildPreview(*options.PreviewFile, text, request.CaseSensitive,
                                       options.HitLimit, nullptr,
                                       {.Before = options.Before.value_or(options.Context),
                                        .After = options.After.value_or(options.Context)},
                                       request.Extras.TextPattern.get());
    } catch (const engine::EFileError& e) {
        std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
        return 2;
    }
    TOutput out;
    for (const std::u16string& line : engine::PreviewLines(*options.PreviewFile, text, preview)) {
        out.Line(platform::unicode::Utf16ToUtf8(line));
    }
    // Flushed explicitly, because the destructor's flush would discard the result.
    if (!out.Flush()) {
        return out.Errno() == EPIPE ? 0 : WriteError(out.Errno());
    }
    if (preview.LimitExceeded) {
        std::fprintf(stderr, "%s\n",
                     messages::kPreviewLimit.Shown({std::to_string(options.HitLimit)}).c_str());
    }
    // Status 1 needs both no hits and an unexceeded limit.
    return preview.Hits.empty() && !preview.LimitExceeded ? 1 : 0;
}

} // namespace cli
