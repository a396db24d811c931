// The extractor's reading of office and e-book XML: any bytes, as any part it reads, end in lines
// or a damaged document's reason, never a crash, a hang or a leak.
//
// Input: a byte choosing the part's kind, then the XML.
#include "../../tools/quindle-extract/Budget.h"
#include "../../tools/quindle-extract/XmlText.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

const bool kQuiet = [] {
    extract::QuietXmlErrors();
    return true;
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view xml(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t lines = 0;
    const extract::TEmitLine emit = [&](std::string_view line) { lines += !line.empty(); };
    const extract::TEmitPart part = [](char, std::string_view) {};
    try {
        switch (data[0] % 6) {
        case 0:
            extract::ParagraphLines(xml, emit);
            break;
        case 1:
            extract::SheetCells(xml, extract::SharedStrings(xml), emit);
            break;
        case 2:
            extract::OpenDocumentLines(xml, part, emit);
            break;
        case 3:
            (void)extract::EpubPackagePath(xml);
            break;
        case 4:
            (void)extract::EpubSpine(xml);
            break;
        default:
            extract::XhtmlLines(xml, emit);
            break;
        }
    } catch (const extract::TFailure&) {
    }
    return 0;
}
