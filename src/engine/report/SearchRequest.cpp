#include "engine/report/SearchRequest.h"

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
                                                        request.CaseSensitive);
        }
    } catch (const EPatternError& error) {
        return TPatternFault{compiling, error};
    }
    request.Extras.NamePattern = std::move(name);
    request.Extras.TextPattern = std::move(text);
    return std::nullopt;
}

} // namespace engine
