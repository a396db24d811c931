// The pattern modes of the name and text fields: chosen from each field's menu, stored once the
// user picks one, compiled when a search starts.
#include "gui/fMain.h"

#include "CommonConsts.h"
#include "gui/MessageBoxes.h"
#include "gui/PatternErrorText.h"
#include "gui/PatternModes.h"
#include "settings/RegistryUtils.h"

#include <QCheckBox>
#include <QLineEdit>

#include <array>
#include <optional>
#include <string>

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

} // namespace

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

bool TMain::CompilePatterns(std::shared_ptr<const engine::TNamePattern>& name,
                            std::shared_ptr<const engine::TTextPattern>& text) {
    const auto nameMode = static_cast<engine::ENameMode>(fNameMode->Mode());
    const auto textMode = static_cast<engine::ETextMode>(fTextMode->Mode());
    QString field;
    try {
        // An empty field lists every name, or tests no text, in any mode.
        if (nameMode != engine::ENameMode::Contains && !eFileName->text().isEmpty()) {
            field = nameMode == engine::ENameMode::Wildcards
                        ? tr("The file name is not a valid wildcard pattern")
                        : tr("The file name is not a valid regular expression");
            name = std::make_shared<const engine::TNamePattern>(eFileName->text().toStdU16String(),
                                                                nameMode);
        }
        if (textMode != engine::ETextMode::Contains && !eText->text().isEmpty()) {
            field = textMode == engine::ETextMode::RegularExpression
                        ? tr("The text to find is not a valid regular expression")
                        : tr("The text to find is not a valid word");
            text = std::make_shared<const engine::TTextPattern>(
                eText->text().toStdU16String(), textMode, cbCaseSensitive->isChecked());
        }
    } catch (const engine::EPatternError& error) {
        ShowMessageBox(this, QMessageBox::Warning, PatternErrorText(field, error));
        return false;
    }
    return true;
}
