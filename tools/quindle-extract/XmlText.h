// The text of the XML parts of office documents and e-books, in reading order, a paragraph or a
// cell a line, read with libxml2's streaming reader: no network, no external entities, no
// entity substitution, libxml2's own bounds on depth and expansion. Each function throws
// TFailure (damaged document) for XML that does not parse.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace extract {

using TEmitLine = std::function<void(std::string_view line)>;
using TEmitPart = std::function<void(char kind, std::string_view label)>;

// libxml2 writes its complaints about a document on standard error unless told otherwise; a
// damaged document is a reason in the reply, not a message.
void QuietXmlErrors();

// WordprocessingML's document and DrawingML's slides: paragraphs ("p") of runs' texts ("t").
void ParagraphLines(std::string_view xml, const TEmitLine& emit);
// SpreadsheetML: the shared string table, then a sheet's cells, one a line.
std::vector<std::string> SharedStrings(std::string_view xml);
void SheetCells(std::string_view xml, const std::vector<std::string>& shared,
                const TEmitLine& emit);
// OpenDocument's content.xml: paragraphs and headings; a spreadsheet's tables and a
// presentation's pages begin parts.
void OpenDocumentLines(std::string_view xml, const TEmitPart& part, const TEmitLine& emit);
// EPUB: the package document named by META-INF/container.xml, and the spine's documents in
// reading order as the package names them (relative to the package document's folder).
std::string EpubPackagePath(std::string_view containerXml);
std::vector<std::string> EpubSpine(std::string_view packageXml);
// An XHTML document's body: a block element or a break ends a line.
void XhtmlLines(std::string_view xml, const TEmitLine& emit);

} // namespace extract
