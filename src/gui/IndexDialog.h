// The content index's settings: whether searches keep an index of the folders they read, how
// much room all indexes may take, and a way to delete them. A dialog of its own, reached from
// the Info menu, since the Options page has no room left for them.
#pragma once

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QLabel;
class QSpinBox;

class TIndexDialog : public QDialog {
    Q_OBJECT

public:
    explicit TIndexDialog(QWidget* parent);

    // Whether a search should keep and use the index, and its budget in bytes, as stored.
    static bool IndexChosen();
    static std::int64_t StoredBudget();

private:
    // Stores what changed: a value is written once it differs from its default or is already
    // stored, so that a user who never chose leaves the settings file as it was.
    void Store();
    void DeleteIndexes();

    QCheckBox* cbKeepIndex;
    QSpinBox* eIndexBudget;
    QLabel* lIndexOutcome;
};
