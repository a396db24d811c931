// What the user searched for lately: the last distinct entries of a field, kept in the settings.
#pragma once

#include <QObject>
#include <QStringList>

class QCompleter;
class QLineEdit;
class QStringListModel;

// The list with the entry in front and its earlier copy gone, at most count long and its entries
// together at most RecentEntriesMostTotal characters, the oldest dropped first; an empty entry,
// or one longer than RecentEntryMostLength, changes nothing.
QStringList WithRecentEntry(QStringList list, const QString& entry, int count);

// The entries of one settings value, latest first. Read with Load, which stores nothing; Add
// stores the list only when it changes, so a settings file stays as it was until the first search.
class TRecentEntries : public QObject {
    Q_OBJECT

public:
    TRecentEntries(QObject* parent, const char* valueName);

    // Throws ERegistryException for a stored value of the wrong type.
    void Load();
    // A list the settings file has no room for is kept for this session only, and said so on
    // standard error: the search it belongs to goes on.
    void Add(const QString& entry);
    QStringList Entries() const { return fEntries; }

signals:
    void Changed();

private:
    const char* fValueName;
    QStringList fEntries;
};

// Offers a field's recent entries: the entries holding what is typed drop down below the field
// as it is typed, and Down opens them all. The field stays a plain edit.
class TRecentCompleter : public QObject {
    Q_OBJECT

public:
    TRecentCompleter(QLineEdit* edit, TRecentEntries* entries);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* fEdit;
    QStringListModel* fModel;
    QCompleter* fCompleter;
};
