#include "engine/report/SearchRequest.h"

#include "CommonConsts.h"

#include <utility>

namespace engine {

std::optional<TPatternFault> CompilePatterns(TSearchRequest& request) {
    std::shared_ptr<const TNamePattern> name;
    std::shared_ptr<const TTextPattern> text;
    EPatternField compiling = EPatternField::Name;
    try {
        if (request.NameMode != ENameMode::Contains && !request.Name.empty()) {
            name = std::make_shared<const TNamePattern>(request.Name, request.NameMode);
        }
        compiling = EPatternField::Text;
        if (request.TextMode != ETextMode::Contains && !request.Text.empty()) {
            text = std::make_shared<const TTextPattern>(request.Text, request.TextMode,
                                                        request.CaseSensitive, request.WholeWords);
        }
    } catch (const EPatternError& error) {
        return TPatternFault{compiling, error};
    }
    request.Extras.NamePattern = std::move(name);
    request.Extras.TextPattern = std::move(text);
    // An empty name field lists every file; the worker itself keeps the designed rule, under
    // which an empty fragment matches no name.
    if (request.Name.empty()) {
        request.Name = CommonConsts::AllFilesFragment;
    }
    return std::nullopt;
}

} // namespace engine
