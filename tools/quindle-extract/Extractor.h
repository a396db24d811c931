// One file's text: a PDF's pages, an office document's or e-book's paragraphs and cells, an
// archive's members (documents and archives among them read as such, down to the nesting bound).
// A member's path is only ever a label: nothing is opened or written under it.
#pragma once

#include "Budget.h"
#include "Pdf.h"
#include "Reply.h"

#include <functional>
#include <string>
#include <string_view>

namespace extract {

class TExtractor {
public:
    // Reads a PDF's pages (PdfPages, or what stands in for it where no process may start).
    using TPdfReader = std::function<void(int fd, TBudget& budget, const TOnPage& onPage,
                                          const TOnPageLine& onLine)>;

    // scratch: a folder of the extractor's own, for members pdftotext must read from a file.
    TExtractor(TReply& reply, TBudget& budget, std::string scratch, TPdfReader pdf = PdfPages)
        : fReply(reply), fBudget(budget), fScratch(std::move(scratch)), fPdf(std::move(pdf)) {}

    // The file open on fd (seekable); name: its name, for the label of a compressed file's one
    // member. Throws TFailure.
    void File(int fd, std::string_view name);
    // The same for bytes in memory (what a fuzzer hands over).
    void Memory(std::string_view bytes, std::string_view name);

    struct TSource {
        int Fd = -1;                 // when not -1, read from here
        std::string_view Bytes = {}; // otherwise from here
    };

private:
    void Dispatch(const TSource& source, std::string_view prefix, std::string_view name, int depth);
    void Archive(const TSource& source, std::string_view prefix, std::string_view name, int depth);
    void Members(const TSource& source, std::string_view prefix, std::string_view name, int depth);
    void Document(const TSource& source, std::string_view prefix, int kind);
    void Pdf(const TSource& source, std::string_view prefix);
    // A part of a document; inside an archive, the member's part named after both.
    void Part(std::string_view prefix, char kind, std::string_view label);
    void Line(std::string_view line) { fReply.Line(line); }

    TReply& fReply;
    TBudget& fBudget;
    std::string fScratch;
    TPdfReader fPdf;
};

} // namespace extract
