// The extractor's reading of archives and the documents in them: any bytes end in a reply or a
// reason, within the bounds on what they may expand to, never a crash, a hang or a leak. PDFs are
// not handed to pdftotext here (a fuzzer starts no processes); they count as damaged.
#include "../../tools/quindle-extract/Budget.h"
#include "../../tools/quindle-extract/Extractor.h"
#include "../../tools/quindle-extract/Reply.h"
#include "../../tools/quindle-extract/XmlText.h"

#include <cstdint>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace {

const int kNowhere = [] {
    extract::QuietXmlErrors();
    return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    extract::TLimits limits;
    limits.MaxUnpacked = 8 << 20;
    limits.RatioFloor = 1 << 20;
    limits.MaxMembers = 1000;
    extract::TReply reply(kNowhere);
    extract::TBudget budget(limits, size);
    extract::TExtractor extractor(
        reply, budget, "/nonexistent",
        [](int, extract::TBudget&, const extract::TOnPage&, const extract::TOnPageLine&) {
            throw extract::TFailure("damaged-pdf");
        });
    try {
        extractor.Memory(bytes, "fuzz.gz");
    } catch (const extract::TFailure&) {
    }
    return 0;
}
