// The pattern modes of the name and text fields: chosen from each field's menu, stored once the
// user picks one, compiled when a search starts.
#include "gui/fMain.h"

#include "CommonConsts.h"
#include "engine/report/SearchRequest.h"
#include "gui/MessageBoxes.h"
#include "gui/PatternErrorText.h"
#include "gui/PatternModes.h"
#include "gui/WindowSettings.h"
#include "settings/RegistryUtils.h"

#include <QCheckBox>
#include <QCompleter>
#include <QLineEdit>

#include <array>
#include <optional>
#include <string>
#include <vector>

using namespace CommonConsts;

namespace {

// The stored words for each field's modes, in the order of the menus.
constexpr std::array<const char*, 3> kNameModes = {"contains", "wildcards", "regular expression"};
constexpr std::array<const char*, 3> kTextModes = {"contains", "whole word", "regular expression"};

// The stored mode, or the designed one when none is stored or the file cannot be read: a mode
// is a convenience, not worth failing a start for.
int StoredMode(const char* valueName, const std::array<const char*, 3>& words) {
    std::optional<std::string> stored;
    try {
        stored = ReadRegStringIfPresent(platform::HKEY_CURRENT_USER, SettingsKey, valueName);
    } catch (const std::exception&) {
        return 0;
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (stored && *stored == words[i]) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

// The recent entries' modes, as stored: the mode's word and the entry, at the first tab, which no
// word holds. An entry searched in Contains has none, so a list of a user who never chose a mode
// is never written, and the recent entries' own list stays as it was.
std::vector<std::string> StoredEntryModes(const char* valueName) {
    try {
        return ReadStringListIfPresent(valueName).value_or(std::vector<std::string>());
    } catch (const std::exception&) {
        return {};
    }
}

int EntryMode(const char* valueName, const std::array<const char*, 3>& words,
              const QString& entry) {
    const std::string wanted = entry.toStdString();
    for (const std::string& stored : StoredEntryModes(valueName)) {
        const std::size_t tab = stored.find('\t');
        if (tab != std::string::npos && stored.compare(tab + 1, std::string::npos, wanted) == 0) {
            for (std::size_t i = 0; i < words.size(); ++i) {
                if (stored.compare(0, tab, words[i]) == 0) {
                    return static_cast<int>(i);
                }
            }
        }
    }
    return 0;
}

void RememberEntryMode(const char* valueName, const std::array<const char*, 3>& words,
                       const QString& entry, int mode) {
    if (entry.isEmpty()) {
        return;
    }
    const std::vector<std::string> before = StoredEntryModes(valueName);
    const std::string text = entry.toStdString();
    std::vector<std::string> after;
    if (mode != 0) {
        after.push_back(std::string(words[static_cast<std::size_t>(mode)]) + '\t' + text);
    }
    for (const std::string& stored : before) {
        const std::size_t tab = stored.find('\t');
        const bool same =
            tab != std::string::npos && stored.compare(tab + 1, std::string::npos, text) == 0;
        if (!same && after.size() < static_cast<std::size_t>(RecentEntryCount)) {
            after.push_back(stored);
        }
    }
    if (after != before) {
        WriteStringList(valueName, after);
    }
}

} // namespace

void TMain::RememberPatternModes() {
    RememberEntryMode(RecentFileNameModesValue, kNameModes, eFileName->text(), fNameMode->Mode());
    RememberEntryMode(RecentTextModesValue, kTextModes, eText->text(), fTextMode->Mode());
}

// Recalling a recent entry recalls the mode it was searched with.
void TMain::ConnectRecentModes() {
    connect(eFileName->completer(), qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& entry) {
                fNameMode->Choose(EntryMode(RecentFileNameModesValue, kNameModes, entry));
            });
    connect(eText->completer(), qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& entry) {
                fTextMode->Choose(EntryMode(RecentTextModesValue, kTextModes, entry));
            });
}

void TMain::CreatePatternModes() {
    fNameMode = new TPatternModeButton(eFileName, QStringLiteral("aNameMode"),
                                       {{tr("Contains"), QStringLiteral("ab")},
                                        {tr("Wildcards (*, ?, [...])"), QStringLiteral("*?")},
                                        {tr("Regular expression"), QStringLiteral(".*")}});
    fTextMode = new TPatternModeButton(eText, QStringLiteral("aTextMode"),
                                       {{tr("Contains"), QStringLiteral("ab")},
                                        {tr("Whole word"), QStringLiteral("W")},
                                        {tr("Regular expression"), QStringLiteral(".*")}});
    fNameMode->SetMode(StoredMode(NameModeValue, kNameModes));
    fTextMode->SetMode(StoredMode(TextModeValue, kTextModes));
    connect(fNameMode, &TPatternModeButton::ModeChanged, this, [](int mode) {
        WriteRegString(platform::HKEY_CURRENT_USER, SettingsKey, NameModeValue,
                       kNameModes[static_cast<std::size_t>(mode)]);
    });
    connect(fTextMode, &TPatternModeButton::ModeChanged, this, [](int mode) {
        WriteRegString(platform::HKEY_CURRENT_USER, SettingsKey, TextModeValue,
                       kTextModes[static_cast<std::size_t>(mode)]);
    });
}

bool TMain::TakePatterns(engine::TSearchRequest& request) {
    request.Name = eFileName->text().toStdU16String();
    request.NameMode = static_cast<engine::ENameMode>(fNameMode->Mode());
    request.Text = eText->text().toStdU16String();
    request.TextMode = static_cast<engine::ETextMode>(fTextMode->Mode());
    request.CaseSensitive = cbCaseSensitive->isChecked();
    const std::optional<engine::TPatternFault> fault = engine::CompilePatterns(request);
    if (!fault) {
        return true;
    }
    QString field;
    if (fault->Field == engine::EPatternField::Name) {
        field = request.NameMode == engine::ENameMode::Wildcards
                    ? tr("The file name is not a valid wildcard pattern")
                    : tr("The file name is not a valid regular expression");
    } else {
        field = request.TextMode == engine::ETextMode::RegularExpression
                    ? tr("The text to find is not a valid regular expression")
                    : tr("The text to find is not a valid word");
    }
    ShowMessageBox(this, QMessageBox::Warning, PatternErrorText(field, fault->Error));
    return false;
}
