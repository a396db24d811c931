// The filters on the Options page: which files every search leaves out by their date, their
// size or a hidden name. A search takes them as shown and stores them; Apply stores them too.
#include "gui/fMain.h"

#include "CommonConsts.h"
#include "gui/DigitsEdit.h"
#include "gui/SearchFilters.h"
#include "gui/WindowSettings.h"
#include "platform/registry/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTabWidget>
#include <QTimer>

#include <tuple>
#include <utility>

using namespace CommonConsts;

namespace {

constexpr int RowHeight = 21;
// Long enough for any size a disk holds, short enough that any number fits in 64 bits in GB.
constexpr int SizeDigits = 9;

QLabel* FilterLabel(QWidget* page, const QString& text, int left, int top, QWidget* buddy) {
    auto* label = new QLabel(text, page);
    label->move(left, top + 3);
    label->adjustSize();
    label->setBuddy(buddy);
    return label;
}

// The field's number with the unit beside it, as stored ("10 MB"); empty for an empty field.
QString SizeChoice(const QLineEdit* edit, const QComboBox* unit) {
    bool ok = false;
    const qlonglong number = edit->text().toLongLong(&ok);
    return ok ? QStringLiteral("%1 %2").arg(number).arg(SizeUnits().value(unit->currentIndex()))
              : QString();
}

void ShowSizeChoice(const QString& stored, QLineEdit* edit, QComboBox* unit) {
    const QStringList parts = stored.split(QLatin1Char(' '));
    if (SizeBytes(stored)) {
        edit->setText(parts[0]);
        unit->setCurrentIndex(static_cast<int>(SizeUnits().indexOf(parts[1])));
    }
}

// Written when the user has chosen something other than what filters nothing, or over an earlier
// choice, so that a file of a user who never filtered stays as it was.
bool Chosen(const char* name, bool filtersSomething) {
    if (filtersSomething) {
        return true;
    }
    return IsSettingStored(name);
}

void StoreInteger(const char* name, int value, bool filtersSomething) {
    if (Chosen(name, filtersSomething)) {
        WriteSettings({{name, value}});
    }
}

void StoreText(const char* name, const QString& value, bool filtersSomething) {
    if (Chosen(name, filtersSomething)) {
        WriteSettings({{name, value.toStdString()}});
    }
}

} // namespace

void TMain::CreateFilterControls() {
    // Three rows below the skip list, in the room the designed groups leave on the right.
    constexpr int Left = 442;
    constexpr int Field = 495;
    constexpr int ModifiedTop = 29;
    constexpr int SizeTop = 53;
    constexpr int HiddenTop = 79;

    cbModified = new QComboBox(tbOptions);
    cbModified->setObjectName(QStringLiteral("cbModified"));
    cbModified->addItems({tr("Any time"), tr("Last day"), tr("Last week"), tr("Last month"),
                          tr("Last year"), tr("Between")});
    cbModified->setToolTip(tr("List only files whose contents changed in this time"));
    cbModified->setGeometry(Field, ModifiedTop, 85, RowHeight);
    FilterLabel(tbOptions, tr("Modified:"), Left, ModifiedTop, cbModified);
    const auto dateEdit = [this](const char* name, int left, const QString& tip) {
        auto* edit = new QDateEdit(QDate::currentDate(), tbOptions);
        edit->setObjectName(QLatin1String(name));
        edit->setCalendarPopup(true);
        edit->setToolTip(tip);
        edit->setEnabled(false);
        edit->setGeometry(left, ModifiedTop, 84, RowHeight);
        return edit;
    };
    deModifiedFrom = dateEdit("deModifiedFrom", 584, tr("The first day of the range"));
    deModifiedFrom->setDate(QDate::currentDate().addMonths(-1));
    deModifiedTo = dateEdit("deModifiedTo", 668, tr("The last day of the range"));
    FitDateFormats();
    connect(cbModified, &QComboBox::currentIndexChanged, this, [this](int index) {
        deModifiedFrom->setEnabled(index == TFilterChoices::mBetween);
        deModifiedTo->setEnabled(index == TFilterChoices::mBetween);
    });

    const auto sizeField = [this](const char* name, const char* unitName, int left) {
        auto* edit = new QLineEdit(tbOptions);
        edit->setObjectName(QLatin1String(name));
        new TDigitsEditFilter(edit, SizeDigits);
        edit->setGeometry(left, SizeTop, 40, RowHeight);
        auto* unit = new QComboBox(tbOptions);
        unit->setObjectName(QLatin1String(unitName));
        unit->addItems(ShownSizeUnits());
        unit->setCurrentIndex(2);
        unit->setToolTip(SizeUnitsRule());
        unit->setGeometry(left + 43, SizeTop, 56, RowHeight);
        return std::pair{edit, unit};
    };
    std::tie(eMinimumSize, cbMinimumSizeUnit) = sizeField("eMinimumSize", "cbMinimumSizeUnit", 512);
    std::tie(eMaximumSize, cbMaximumSizeUnit) = sizeField("eMaximumSize", "cbMaximumSizeUnit", 653);
    eMinimumSize->setToolTip(tr("Leave empty for no lower bound"));
    eMaximumSize->setToolTip(tr("Leave empty for no upper bound"));
    FilterLabel(tbOptions, tr("Size at least"), Left, SizeTop, eMinimumSize);
    FilterLabel(tbOptions, tr("at most"), 614, SizeTop, eMaximumSize);

    cbIncludeHidden = new QCheckBox(tr("Include hidden files and folders"), tbOptions);
    cbIncludeHidden->setObjectName(QStringLiteral("cbIncludeHidden"));
    cbIncludeHidden->setToolTip(tr("Files and folders whose name starts with \".\""));
    cbIncludeHidden->setChecked(true);
    cbIncludeHidden->setGeometry(Left, HiddenTop, 250, 17);

    // The next search takes the filters as they are shown, so the notice follows each change.
    const auto changed = [this] { ShowActiveFilters(); };
    connect(cbModified, &QComboBox::currentIndexChanged, this, changed);
    for (QDateEdit* edit : {deModifiedFrom, deModifiedTo}) {
        connect(edit, &QDateEdit::dateChanged, this, changed);
    }
    for (QLineEdit* edit : {eMinimumSize, eMaximumSize}) {
        connect(edit, &QLineEdit::textChanged, this, changed);
    }
    for (QComboBox* unit : {cbMinimumSizeUnit, cbMaximumSizeUnit}) {
        connect(unit, &QComboBox::currentIndexChanged, this, changed);
    }
    connect(cbIncludeHidden, &QCheckBox::toggled, this, changed);
}

// The locale's short date where it fits the field; else shortened, the year to two digits and
// then a month's name to its number, so that no date is shown cut.
void TMain::FitDateFormats() {
    for (QDateEdit* edit : {deModifiedFrom, deModifiedTo}) {
        QString format = edit->locale().dateFormat(QLocale::ShortFormat);
        edit->setDisplayFormat(format);
        for (const auto& [from, to] :
             {std::pair{"yyyy", "yy"}, std::pair{"MMMM", "MM"}, std::pair{"MMM", "MM"}}) {
            if (edit->sizeHint().width() <= edit->width()) {
                break;
            }
            edit->setDisplayFormat(format.replace(QLatin1String(from), QLatin1String(to)));
        }
    }
}

void TMain::LoadFilters() {
    const TFilterChoices stored = TFilterChoices::Stored();
    cbModified->setCurrentIndex(stored.Modified);
    if (stored.From.isValid()) {
        deModifiedFrom->setDate(stored.From);
    }
    if (stored.To.isValid()) {
        deModifiedTo->setDate(stored.To);
    }
    ShowSizeChoice(stored.MinimumSize, eMinimumSize, cbMinimumSizeUnit);
    ShowSizeChoice(stored.MaximumSize, eMaximumSize, cbMaximumSizeUnit);
    cbIncludeHidden->setChecked(stored.IncludeHidden);
    ShowActiveFilters();
}

TFilterChoices TMain::ChosenFilters() const {
    TFilterChoices choices;
    choices.Modified = cbModified->currentIndex();
    choices.From = deModifiedFrom->date();
    choices.To = deModifiedTo->date();
    choices.MinimumSize = SizeChoice(eMinimumSize, cbMinimumSizeUnit);
    choices.MaximumSize = SizeChoice(eMaximumSize, cbMaximumSizeUnit);
    choices.IncludeHidden = cbIncludeHidden->isChecked();
    return choices;
}

namespace {

// Why nothing could pass the filters; empty when something can.
QString FilterFault(const TFilterChoices& filters) {
    QString fault;
    const std::optional<std::int64_t> least = SizeBytes(filters.MinimumSize);
    const std::optional<std::int64_t> most = SizeBytes(filters.MaximumSize);
    if (filters.Modified == TFilterChoices::mBetween && filters.From > filters.To) {
        fault =
            TMain::tr("The \"Modified\" range is empty: its first day, %1, is after its last, %2.")
                .arg(QLocale().toString(filters.From, QLocale::ShortFormat),
                     QLocale().toString(filters.To, QLocale::ShortFormat));
    } else if (least && most && *least > *most) {
        fault = TMain::tr("The \"Size\" range is empty: at least %1 is more than at most %2.")
                    .arg(ShownSize(filters.MinimumSize), ShownSize(filters.MaximumSize));
    }
    return fault;
}

} // namespace

bool TMain::CheckFilters(const TFilterChoices& filters) {
    const QString fault = FilterFault(filters);
    if (fault.isEmpty()) {
        return true;
    }
    if (!fStartedByTyping) {
        PageControl1->setCurrentWidget(tbOptions);
    }
    Tell(QMessageBox::Critical, fault);
    return false;
}

void TMain::StoreFilters(const TFilterChoices& filters) {
    const bool between = filters.Modified == TFilterChoices::mBetween;
    StoreInteger(ModifiedFilterValue, filters.Modified,
                 filters.Modified != TFilterChoices::mAnyTime);
    StoreText(ModifiedFromValue, filters.From.toString(Qt::ISODate), between);
    StoreText(ModifiedToValue, filters.To.toString(Qt::ISODate), between);
    StoreText(MinimumSizeValue, filters.MinimumSize, !filters.MinimumSize.isEmpty());
    StoreText(MaximumSizeValue, filters.MaximumSize, !filters.MaximumSize.isEmpty());
    StoreInteger(IncludeHiddenValue, filters.IncludeHidden ? 1 : 0, !filters.IncludeHidden);
}

void TMain::ShowActiveFilters() {
    // While a search runs the notice keeps saying what that search leaves out.
    if (lFilters == nullptr || tNotificationTimer->isActive()) {
        return;
    }
    // A choice no file could pass is refused by the search, which then leaves nothing out.
    const TFilterChoices chosen = ChosenFilters();
    const QString description = FilterFault(chosen).isEmpty() ? chosen.Description() : QString();
    lFilters->setText(tr("Filtered: %1").arg(description));
    lFilters->setToolTip(tr("Every search leaves out what the filters on the Options page leave "
                            "out."));
    lFilters->setVisible(!description.isEmpty());
}
