// A PDF's text, page by page, from poppler's pdftotext run as a program of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace extract {

class TBudget;

// A page (numbered from 1) begins; called before the page's first line only.
using TOnPage = std::function<void(std::uint64_t page)>;
using TOnPageLine = std::function<void(std::string_view line)>;

// Hands every page's lines over as pdftotext gives them; fd is the PDF, open for reading and
// seekable. Throws TFailure: encrypted, damaged PDF, no pdftotext.
void PdfPages(int fd, TBudget& budget, const TOnPage& onPage, const TOnPageLine& onLine);

} // namespace extract
