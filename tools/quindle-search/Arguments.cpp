/*
 * Turns the command line into a TCommand that is ready to run, or into an exit status once the
 * error has been told. ParseOptions builds getopt_long's tables from OptionRows, lets each
 * matching row's Apply store its value, and then checks how the options go together.
 * CompleteRequest converts the name and text to UTF-16 and compiles the patterns; ParseArguments
 * skips it for help and version.
 */
#include "Command.h"
#include "HelpPage.h"
#include "Messages.h"
#include "OptionTable.h"

#include "platform/Unicode.h"
#include "platform/Utf8.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace cli {

namespace {

// Reports a usage error the way grep and its neighbours do; gives the exit status.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n%s%s\n", kProgram, message.c_str(), UsageText(),
                 messages::kTryHelp.Shown({kProgram}).c_str());
    return 2;
}

// The options as given, or the exit status after a usage error.
std::variant<TCommand, int> ParseOptions(int argc, char** argv) {
    std::vector<option> longOptions;
    std::string shortOptions = ":"; // report a missing argument as ':', apart from a bad option
    for (const TOptionRow& row : OptionRows()) {
        // getopt_long returns OptionCode for the long form but the letter itself for the short
        // one, so the two must be equal in a row that has a letter, or the lookup below would find
        // no row.
        longOptions.push_back(
            {row.Long, row.Argument ? required_argument : no_argument, nullptr, OptionCode(row)});
        if (row.Short) {
            shortOptions += row.Short;
            if (row.Argument) {
                shortOptions += ':';
            }
        }
    }
    // getopt_long needs an entry of zeros to know where the table ends.
    longOptions.push_back({});

    TCommand options;
    const TOptionRow* searchOption = nullptr;
    const TOptionRow* previewOption = nullptr;
    // Keeps getopt from printing its own messages; UsageError does the telling.
    opterr = 0;
    int code = 0;
    while ((code = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr)) !=
           -1) {
        // optopt holds the letter of an unknown short option. For an unknown long one it is 0, and
        // the word getopt has just passed is quoted instead.
        if (code == '?') {
            return UsageError(
                optopt ? messages::kInvalidOption.Shown({std::string(1, static_cast<char>(optopt))})
                       : messages::kUnrecognizedOption.Shown({argv[optind - 1]}));
        }
        if (code == ':') {
            return UsageError(messages::kNeedsArgument.Shown({argv[optind - 1]}));
        }
        const std::span<const TOptionRow> rows = OptionRows();
        const TOptionRow& row =
            *std::find_if(rows.begin(), rows.end(), [code](const TOptionRow& candidate) {
                return OptionCode(candidate) == code;
            });
        // Apply refuses a value it cannot use; the row's long name then decides whether the
        // message speaks of a size, a time or a number.
        if (!row.Apply(options, optarg)) {
            const std::string_view name = row.Long;
            const help::TText& invalid = name == "size"                 ? messages::kInvalidSize
                                         : name.starts_with("changed-") ? messages::kInvalidTime
                                                                        : messages::kInvalidNumber;
            return UsageError(invalid.Shown({optarg, row.Long}));
        }
        // Remembers the last option given of each scope, so that a clash with the preview mode
        // found below can name it.
        if (row.Scope == TScope::Search) {
            searchOption = &row;
        } else if (row.Scope == TScope::Preview) {
            previewOption = &row;
        }
    }
    // Help and version go before the checks on combinations, but a bad option anywhere has already
    // ended the loop with an error.
    if (options.Help || options.Version) {
        return options;
    }
    // Options that are fine one by one may rule each other out, so this waits until all are
    // applied.
    if (const std::optional<std::string> contradiction =
            options.Request.Extras.Filter.Contradiction()) {
        return UsageError(messages::kNoFileCanPass.Shown({*contradiction}));
    }
    // getopt_long moves the words that are not options to the end of argv, so the folders start at
    // optind even when options were typed after them.
    options.FolderGiven = optind < argc;
    options.Request.Folders.assign(argv + optind, argv + argc);
    // Without a preview file, preview options are refused; with one, search options and folders
    // are, and a text is required. Only the first clash is told.
    if (!options.PreviewFile) {
        if (previewOption) {
            return UsageError(messages::kNeedsPreview.Shown({previewOption->Long}));
        }
    } else if (searchOption) {
        return UsageError(messages::kNotWithPreview.Shown({searchOption->Long}));
    } else if (options.FolderGiven) {
        return UsageError(messages::kNoFolderWithPreview.Shown());
    } else if (!options.Text) {
        return UsageError(messages::kPreviewNeedsText.Shown());
    }
    return options;
}

// The name and text into the request, their patterns compiled: a bad pattern is told before
// anything is read.
bool CompleteRequest(TCommand& command) {
    engine::TSearchRequest& request = command.Request;
    // FolderGiven stays false here, which still tells this default from a "." that was typed.
    if (request.Folders.empty()) {
        request.Folders = {"."};
    }
    request.Name = FromUtf8(command.Name);
    request.Text = FromUtf8(command.Text.value_or(""));
    if (command.Index) {
        engine::TIndexSettings index;
        index.Budget = command.IndexBudget;
        request.Extras.Index = index;
    }
    if (command.Documents) {
        request.Extras.Documents = engine::documents::TExtractOptions{};
    }
    // Name and Text must be in the request by now, as their patterns are compiled from it.
    const std::optional<engine::TPatternFault> fault = engine::CompilePatterns(request);
    if (!fault) {
        return true;
    }
    // Quotes the pattern as it was typed, not the converted copy.
    const std::string& source =
        fault->Field == engine::EPatternField::Name ? command.Name : *command.Text;
    std::fprintf(stderr, "%s: %s\n", kProgram,
                 messages::PatternErrorMessage(source, fault->Error).c_str());
    return false;
}

} // namespace

std::variant<TCommand, int> ParseArguments(int argc, char** argv) {
    std::variant<TCommand, int> parsed = ParseOptions(argc, argv);
    // Null when parsing ended in an exit status. Otherwise it points into parsed, so what
    // CompleteRequest fills in is part of the result returned.
    TCommand* command = std::get_if<TCommand>(&parsed);
    if (command && !command->Help && !command->Version && !CompleteRequest(*command)) {
        return 2;
    }
    return parsed;
}

std::u16string FromUtf8(std::string_view bytes) {
    std::u16string text;
    platform::unicode::DecodeUtf8(bytes, text, false);
    return text;
}

} // namespace cli
