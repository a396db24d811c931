/*
 * Keeps a field's recent entries and offers them in a drop-down list. Load and Add both build the
 * list through WithRecentEntry, so stored and new entries obey the same limits, and both announce
 * it with Changed. TRecentCompleter copies the entries into its model at each Changed and never
 * alters them itself.
 */
#include "gui/RecentEntries.h"

#include "CommonConsts.h"
#include "gui/WindowSettings.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

#include <cstdio>
#include <string>
#include <vector>

namespace {

qsizetype TotalLength(const QStringList& list) {
    qsizetype total = 0;
    for (const QString& entry : list) {
        total += entry.size();
    }
    return total;
}

} // namespace

QStringList WithRecentEntry(QStringList list, const QString& entry, int count) {
    if (entry.isEmpty() || entry.size() > CommonConsts::RecentEntryMostLength) {
        return list;
    }
    // Removing first moves a repeated entry instead of doubling it: "b" added to a, b gives b, a.
    list.removeAll(entry);
    list.prepend(entry);
    while (list.size() > count || TotalLength(list) > CommonConsts::RecentEntriesMostTotal) {
        list.removeLast();
    }
    return list;
}

// Only the pointer is kept, so the name must outlive this object.
TRecentEntries::TRecentEntries(QObject* parent, const char* valueName)
    : QObject(parent), fValueName(valueName) {}

void TRecentEntries::Load() {
    const std::vector<std::string> stored =
        ReadStringListIfPresent(fValueName).value_or(std::vector<std::string>());
    // A file edited by hand may repeat an entry or hold more than the list keeps: read from the
    // oldest, each entry is added as a search would add it.
    QStringList entries;
    // A stored x, y, x is added as x, y, x from the back and ends as x, y: the repeated entry
    // keeps its latest place.
    for (auto entry = stored.rbegin(); entry != stored.rend(); ++entry) {
        const QString text = QString::fromStdString(*entry);
        entries = WithRecentEntry(entries, text, CommonConsts::RecentEntryCount);
    }
    fEntries = entries;
    emit Changed();
}

void TRecentEntries::Add(const QString& entry) {
    const QStringList entries = WithRecentEntry(fEntries, entry, CommonConsts::RecentEntryCount);
    // Repeating the latest search, or adding an entry that is refused, ends here with no write and
    // no signal.
    if (entries == fEntries) {
        return;
    }
    fEntries = entries;
    std::vector<std::string> stored;
    for (const QString& e : fEntries) {
        stored.push_back(e.toStdString());
    }
    try {
        WriteStringList(fValueName, stored);
    } catch (const platform::ERegistryValueTooLarge& error) {
        std::fprintf(stderr, "quindle: %s\n", error.what());
    }
    emit Changed();
}

TRecentCompleter::TRecentCompleter(QLineEdit* edit, TRecentEntries* entries)
    : QObject(edit), fEdit(edit), fModel(new QStringListModel(this)),
      fCompleter(new QCompleter(fModel, this)) {
    fCompleter->setObjectName(edit->objectName() + QStringLiteral("Completer"));
    fCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    fCompleter->setFilterMode(Qt::MatchContains);
    fCompleter->setCompletionMode(QCompleter::PopupCompletion);
    fCompleter->setMaxVisibleItems(CommonConsts::RecentEntryCount);
    edit->setCompleter(fCompleter);
    edit->installEventFilter(this);
    connect(entries, &TRecentEntries::Changed, this,
            [this, entries] { fModel->setStringList(entries->Entries()); });
    // Entries loaded before this object was made sent their Changed too early to be heard.
    fModel->setStringList(entries->Entries());
}

bool TRecentCompleter::eventFilter(QObject* watched, QEvent* event) {
    // Once the list is open, Down is left to move through it. Down with Alt also passes, as
    // TPatternModeButton opens its menu with that.
    if (watched == fEdit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier &&
        !fCompleter->popup()->isVisible() && fModel->rowCount() > 0) {
        // An empty prefix matches every entry, so the whole list opens whatever the field holds.
        fCompleter->setCompletionPrefix(QString());
        fCompleter->complete();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
