#include "gui/hit/PreviewPane.h"

#include "engine/Preview.h"
#include "engine/TextSearch.h"
#include "engine/Utf8.h"

#include <QPalette>
#include <QPointer>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <utility>
#include <vector>

namespace {

QString FromU16(const std::u16string& text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

// Lenient: a name or message that is not valid UTF-8 is still shown, with U+FFFD for bad bytes.
QString FromBytes(std::string_view bytes) {
    std::u16string text;
    textio::DecodeUtf8(bytes, text, false);
    return FromU16(text);
}

// Where the searched text occurs in a shown line, by the search's own case rule (only a to z
// fold); overlapping occurrences join into one stretch. Pairs of start and end.
std::vector<std::pair<std::size_t, std::size_t>>
Occurrences(const std::u16string& line, const std::u16string& text, bool caseSensitive) {
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    if (text.empty())
        return stretches;
    const std::u16string haystack = caseSensitive ? line : UpperCaseAscii(line);
    const std::u16string needle = caseSensitive ? text : UpperCaseAscii(text);
    for (std::size_t at = haystack.find(needle); at != std::u16string::npos;
         at = haystack.find(needle, at + 1)) {
        if (!stretches.empty() && at <= stretches.back().second)
            stretches.back().second = at + needle.size();
        else
            stretches.emplace_back(at, at + needle.size());
    }
    return stretches;
}

// The searched text stands out on a shade of the style's accent (the selection colour), under
// the line's own flags and text colour; a shade, so that the light text of a dark style stays
// readable on it.
QTextCharFormat MatchFormat(const QTextEdit* pane) {
    QColor accent = pane->palette().color(QPalette::Highlight);
    accent.setAlpha(110);
    QTextCharFormat format;
    format.setBackground(accent);
    return format;
}

struct THighlight {
    std::u16string Text;
    bool CaseSensitive;
    QTextCharFormat Format;
};

// Each hit adds to the format and never takes a flag away, so after the first hit's text every
// later addition, the labels included, is bold, italic and underlined.
void AppendHit(QTextCursor& cursor, QTextCharFormat& format, const TPreviewHit& hit,
               const THighlight& highlight) {
    format.setFontItalic(true);
    format.setFontUnderline(true);
    cursor.insertBlock(QTextBlockFormat(), format);
    cursor.insertText(FromU16(PreviewHitLabel(hit.LineNumber)), format);
    // No explicit brush: the text follows the pane's own text colour, also when the palette
    // changes later.
    format.clearForeground();
    format.setFontWeight(QFont::Bold);
    cursor.insertBlock(QTextBlockFormat(), format);
    const int lineStart = cursor.position();
    cursor.insertText(FromU16(hit.Text), format);
    for (const auto& [from, to] : Occurrences(hit.Text, highlight.Text, highlight.CaseSensitive)) {
        QTextCursor stretch(cursor.document());
        stretch.setPosition(lineStart + static_cast<int>(from));
        stretch.setPosition(lineStart + static_cast<int>(to), QTextCursor::KeepAnchor);
        stretch.mergeCharFormat(highlight.Format);
    }
    cursor.insertBlock(QTextBlockFormat(), format);
}

// The line with index 2, between the two empty lines drawn with the path.
void FillThirdLine(QTextDocument* document, const QString& text) {
    QTextCursor cursor(document->findBlockByNumber(2));
    cursor.beginEditBlock();
    cursor.insertText(text, QTextCharFormat());
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.endEditBlock();
}

} // namespace

void DrawPreview(QTextEdit* pane, const QByteArray& path, const QString& text, bool caseSensitive,
                 const std::function<int()>& readHitLimit,
                 const std::function<void(int iHitLimit)>& onLimitExceeded) {
    pane->clear();
    QTextDocument* document = pane->document();
    {
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        cursor.insertText(FromBytes(std::string_view(path.constData(), path.size())),
                          QTextCharFormat());
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.endEditBlock();
    }
    const int iHitLimit = readHitLimit();
    if (text.isEmpty())
        return;

    const std::u16string wanted = text.toStdU16String();
    TPreview preview;
    try {
        preview = BuildPreview(path.toStdString(), wanted, caseSensitive, iHitLimit);
    } catch (const EFileError& error) {
        // A file deleted or made unreadable since the search is an ordinary event: say why
        // instead of ending the program, and keep only the path and one empty line above.
        QTextCursor cursor(document->findBlockByNumber(2));
        cursor.insertText(FromBytes(error.what()), QTextCharFormat());
        return;
    }

    {
        // One edit block: the document lays itself out once, not once per line.
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        QTextCharFormat format;
        const THighlight highlight{wanted, caseSensitive, MatchFormat(pane)};
        for (const TPreviewHit& hit : preview.Hits)
            AppendHit(cursor, format, hit, highlight);
        cursor.endEditBlock();
    }

    if (preview.LimitExceeded && onLimitExceeded) {
        // The warning runs its own event loop, during which the pane may be cleared or refilled,
        // or even destroyed with its window.
        const QPointer<QTextEdit> guard(pane);
        const int revision = document->revision();
        onLimitExceeded(iHitLimit);
        if (!guard || document->revision() != revision)
            return;
    }
    FillThirdLine(document, FromU16(PreviewSummary(static_cast<int>(preview.Hits.size()), wanted)));
}
