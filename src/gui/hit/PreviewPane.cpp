#include "gui/hit/PreviewPane.h"

#include "engine/match/TextSearch.h"
#include "engine/preview/Preview.h"
#include "platform/Utf8.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <string>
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
    platform::unicode::DecodeUtf8(bytes, text, false);
    return FromU16(text);
}

// Where the searched text occurs in a shown line, by the search's own case rule (only a to z
// fold); overlapping occurrences join into one stretch. Pairs of start and end.
std::vector<std::pair<std::size_t, std::size_t>>
Occurrences(const std::u16string& line, const std::u16string& text, bool caseSensitive) {
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    if (text.empty()) {
        return stretches;
    }
    const std::u16string haystack = caseSensitive ? line : engine::UpperCaseAscii(line);
    const std::u16string needle = caseSensitive ? text : engine::UpperCaseAscii(text);
    for (std::size_t at = haystack.find(needle); at != std::u16string::npos;
         at = haystack.find(needle, at + 1)) {
        if (!stretches.empty() && at <= stretches.back().second) {
            stretches.back().second = at + needle.size();
        } else {
            stretches.emplace_back(at, at + needle.size());
        }
    }
    return stretches;
}

// Which drawn stretches take a colour from the pane's palette, so that they take it again when
// the palette changes, as a switch of style changes it.
constexpr int kPaletteRole = QTextFormat::UserProperty;
enum EPaletteRole { NoRole, MarkRole, QuietRole };

// The searched text stands out on a shade of the style's accent (the selection colour), under
// the line's own flags and text colour; a shade, so that the light text of a dark style stays
// readable on it.
QColor MarkColour(const QTextEdit* pane) {
    QColor accent = pane->palette().color(QPalette::Highlight);
    accent.setAlpha(110);
    return accent;
}

// The lines around the hits: between the pane's text colour and its background, nearer the text,
// so that they are quieter than a hit and readable on a light or a dark background alike (the
// palette's placeholder colour is made for the desktop's light fields, not for a style's own).
QColor QuietColour(const QTextEdit* pane) {
    static constexpr float kText = 0.65F;
    const QColor text = pane->palette().color(QPalette::Text);
    const QColor base = pane->palette().color(QPalette::Base);
    const auto mixed = [](float from, float to) { return from * kText + to * (1 - kText); };
    return QColor::fromRgbF(mixed(text.redF(), base.redF()), mixed(text.greenF(), base.greenF()),
                            mixed(text.blueF(), base.blueF()));
}

QTextCharFormat MatchFormat(const QTextEdit* pane) {
    QTextCharFormat format;
    format.setBackground(MarkColour(pane));
    format.setProperty(kPaletteRole, MarkRole);
    return format;
}

struct THighlight {
    std::u16string Text;
    bool CaseSensitive;
    QTextCharFormat Format;
    const engine::TTextPattern* Pattern; // null for a plain text
};

// The first block after the path, the summary and their empty lines: where the lines drawn from
// the file start once the summary is in place.
constexpr int kFirstDrawnBlock = 4;

// What was drawn, block by block from the first drawn: the file's line each shows (0 for none)
// and which blocks are hits.
struct TDrawn {
    std::vector<int> Lines;
    std::vector<int> Hits;

    void Add(int line, bool hit) {
        if (hit) {
            Hits.push_back(static_cast<int>(Lines.size()));
        }
        Lines.push_back(line);
    }
};

// What a pattern matched in a shown line, as start and end pairs; a line the pattern cannot
// decide on shows no mark.
std::vector<std::pair<std::size_t, std::size_t>>
PatternStretches(const engine::TTextPattern& pattern, const std::u16string& line) {
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    try {
        for (const engine::TSpan& span : pattern.Spans(line)) {
            stretches.emplace_back(span.Start, span.End);
        }
    } catch (const engine::EMatchLimit&) {
        stretches.clear();
    }
    return stretches;
}

// Shades what the text or pattern matches in a hit's text, which starts at lineStart in document.
void Highlight(QTextDocument* document, int lineStart, const std::u16string& text,
               const THighlight& highlight) {
    for (const auto& [from, to] :
         highlight.Pattern ? PatternStretches(*highlight.Pattern, text)
                           : Occurrences(text, highlight.Text, highlight.CaseSensitive)) {
        QTextCursor stretch(document);
        stretch.setPosition(lineStart + static_cast<int>(from));
        stretch.setPosition(lineStart + static_cast<int>(to), QTextCursor::KeepAnchor);
        stretch.mergeCharFormat(highlight.Format);
    }
}

// The pane's words, in the user's language (the engine's are English only).
QString HitLabel(int lineNumber) {
    return TPreviewDrawer::tr("Line %1:").arg(lineNumber);
}

QString Summary(int hitCount, const QString& text) {
    return TPreviewDrawer::tr("%n line(s) found containing: %1", nullptr, hitCount).arg(text);
}

int CutMarkLength(const engine::TPreviewHit& hit) {
    return hit.CutBefore ? static_cast<int>(engine::kPreviewCutMark.size()) : 0;
}

// Each hit adds to the format and never takes a flag away, so after the first hit's text every
// later addition, the labels included, is bold, italic and underlined.
void AppendHit(QTextCursor& cursor, QTextCharFormat& format, const engine::TPreviewHit& hit,
               const THighlight& highlight, TDrawn& drawn) {
    format.setFontItalic(true);
    format.setFontUnderline(true);
    cursor.insertBlock(QTextBlockFormat(), format);
    cursor.insertText(HitLabel(hit.LineNumber), format);
    // No explicit brush: the text follows the pane's own text colour, also when the palette
    // changes later.
    format.clearForeground();
    format.setFontWeight(QFont::Bold);
    cursor.insertBlock(QTextBlockFormat(), format);
    // A cut line starts with its mark, which is never part of a match.
    const int lineStart = cursor.position() + CutMarkLength(hit);
    cursor.insertText(FromU16(engine::PreviewLineText(hit)), format);
    Highlight(cursor.document(), lineStart, hit.Text, highlight);
    cursor.insertBlock(QTextBlockFormat(), format);
    drawn.Add(hit.LineNumber, false);
    drawn.Add(hit.LineNumber, true);
    drawn.Add(0, false);
}

// With context: every line numbered, the hits bold, the lines around them and the separators
// between runs in the style's quieter colour.
void AppendNumbered(QTextCursor& cursor, const engine::TPreview& preview,
                    const THighlight& highlight, const QColor& quiet, TDrawn& drawn) {
    QTextCharFormat around;
    around.setForeground(quiet);
    around.setProperty(kPaletteRole, QuietRole);
    QTextCharFormat hitFormat;
    hitFormat.setFontWeight(QFont::Bold);
    int last = 0;
    for (const engine::TPreviewHit& line : preview.Hits) {
        if (last > 0 && line.LineNumber > last + 1) {
            cursor.insertBlock(QTextBlockFormat(), around);
            cursor.insertText(FromU16(std::u16string(engine::kPreviewSeparator)), around);
            drawn.Add(0, false);
        }
        last = line.LineNumber;
        const QTextCharFormat& format = line.Context ? around : hitFormat;
        cursor.insertBlock(QTextBlockFormat(), format);
        const std::u16string shown = engine::PreviewNumberedLine(line);
        const int lineStart =
            cursor.position() +
            static_cast<int>(shown.size() - engine::PreviewLineText(line).size()) +
            CutMarkLength(line);
        cursor.insertText(FromU16(shown), format);
        if (!line.Context) {
            Highlight(cursor.document(), lineStart, line.Text, highlight);
        }
        drawn.Add(line.LineNumber, !line.Context);
    }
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

// One reading that Draw asked for.
struct TPreviewDrawer::TJob {
    std::uint64_t Id;
    std::string Path;
    std::u16string Text;
    bool CaseSensitive;
    std::shared_ptr<const engine::TTextPattern> Pattern;
    int HitLimit;
    int Context;
    std::atomic<bool> Cancel{false};
};

// A reading's result. It passes from the reading thread to the window's thread under the
// drawer's lock, which the sanitizer can see, rather than inside an event, whose handover happens
// in Qt's queue; the event posted after it only wakes the window.
struct TPreviewDrawer::TBuilt {
    explicit TBuilt(std::uint64_t id) : Id(id) {}

    std::uint64_t Id;
    engine::TPreview Preview;
    std::optional<QString> Error; // why the file could not be read
    std::exception_ptr Failure;   // anything else, for the application's handler
};

namespace {

QEvent::Type BuiltKind() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace

TPreviewDrawer::TPreviewDrawer(QTextEdit* pane) : QObject(pane), fPane(pane) {
    pane->installEventFilter(this);
    connect(pane->document(), &QTextDocument::contentsChanged, this, [this] {
        if (fRecolouring) {
            return;
        }
        ++fChanges;
        // A hit marked in a pane that someone else changed would mark whatever is there now.
        if (fCurrentHit >= 0) {
            fCurrentHit = -1;
            fPane->setExtraSelections({});
        }
    });
}

bool TPreviewDrawer::eventFilter(QObject* watched, QEvent* event) {
    // A new style polishes the pane more than once; the colours are taken once it is done.
    if (watched == fPane &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) &&
        !fRecolourDue) {
        fRecolourDue = true;
        QMetaObject::invokeMethod(this, &TPreviewDrawer::Recolour, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void TPreviewDrawer::Recolour() {
    fRecolourDue = false;
    QTextDocument* document = fPane->document();
    struct TStretch {
        int From;
        int Length;
        int Role;
    };
    std::vector<TStretch> stretches;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (const int role = fragment.charFormat().intProperty(kPaletteRole); role != NoRole) {
                stretches.push_back({fragment.position(), fragment.length(), role});
            }
        }
    }
    QTextCharFormat mark;
    mark.setBackground(MarkColour(fPane));
    QTextCharFormat quiet;
    quiet.setForeground(QuietColour(fPane));
    // Only colours change: the drawing stays valid, with its hits and the one marked.
    fRecolouring = true;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const TStretch& stretch : stretches) {
        cursor.setPosition(stretch.From);
        cursor.setPosition(stretch.From + stretch.Length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(stretch.Role == MarkRole ? mark : quiet);
    }
    cursor.endEditBlock();
    fRecolouring = false;
    if (fCurrentHit >= 0) {
        MarkCurrentHit();
    }
}

TPreviewDrawer::~TPreviewDrawer() {
    {
        const std::lock_guard lock(fMutex);
        fQuit = true;
        fNext.reset();
        if (fRunning) {
            fRunning->Cancel = true;
        }
    }
    fWake.notify_one();
    if (fThread.joinable()) {
        fThread.join();
    }
}

void TPreviewDrawer::Draw(const QByteArray& path, const QString& text, bool caseSensitive,
                          const std::function<int()>& readHitLimit,
                          std::function<void(int iHitLimit)> onLimitExceeded,
                          const std::function<int()>& readContext,
                          std::shared_ptr<const engine::TTextPattern> pattern) {
    // Whatever is being read for an earlier selection is no longer wanted.
    fShown = 0;
    fPath = path;
    fBlockLines.clear();
    fHitBlocks.clear();
    fCurrentHit = -1;
    fPane->setExtraSelections({});
    {
        const std::lock_guard lock(fMutex);
        fNext.reset();
        if (fRunning) {
            fRunning->Cancel = true;
        }
    }
    fPane->clear();
    {
        QTextCursor cursor(fPane->document());
        cursor.beginEditBlock();
        cursor.insertText(FromBytes(std::string_view(path.constData(), path.size())),
                          QTextCharFormat());
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.endEditBlock();
    }
    const int iHitLimit = readHitLimit();
    if (text.isEmpty()) {
        return;
    }

    auto job = std::make_shared<TJob>();
    job->Id = ++fLastJob;
    job->Path = path.toStdString();
    job->Text = text.toStdU16String();
    job->CaseSensitive = caseSensitive;
    job->Pattern = pattern;
    job->HitLimit = iHitLimit;
    job->Context = readContext ? std::max(readContext(), 0) : 0;
    fShown = job->Id;
    fChangesAtDraw = fChanges;
    fText = text;
    fCaseSensitive = caseSensitive;
    fPattern = std::move(pattern);
    fHitLimit = iHitLimit;
    fOnLimitExceeded = std::move(onLimitExceeded);
    {
        const std::lock_guard lock(fMutex);
        fNext = std::move(job);
    }
    fWake.notify_one();
    if (!fThread.joinable()) {
        fThread = std::thread([this] { Run(); });
    }
}

// The reading thread: one job at a time, the newest one, each ending at its next chunk once it
// is cancelled. The drawer outlives the thread (its destructor joins it), so posting to it is
// safe; an event still queued when the drawer goes is discarded with it.
void TPreviewDrawer::Run() {
    for (;;) {
        std::shared_ptr<TJob> job;
        {
            std::unique_lock lock(fMutex);
            fWake.wait(lock, [this] { return fQuit || fNext; });
            if (fQuit) {
                return;
            }
            job = std::move(fNext);
            fRunning = job;
        }
        auto built = std::make_unique<TBuilt>(job->Id);
        try {
            built->Preview = engine::BuildPreview(
                job->Path, job->Text, job->CaseSensitive, job->HitLimit, &job->Cancel,
                {.Before = job->Context, .After = job->Context}, job->Pattern.get());
        } catch (const engine::EFileError& error) {
            built->Error = FromBytes(error.what());
        } catch (...) {
            built->Failure = std::current_exception();
        }
        {
            const std::lock_guard lock(fMutex);
            fRunning.reset();
            if (job->Cancel) {
                continue;
            }
            fBuilt = std::move(built);
        }
        QCoreApplication::postEvent(this, new QEvent(BuiltKind()));
    }
}

void TPreviewDrawer::customEvent(QEvent* event) {
    if (event->type() != BuiltKind()) {
        return;
    }
    std::unique_ptr<TBuilt> taken;
    {
        const std::lock_guard lock(fMutex);
        taken = std::move(fBuilt);
    }
    if (!taken || taken->Id != fShown) {
        return;
    }
    TBuilt& built = *taken;
    fShown = 0;
    if (fChanges != fChangesAtDraw) {
        return;
    }
    if (built.Failure) {
        std::rethrow_exception(built.Failure);
    }
    Finish(built);
}

void TPreviewDrawer::Finish(TBuilt& built) {
    QTextDocument* document = fPane->document();
    if (built.Error) {
        // A file deleted or made unreadable since the search is an ordinary event: say why
        // instead of ending the program, and keep only the path and one empty line above.
        QTextCursor cursor(document->findBlockByNumber(2));
        cursor.insertText(*built.Error, QTextCharFormat());
        return;
    }
    const engine::TPreview& preview = built.Preview;
    const std::u16string wanted = fText.toStdU16String();
    TDrawn drawn;
    {
        // One edit block: the document lays itself out once, not once per line.
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        const THighlight highlight{wanted, fCaseSensitive, MatchFormat(fPane), fPattern.get()};
        if (preview.WithContext) {
            AppendNumbered(cursor, preview, highlight, QuietColour(fPane), drawn);
        } else {
            QTextCharFormat format;
            for (const engine::TPreviewHit& hit : preview.Hits) {
                AppendHit(cursor, format, hit, highlight, drawn);
            }
        }
        cursor.endEditBlock();
    }
    const QString summary = Summary(preview.MatchCount(), fText);
    if (preview.LimitExceeded && fOnLimitExceeded) {
        // The warning runs its own event loop, during which the pane may be cleared or refilled,
        // or even destroyed with its window, and this drawer with it.
        const QPointer<TPreviewDrawer> guard(this);
        const std::uint64_t changes = fChanges;
        const std::function<void(int)> warn = fOnLimitExceeded;
        warn(fHitLimit);
        if (!guard || fChanges != changes) {
            return;
        }
    }
    FillThirdLine(document, summary);
    fBlockLines = std::move(drawn.Lines);
    fHitBlocks = std::move(drawn.Hits);
    fChangesDrawn = fChanges;
}

int TPreviewDrawer::HitCount() const {
    return fChanges == fChangesDrawn ? static_cast<int>(fHitBlocks.size()) : 0;
}

void TPreviewDrawer::MoveToHit(int step) {
    const int count = HitCount();
    if (count == 0) {
        return;
    }
    if (fCurrentHit < 0) {
        fCurrentHit = step > 0 ? 0 : count - 1;
    } else {
        fCurrentHit = ((fCurrentHit + step) % count + count) % count;
    }
    fPane->setTextCursor(MarkCurrentHit());
    fPane->ensureCursorVisible();
}

QTextCursor TPreviewDrawer::MarkCurrentHit() {
    const QTextBlock block = fPane->document()->findBlockByNumber(
        kFirstDrawnBlock + fHitBlocks[static_cast<std::size_t>(fCurrentHit)]);
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(block);
    QColor shade = fPane->palette().color(QPalette::Highlight);
    shade.setAlpha(60);
    mark.format.setBackground(shade);
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    fPane->setExtraSelections({mark});
    return mark.cursor;
}

int TPreviewDrawer::LineAt(int blockNumber) const {
    const int index = blockNumber - kFirstDrawnBlock;
    if (fChanges != fChangesDrawn || index < 0 || index >= static_cast<int>(fBlockLines.size())) {
        return 0;
    }
    return fBlockLines[static_cast<std::size_t>(index)];
}
