/*
 * Turns the XML of office documents and e-books into lines, strings and paths without building a
 * tree. ReadXml drives libxml2's streaming reader and calls a TXmlHandler's Start, End and Text;
 * each public function sets up such a handler with a few depth counters that tell which text
 * counts. The functions that build lines from pieces gather them in a TLine, which emits at
 * paragraph ends and breaks. Elements are matched by local name, whatever their prefix. Output is
 * handed over while reading, so a document damaged halfway has already given its earlier lines
 * when TFailure is thrown.
 */
#include "XmlText.h"

#include "Budget.h"
#include "engine/text/documents/ReplyProtocol.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <libxml/xmlreader.h>
#include <map>
#include <memory>
#include <optional>

namespace extract {

namespace {

// Network access, external entities and DTD loading stay off (no XML_PARSE_NOENT,
// XML_PARSE_DTDLOAD or XML_PARSE_HUGE), so libxml2 keeps its bounds on entity expansion.
constexpr int kXmlOptions =
    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;

// The view points into memory that libxml2 owns; null, as for a node without a value, becomes an
// empty view.
std::string_view View(const xmlChar* text) {
    return text == nullptr ? std::string_view{} : reinterpret_cast<const char*>(text);
}

struct TReaderFree {
    void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

// One element start, end or text, as a streaming reader hands them over.
class TXmlNode {
public:
    // Holds no node itself but looks at where the reader stands, so one object serves a whole
    // read, and what Name and Text return must be used before the reader moves on.
    explicit TXmlNode(xmlTextReader* reader) : fReader(reader) {}
    std::string_view Name() const { return View(xmlTextReaderConstLocalName(fReader)); }
    std::string_view Text() const { return View(xmlTextReaderConstValue(fReader)); }
    // Unlike element names, an attribute is asked for with its prefix, as in "text:c". The reader
    // allocates the value, hence the copy and xmlFree. An absent attribute gives nullopt, a
    // present but empty one an empty string.
    std::optional<std::string> Attribute(const char* name) const {
        xmlChar* value = xmlTextReaderGetAttribute(fReader, reinterpret_cast<const xmlChar*>(name));
        if (value == nullptr) {
            return std::nullopt;
        }
        std::string copy(View(value));
        xmlFree(value);
        return copy;
    }

private:
    xmlTextReader* fReader;
};

// The defaults do nothing, so a caller sets only the events it needs and ReadXml can call all
// three; calling an empty std::function would throw.
struct TXmlHandler {
    std::function<void(const TXmlNode&)> Start = [](const TXmlNode&) {};
    std::function<void(std::string_view name)> End = [](std::string_view) {};
    std::function<void(std::string_view text)> Text = [](std::string_view) {};
};

void ReadXml(std::string_view xml, const TXmlHandler& handler) {
    // libxml2 takes the size as an int, so a larger one is capped rather than turned negative by
    // the cast.
    const std::unique_ptr<xmlTextReader, TReaderFree> reader(xmlReaderForMemory(
        xml.data(), static_cast<int>(std::min<std::size_t>(xml.size(), INT32_MAX)), nullptr,
        nullptr, kXmlOptions));
    if (reader == nullptr) {
        throw TFailure(engine::documents::kReasonDamagedDocument);
    }
    const TXmlNode node(reader.get());
    int status = 0;
    while ((status = xmlTextReaderRead(reader.get())) == 1) {
        switch (xmlTextReaderNodeType(reader.get())) {
        case XML_READER_TYPE_ELEMENT: {
            // The reader reports no end for an element written as <t/>. End is called here in its
            // place, or the handlers' depth counters would stay raised for the rest of the
            // document.
            const bool empty = xmlTextReaderIsEmptyElement(reader.get()) == 1;
            handler.Start(node);
            if (empty) {
                handler.End(node.Name());
            }
            break;
        }
        case XML_READER_TYPE_END_ELEMENT:
            handler.End(node.Name());
            break;
        // Text made of white space alone comes as a type of its own; without it, a run holding
        // just the space between two words would be lost.
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_CDATA:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
            handler.Text(node.Text());
            break;
        default:
            break;
        }
    }
    // The reader returns 1 for a node, 0 at the end of the document and a negative number on an
    // error.
    if (status != 0) {
        throw TFailure(engine::documents::kReasonDamagedDocument);
    }
}

// Gathers a line's text and hands it over at its end; empty lines are left out.
class TLine {
public:
    // Keeps a reference to the callback, which must outlive the line.
    explicit TLine(const TEmitLine& emit) : fEmit(emit) {}
    void Add(std::string_view text) { fText.append(text); }
    // HTML's white space rule: a run of spaces, tabs and line ends shows as one space, and none
    // shows at a line's ends.
    void AddCollapsed(std::string_view text) {
        // White space is only noted here and written before the next visible character, so " a \n
        // b " becomes "a b". The note lasts from one call to the next: "a " followed by "b" from
        // an inner element also gives "a b".
        for (const char c : text) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                fSpace = true;
                continue;
            }
            if (fSpace && !fText.empty()) {
                fText += ' ';
            }
            fSpace = false;
            fText += c;
        }
    }
    // Drops a pending space, so none trails. The callback gets a view of fText, which is cleared
    // right after; a receiver that keeps the line must copy it.
    void End() {
        fSpace = false;
        if (!fText.empty()) {
            fEmit(fText);
            fText.clear();
        }
    }

private:
    const TEmitLine& fEmit;
    std::string fText;
    bool fSpace = false; // white space seen since the last character added by AddCollapsed
};

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The whole text must be a number: "12x", an empty text, a negative or an overflowing one gives
// the fallback. A number above most is lowered to most.
std::size_t ParseCount(const std::optional<std::string>& text, std::size_t fallback,
                       std::size_t most) {
    if (!text) {
        return fallback;
    }
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) {
        return fallback;
    }
    return std::min(value, most);
}

// A function that does nothing is needed, since a null one makes libxml2 go back to its default
// printing.
void Quiet(void* /*context*/, const char* /*format*/, ...) {}

} // namespace

void QuietXmlErrors() {
    xmlSetGenericErrorFunc(nullptr, Quiet);
}

void ParagraphLines(std::string_view xml, const TEmitLine& emit) {
    TLine line(emit);
    int inText = 0; // depth of "t" elements: only their text is the document's (not field codes)
    TXmlHandler handler;
    handler.Start = [&](const TXmlNode& node) {
        const std::string_view name = node.Name();
        if (name == "t") {
            ++inText;
        } else if (name == "tab") {
            // Tabs and breaks are elements beside the "t" elements, not text within them, so they
            // are handled whatever inText says.
            line.Add("\t");
        } else if (IsOneOf(name, {"br", "cr"})) {
            line.End();
        }
    };
    handler.End = [&](std::string_view name) {
        if (name == "t") {
            inText = std::max(0, inText - 1);
        } else if (name == "p") {
            line.End();
        }
    };
    handler.Text = [&](std::string_view text) {
        if (inText > 0) {
            line.Add(text);
        }
    };
    ReadXml(xml, handler);
    // Hands over text gathered after the last paragraph end, if there is any.
    line.End();
}

std::vector<std::string> SharedStrings(std::string_view xml) {
    std::vector<std::string> strings;
    int inText = 0;
    int inPhonetic = 0; // a reading aid ("rPh") repeats the string in another script
    TXmlHandler handler;
    handler.Start = [&](const TXmlNode& node) {
        const std::string_view name = node.Name();
        if (name == "si") {
            // Every "si" gets an entry, even one without text, because cells refer to the strings
            // by position.
            strings.emplace_back();
        } else if (name == "t") {
            ++inText;
        } else if (name == "rPh") {
            ++inPhonetic;
        }
    };
    handler.End = [&](std::string_view name) {
        if (name == "t") {
            inText = std::max(0, inText - 1);
        } else if (name == "rPh") {
            inPhonetic = std::max(0, inPhonetic - 1);
        }
    };
    handler.Text = [&](std::string_view text) {
        // A string with mixed formatting is spread over several "t" elements, whose texts are
        // joined in the entry begun last.
        if (inText > 0 && inPhonetic == 0 && !strings.empty()) {
            strings.back().append(text);
        }
    };
    ReadXml(xml, handler);
    return strings;
}

void SheetCells(std::string_view xml, const std::vector<std::string>& shared,
                const TEmitLine& emit) {
    // Type and value describe the current cell: they are set at its start, filled by Text and used
    // at its end.
    std::string type;
    std::string value;
    bool inCell = false;
    int inValue = 0;
    TXmlHandler handler;
    handler.Start = [&](const TXmlNode& node) {
        const std::string_view name = node.Name();
        if (name == "c") {
            inCell = true;
            // Of the types, just "s" is treated apart, its value being an index into the shared
            // strings; other values are emitted as they are written in the sheet.
            type = node.Attribute("t").value_or("n");
            value.clear();
        } else if (inCell && IsOneOf(name, {"v", "t"})) {
            ++inValue;
        }
    };
    handler.End = [&](std::string_view name) {
        if (IsOneOf(name, {"v", "t"})) {
            // A "t" outside a cell is not counted at its start but does arrive here; going below
            // zero would make the next cell's value be ignored.
            inValue = std::max(0, inValue - 1);
        } else if (name == "c" && inCell) {
            inCell = false;
            if (type == "s") {
                // Anything that is no valid index ends up at shared.size(). With 3 strings, "1"
                // picks the second, while "7" is lowered to 3 and "x" falls back to 3, and both
                // leave the cell without a line.
                const std::size_t index = ParseCount(value, shared.size(), shared.size());
                value = index < shared.size() ? shared[index] : std::string();
            }
            if (!value.empty()) {
                emit(value);
            }
        }
    };
    handler.Text = [&](std::string_view text) {
        if (inValue > 0) {
            value.append(text);
        }
    };
    ReadXml(xml, handler);
}

void OpenDocumentLines(std::string_view xml, const TEmitPart& part, const TEmitLine& emit) {
    TLine line(emit);
    // A depth rather than a flag, so that the outer paragraph goes on after a note: "a", a note
    // with the paragraph "b", then "c" gives the lines "a", "b" and "c".
    int inParagraph = 0;
    int pages = 0;
    TXmlHandler handler;
    handler.Start = [&](const TXmlNode& node) {
        const std::string_view name = node.Name();
        if (IsOneOf(name, {"p", "h"})) {
            // A note's paragraphs sit inside the paragraph that cites it: each is a line.
            line.End();
            ++inParagraph;
        } else if (name == "tab") {
            line.Add("\t");
        } else if (name == "s") {
            // One element stands for a run of spaces: no count means 1, "5" means 5, and "5000" is
            // held to 1024 so that a small document cannot ask for a huge line.
            line.Add(std::string(ParseCount(node.Attribute("text:c"), 1, 1024), ' '));
        } else if (name == "line-break") {
            line.End();
        } else if (name == "table" && inParagraph == 0) {
            // The line is ended before the part begins, so that earlier text stays with the part
            // before. A table inside a paragraph begins no part.
            line.End();
            part(engine::documents::kPartSheet, node.Attribute("table:name").value_or(""));
        } else if (name == "page") {
            line.End();
            part(engine::documents::kPartSlide, std::to_string(++pages));
        }
    };
    handler.End = [&](std::string_view name) {
        if (IsOneOf(name, {"p", "h"})) {
            line.End();
            inParagraph = std::max(0, inParagraph - 1);
        }
    };
    handler.Text = [&](std::string_view text) {
        if (inParagraph > 0) {
            line.Add(text);
        }
    };
    ReadXml(xml, handler);
    line.End();
}

std::string EpubPackagePath(std::string_view containerXml) {
    std::string path;
    TXmlHandler handler;
    handler.Start = [&](const TXmlNode& node) {
        // The first "rootfile" with a path that is not empty wins; without one the result is
        // empty.
        if (path.empty() && node.Name() == "rootfile") {
            path = node.Attribute("full-path").value_or("");
        }
    };
    ReadXml(containerXml, handler);
    return path;
}

std::vector<std::string> EpubSpine(std::string_view packageXml) {
    std::map<std::string, std::string> hrefs; // manifest: id -> href
    std::vector<std::string> order;           // spine: ids
    TXmlHandler handler;
    handler.Start = [&](const TXmlNode& node) {
        const std::string_view name = node.Name();
        if (name == "item") {
            // If an id occurs twice, emplace keeps the first href.
            hrefs.emplace(node.Attribute("id").value_or(""), node.Attribute("href").value_or(""));
        } else if (name == "itemref") {
            order.push_back(node.Attribute("idref").value_or(""));
        }
    };
    ReadXml(packageXml, handler);
    // Ids are looked up once everything is read, so the manifest need not come before the spine.
    // An id without an item, or with an empty href, is skipped; one listed twice gives its
    // document twice.
    std::vector<std::string> spine;
    for (const std::string& id : order) {
        const auto found = hrefs.find(id);
        if (found != hrefs.end() && !found->second.empty()) {
            spine.push_back(found->second);
        }
    }
    return spine;
}

void XhtmlLines(std::string_view xml, const TEmitLine& emit) {
    TLine line(emit);
    int inBody = 0;
    int hidden = 0; // scripts and styles are not the book's text
    TXmlHandler handler;
    const auto block = [](std::string_view name) {
        return IsOneOf(name, {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "li", "td", "th",
                              "tr", "dt", "dd", "blockquote", "pre", "section", "table"});
    };
    handler.Start = [&](const TXmlNode& node) {
        const std::string_view name = node.Name();
        if (name == "body") {
            ++inBody;
        } else if (IsOneOf(name, {"script", "style"})) {
            ++hidden;
        } else if (name == "br" || block(name)) {
            // A block ends the line at its start as well as at its end, so text around an inner
            // block stays apart: <div>one<p>two</p>three</div> gives three lines. Blocks that open
            // together add no empty lines, as TLine leaves those out.
            line.End();
        }
    };
    handler.End = [&](std::string_view name) {
        if (name == "body") {
            inBody = std::max(0, inBody - 1);
        } else if (IsOneOf(name, {"script", "style"})) {
            hidden = std::max(0, hidden - 1);
        } else if (block(name)) {
            line.End();
        }
    };
    handler.Text = [&](std::string_view text) {
        // The body test keeps the head's title out of the text.
        if (inBody > 0 && hidden == 0) {
            line.AddCollapsed(text);
        }
    };
    ReadXml(xml, handler);
    line.End();
}

} // namespace extract
