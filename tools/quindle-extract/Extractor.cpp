/*
 * Turns one file into labelled parts and lines of the reply. File and Memory enter Dispatch, which
 * sniffs the first bytes and sends the source to Pdf or Archive. Archive lists a zip's names, then
 * chooses Document, which gathers the needed parts and emits them in reading order, or Members,
 * which streams plain members and sends nested ones back through Dispatch one level deeper. Each
 * pass opens the source anew, as libarchive reads forward. Budget and reply are shared by the
 * levels, so a TFailure deep inside ends the whole file.
 */
#include "Extractor.h"

#include "XmlText.h"
#include "engine/text/documents/ReplyProtocol.h"
#include "engine/text/documents/Sniff.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <array>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>
#include <vector>

namespace extract {

using namespace engine::documents;

namespace {

// Passed on as a plain int, because the header that declares Document does not know this type.
enum EKind { kPlainArchive, kDocx, kXlsx, kPptx, kOpenDocument, kEpub };

constexpr std::size_t kBlock = std::size_t{64} * 1024;

// Frees the reader on every way out, a throw included. A descriptor given to archive_read_open_fd
// stays open, which the next pass relies on.
struct TArchiveFree {
    void operator()(archive* handle) const { archive_read_free(handle); }
};
using TArchive = std::unique_ptr<archive, TArchiveFree>;

// Only the formats and filters searched, each decoded by a library: no filter that would start
// an outside program. A compressed file that unpacks to nothing gives no archive (and no format
// to recognise in it).
TArchive OpenArchive(const TExtractor::TSource& source) {
    TArchive handle(archive_read_new());
    if (!handle) {
        throw TFailure(kReasonNoMemory);
    }
    archive* a = handle.get();
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_zstd(a);
    archive_read_support_format_zip(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_gnutar(a);
    // Raw takes what the other formats do not claim, so a lone compressed file appears as an
    // archive of one member.
    archive_read_support_format_raw(a);
    int opened = ARCHIVE_FATAL;
    // An earlier pass may have left the descriptor's offset anywhere, so it is rewound before each
    // opening.
    if (source.Fd >= 0) {
        ::lseek(source.Fd, 0, SEEK_SET);
        opened = archive_read_open_fd(a, source.Fd, kBlock);
    } else {
        opened = archive_read_open_memory(a, source.Bytes.data(), source.Bytes.size());
    }
    if (opened != ARCHIVE_OK) {
        // The count includes the source itself, so more than 1 means a decompressor was
        // recognised. Filter 0 is the one nearest the format reader; no bytes out of it means
        // empty content, not damage.
        if (archive_filter_count(a) > 1 && archive_filter_bytes(a, 0) == 0) {
            return nullptr;
        }
        throw TFailure(kReasonDamagedArchive);
    }
    return handle;
}

// ARCHIVE_EOF gives false; a damaged header throws. No archive (a compressed file that unpacks
// to nothing) has no members.
bool NextHeader(archive* a, archive_entry** entry) {
    if (a == nullptr) {
        return false;
    }
    const int status = archive_read_next_header(a, entry);
    if (status == ARCHIVE_EOF) {
        return false;
    }
    // libarchive's codes fall as trouble grows: ARCHIVE_OK is 0, ARCHIVE_WARN -20, ARCHIVE_FAILED
    // -25, ARCHIVE_FATAL -30. A warning still leaves a usable entry, so reading goes on.
    if (status < ARCHIVE_WARN) {
        throw TFailure(kReasonDamagedArchive);
    }
    return true;
}

std::string EntryName(archive_entry* entry) {
    const char* name = archive_entry_pathname(entry);
    return name == nullptr ? std::string("?") : std::string(name);
}

// A member worth reading: a regular file's own data, not a link to one.
bool PlainMember(archive_entry* entry) {
    // The file type alone is not enough, since a tar hard link can be marked as a regular file.
    return archive_entry_filetype(entry) == AE_IFREG && archive_entry_hardlink(entry) == nullptr &&
           archive_entry_symlink(entry) == nullptr;
}

// Reads the current member's data in blocks, each counted against the budget before use.
template <typename TOnBlock> void ReadData(archive* a, TBudget& budget, TOnBlock onBlock) {
    std::array<char, kBlock> buffer{};
    for (;;) {
        const la_ssize_t got = archive_read_data(a, buffer.data(), buffer.size());
        if (got == 0) {
            return;
        }
        if (got < 0) {
            throw TFailure(kReasonDamagedArchive);
        }
        budget.Unpacked(static_cast<std::uint64_t>(got));
        // The view points into the buffer that the next round overwrites, so onBlock must copy
        // whatever it keeps.
        onBlock(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
}

// The one member of a compressed file that is not an archive is named after the file.
std::string RawMemberName(std::string_view name) {
    for (const std::string_view suffix : {".gz", ".bz2", ".xz", ".zst", ".z"}) {
        // The name must be longer than the suffix, so that something is left: "notes.txt.gz" gives
        // "notes.txt", while ".gz" stays as it is.
        if (name.size() > suffix.size() && name.ends_with(suffix)) {
            return std::string(name.substr(0, name.size() - suffix.size()));
        }
    }
    return name.empty() ? std::string("data") : std::string(name);
}

// The first match wins. An empty set, which Archive passes for anything but a zip, gives
// kPlainArchive.
EKind KindOf(const std::set<std::string>& names) {
    if (names.contains("word/document.xml")) {
        return kDocx;
    }
    if (names.contains("xl/workbook.xml")) {
        return kXlsx;
    }
    if (names.contains("ppt/presentation.xml")) {
        return kPptx;
    }
    // An e-book and an OpenDocument file can both hold these two names; content.xml decides for
    // the latter.
    if (names.contains("META-INF/container.xml") && names.contains("mimetype") &&
        !names.contains("content.xml")) {
        return kEpub;
    }
    if (names.contains("content.xml") &&
        (names.contains("mimetype") || names.contains("META-INF/manifest.xml"))) {
        return kOpenDocument;
    }
    return kPlainArchive;
}

// The number in "xl/worksheets/sheet12.xml" or "ppt/slides/slide3.xml", for reading order.
std::uint64_t NumberIn(std::string_view name) {
    // Walks back from the last dot over the digits: "slide12.xml" gives 12. Without digits the
    // result stays 0, because from_chars leaves its output alone when it fails.
    const std::size_t dot = name.rfind('.');
    std::size_t start = dot == std::string_view::npos ? name.size() : dot;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') {
        --start;
    }
    std::uint64_t number = 0;
    std::from_chars(name.data() + start,
                    name.data() + (dot == std::string_view::npos ? name.size() : dot), number);
    return number;
}

std::vector<std::string> NumberedParts(const std::map<std::string, std::string>& parts,
                                       std::string_view folder, std::string_view stem) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : parts) {
        // The folder must end in a slash, so that a further one marks a subfolder:
        // "ppt/slides/_rels/slide1.xml.rels" is left out.
        if (name.starts_with(folder) && name.find('/', folder.size()) == std::string::npos &&
            name.substr(folder.size()).starts_with(stem) && name.ends_with(".xml")) {
            names.push_back(name);
        }
    }
    // The map's text order would put slide10 before slide2.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return NumberIn(a) < NumberIn(b); });
    return names;
}

// "OEBPS/text/../ch1.xhtml" within the package: a name looked up among the members, never a
// path on disk.
std::string JoinMemberPath(std::string_view folder, std::string_view href) {
    const std::size_t fragment = href.find('#');
    href = href.substr(0, fragment);
    std::vector<std::string> segments;
    const std::string joined = std::string(folder) + std::string(href);
    std::size_t start = 0;
    // The min turns a missing slash into the end of the string, so the last segment is handled too
    // and start then passes the size, ending the loop. "OEBPS/text/" with "../ch1.xhtml" drops
    // "text" and gives "OEBPS/ch1.xhtml".
    while (start <= joined.size()) {
        const std::size_t slash = std::min(joined.find('/', start), joined.size());
        const std::string segment = joined.substr(start, slash - start);
        if (segment == "..") {
            // A ".." above the top is ignored, so the result stays inside the package.
            if (!segments.empty()) {
                segments.pop_back();
            }
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = slash + 1;
    }
    std::string path;
    for (const std::string& segment : segments) {
        path += path.empty() ? "" : "/";
        path += segment;
    }
    return path;
}

// Parts refused here never reach ReadData, so they are neither held in memory nor counted as
// unpacked. An e-book falls to the default and keeps everything, because its chapter names are
// known only once the package file has been read.
bool WantedPart(int kind, std::string_view name) {
    switch (kind) {
    case kDocx:
        return name == "word/document.xml";
    case kXlsx:
        return name == "xl/sharedStrings.xml" || name.starts_with("xl/worksheets/");
    case kPptx:
        return name.starts_with("ppt/slides/");
    case kOpenDocument:
        return name == "content.xml";
    default:
        return true;
    }
}

} // namespace

// The empty prefix and depth 1 mark the file itself, whose parts get bare labels. The descriptor
// remains the caller's to close.
void TExtractor::File(int fd, std::string_view name) {
    Dispatch(TSource{fd, {}}, {}, name, 1);
}

void TExtractor::Memory(std::string_view bytes, std::string_view name) {
    Dispatch(TSource{-1, bytes}, {}, name, 1);
}

void TExtractor::Dispatch(const TSource& source, std::string_view prefix, std::string_view name,
                          int depth) {
    std::string head(kSniffBytes, '\0');
    if (source.Fd >= 0) {
        // pread leaves the offset alone; a failed read counts as an empty head.
        const ssize_t got = ::pread(source.Fd, head.data(), head.size(), 0);
        head.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    } else {
        head.assign(source.Bytes.substr(0, kSniffBytes));
    }
    switch (SniffFormat(head)) {
    case EFormat::Pdf:
        Pdf(source, prefix);
        return;
    case EFormat::None:
        throw TFailure(kReasonUnreadable);
    default:
        Archive(source, prefix, name, depth);
        return;
    }
}

void TExtractor::Archive(const TSource& source, std::string_view prefix, std::string_view name,
                         int depth) {
    // The listing first: a zip is a document when its members say so.
    std::set<std::string> names;
    {
        // The inner block frees this reader before Members or Document opens its own on the same
        // source.
        const TArchive handle = OpenArchive(source);
        archive_entry* entry = nullptr;
        while (NextHeader(handle.get(), &entry)) {
            // The format is known only once a header has been read, hence the test inside the
            // loop. A tar or raw source leaves with an empty set, which spares it a full extra
            // decompression.
            if ((archive_format(handle.get()) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_ZIP) {
                break;
            }
            names.insert(EntryName(entry));
            // Compared with the limit but not added to the budget: Members counts the same entries
            // in its own pass, and counting them twice would halve what an archive may hold.
            if (names.size() > fBudget.Limits().MaxMembers) {
                throw TFailure(kReasonTooManyMembers);
            }
        }
    }
    const EKind kind = KindOf(names);
    if (kind == kPlainArchive) {
        Members(source, prefix, name, depth);
    } else {
        Document(source, prefix, kind);
    }
}

void TExtractor::Members(const TSource& source, std::string_view prefix, std::string_view name,
                         int depth) {
    const TArchive handle = OpenArchive(source);
    archive* a = handle.get();
    archive_entry* entry = nullptr;
    bool encrypted = false;
    bool read = false;
    while (NextHeader(a, &entry)) {
        // Counted before the filters below, so folders, links and encrypted members use up the
        // bound too.
        fBudget.Member();
        if (!PlainMember(entry)) {
            continue;
        }
        if (archive_entry_is_encrypted(entry)) {
            encrypted = true;
            continue;
        }
        read = true;
        std::string label =
            archive_format(a) == ARCHIVE_FORMAT_RAW ? RawMemberName(name) : EntryName(entry);
        // A member "a.txt" of a nested "inner.zip" is labelled "inner.zip/a.txt".
        if (!prefix.empty()) {
            label = std::string(prefix) + "/" + label;
        }
        // The start tells a nested document or archive from a plain member, which is passed on
        // as it comes, never held whole.
        std::string start;
        bool decided = false;
        bool nested = false;
        // Runs once per member. A plain one gets its label and the held start sent before later
        // blocks follow. With MaxDepth 3, members met at depth 1 and 2 may be opened; at depth 3
        // the test 3 < 3 fails, and even an archive is passed on as plain bytes.
        const auto decide = [&] {
            decided = true;
            nested = depth < fBudget.Limits().MaxDepth && SniffFormat(start) != EFormat::None;
            if (!nested) {
                fReply.Part(kPartMember, label);
                fReply.Bytes(start);
            }
        };
        ReadData(a, fBudget, [&](std::string_view block) {
            if (decided && !nested) {
                fReply.Bytes(block);
                return;
            }
            // The block that completes the start is sent by decide as part of it, so it must not
            // be sent again. A nested member goes on gathering here to its end, because Dispatch
            // needs a source it can open several times.
            start.append(block);
            if (!decided && start.size() >= kSniffBytes) {
                decide();
            }
        });
        // A member shorter than kSniffBytes, an empty one included, is decided only now.
        if (!decided) {
            decide();
        }
        if (nested) {
            // The source only views start, which lives until this round ends and so outlasts the
            // call.
            Dispatch(TSource{-1, start}, label, label, depth + 1);
        }
    }
    // Encrypted members are skipped while others can be read; the file fails only when some were
    // encrypted and none was read. An empty archive gives no parts and no failure.
    if (encrypted && !read) {
        throw TFailure(kReasonEncrypted);
    }
}

void TExtractor::Document(const TSource& source, std::string_view prefix, int kind) {
    // Held until the pass is over, since a zip may store its parts in any order, such as sheets
    // ahead of the strings they refer to.
    std::map<std::string, std::string> parts;
    {
        const TArchive handle = OpenArchive(source);
        archive* a = handle.get();
        archive_entry* entry = nullptr;
        while (NextHeader(a, &entry)) {
            const std::string name = EntryName(entry);
            if (!PlainMember(entry) || !WantedPart(kind, name)) {
                continue;
            }
            // Tested after the filter, so an encrypted picture that is not needed does not stop
            // the document.
            if (archive_entry_is_encrypted(entry)) {
                throw TFailure(kReasonEncrypted);
            }
            std::string& bytes = parts[name];
            ReadData(a, fBudget, [&](std::string_view block) { bytes.append(block); });
        }
    }
    const auto emit = [this](std::string_view line) { Line(line); };
    const auto part = [&](char partKind, std::string_view label) { Part(prefix, partKind, label); };
    // A word document opens no part of its own, so without this its lines would fall under
    // whatever part came before.
    if (!prefix.empty()) {
        fReply.Part(kPartMember, prefix);
    }
    switch (kind) {
    case kDocx:
        ParagraphLines(parts["word/document.xml"], emit);
        break;
    case kXlsx: {
        // Cells refer to shared strings by index, so the table is read before the sheets. A
        // workbook without one gets an empty string from operator[] rather than a failure.
        const std::vector<std::string> shared = SharedStrings(parts["xl/sharedStrings.xml"]);
        for (const std::string& sheet : NumberedParts(parts, "xl/worksheets/", "sheet")) {
            part(kPartSheet, "sheet" + std::to_string(NumberIn(sheet)));
            SheetCells(parts[sheet], shared, emit);
        }
        break;
    }
    case kPptx:
        for (const std::string& slide : NumberedParts(parts, "ppt/slides/", "slide")) {
            part(kPartSlide, std::to_string(NumberIn(slide)));
            ParagraphLines(parts[slide], emit);
        }
        break;
    case kOpenDocument:
        OpenDocumentLines(parts["content.xml"], part, emit);
        break;
    case kEpub: {
        // The container names the package file, and its spine gives the reading order. Spine paths
        // are relative to the package's folder, kept with its slash: "OEBPS/content.opf" gives
        // "OEBPS/", and a package at the top gives an empty folder.
        const std::string package = EpubPackagePath(parts["META-INF/container.xml"]);
        const std::size_t slash = package.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : package.substr(0, slash + 1);
        for (const std::string& href : EpubSpine(parts[package])) {
            const std::string member = JoinMemberPath(folder, href);
            // Looked up with find, so a spine entry without a member is passed over and gets no
            // heading.
            const auto found = parts.find(member);
            if (found != parts.end()) {
                part(kPartSection, member);
                XhtmlLines(found->second, emit);
            }
        }
        break;
    }
    default:
        break;
    }
}

void TExtractor::Part(std::string_view prefix, char kind, std::string_view label) {
    // Inside an archive the kind gives way to kPartMember and the label carries the detail, as in
    // "report.xlsx (sheet2)".
    if (prefix.empty()) {
        fReply.Part(kind, label);
    } else {
        fReply.Part(kPartMember, std::string(prefix) + " (" + std::string(label) + ")");
    }
}

void TExtractor::Pdf(const TSource& source, std::string_view prefix) {
    int fd = source.Fd;
    // Stays -1 for a caller's descriptor, so that the closing below touches only one opened here.
    int owned = -1;
    if (fd < 0) {
        // pdftotext reads a PDF from a seekable file: a nameless one in the scratch folder.
        owned = ::open(fScratch.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (owned < 0) {
            throw TFailure(kReasonUnreadable);
        }
        std::string_view rest = source.Bytes;
        while (!rest.empty()) {
            // A write may take fewer bytes than asked, so the remainder goes round again; an
            // interrupted one is repeated with nothing removed.
            const ssize_t done = ::write(owned, rest.data(), rest.size());
            if (done <= 0 && errno != EINTR) {
                ::close(owned);
                throw TFailure(kReasonTooLarge);
            }
            rest.remove_prefix(done > 0 ? static_cast<std::size_t>(done) : 0);
        }
        // The writes left the offset at the end, so the reader has to rewind, as the child started
        // by PdfPages does.
        fd = owned;
    }
    // Closing also makes the nameless file vanish, so it must happen on the failing way as well as
    // the normal one.
    try {
        fPdf(
            fd, fBudget, [&](std::uint64_t page) { Part(prefix, kPartPage, std::to_string(page)); },
            [this](std::string_view line) { Line(line); });
    } catch (...) {
        if (owned >= 0) {
            ::close(owned);
        }
        throw;
    }
    if (owned >= 0) {
        ::close(owned);
    }
}

} // namespace extract
