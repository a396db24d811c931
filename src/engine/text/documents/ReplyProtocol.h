// The framed reply the document extractor writes on its standard output, shared by the helper
// that writes it and the client that reads it. Every record is a header line "<tag> <length>\n"
// (the length in decimal ASCII) followed by exactly length bytes of payload, so that no byte of a
// document's text can be taken for framing.
#pragma once

#include <cstddef>
#include <string_view>

namespace engine::documents {

// A part of the document begins: payload = a kind letter, then the part's label (a page number,
// a sheet's name, an archive member's path), raw bytes the client sanitises before showing.
inline constexpr char kTagPart = 'P';
// One line of the current part's text, UTF-8.
inline constexpr char kTagLine = 'T';
// The next bytes of the current part, a plain member read as a file is: the client decodes them
// with the file text's own rules once the part ends.
inline constexpr char kTagBytes = 'B';
// The last record: extraction failed, payload = one of the reason codes below.
inline constexpr char kTagFailed = 'E';
// The last record: extraction ended well, no payload.
inline constexpr char kTagDone = 'K';

inline constexpr char kPartPage = 'p';
inline constexpr char kPartSheet = 's';
inline constexpr char kPartSlide = 'l';
inline constexpr char kPartMember = 'm';
inline constexpr char kPartSection = 'd';

// Bounds the client holds the helper to; the helper keeps within them.
inline constexpr std::size_t kMaxHeader = 24;        // "<tag> <digits>\n"
inline constexpr std::size_t kMaxLabel = 4096;       // bytes of a part's label
inline constexpr std::size_t kMaxPayload = 1u << 20; // bytes of one line or one piece of bytes

// Reason codes of a failed extraction.
inline constexpr std::string_view kReasonDamagedPdf = "damaged-pdf";
inline constexpr std::string_view kReasonDamagedArchive = "damaged-archive";
inline constexpr std::string_view kReasonDamagedDocument = "damaged-document";
inline constexpr std::string_view kReasonEncrypted = "encrypted";
inline constexpr std::string_view kReasonTooLarge = "too-large";
inline constexpr std::string_view kReasonTooManyMembers = "too-many-members";
inline constexpr std::string_view kReasonUnreadable = "unreadable";
inline constexpr std::string_view kReasonNoPdfTool = "no-pdftotext";
inline constexpr std::string_view kReasonNoMemory = "no-memory";

} // namespace engine::documents
