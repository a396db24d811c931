/*
 * Moves two settings between the dialog's controls and the settings file. The constructor fills
 * the controls through IndexChosen and StoredBudget, which can also be called without a dialog, so
 * defaults and limits are applied in one place. Edits stay in the controls until OK runs Store;
 * Cancel drops them. DeleteIndexes stands apart: it acts as soon as its button is clicked, and a
 * later Cancel does not undo it.
 */
#include "gui/IndexDialog.h"

#include "CommonConsts.h"
#include "engine/index/ContentIndex.h"
#include "gui/WindowSettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

using namespace CommonConsts;

static_assert(std::int64_t{DefaultIndexBudgetMiB} << 20 == engine::kDefaultIndexBudget,
              "the window's default budget is the engine's");

TIndexDialog::TIndexDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("IndexDialog"));
    setWindowTitle(tr("Content Index"));

    cbKeepIndex = new QCheckBox(tr("Keep an index of searched folders (faster repeat searches)"));
    cbKeepIndex->setObjectName(QStringLiteral("cbKeepIndex"));
    cbKeepIndex->setChecked(IndexChosen());

    eIndexBudget = new QSpinBox;
    eIndexBudget->setObjectName(QStringLiteral("eIndexBudget"));
    eIndexBudget->setRange(MinIndexBudgetMiB, MaxIndexBudgetMiB);
    eIndexBudget->setSuffix(tr(" MiB"));
    eIndexBudget->setValue(static_cast<int>(StoredBudget() >> 20));
    eIndexBudget->setToolTip(
        tr("Room for the indexes of all folders together; the least recently searched go first"));

    auto* deleteButton = new QPushButton(tr("Delete the Index"));
    deleteButton->setObjectName(QStringLiteral("bDeleteIndex"));
    // Push buttons in a dialog are auto-default, so Enter would press this one while it has the
    // focus; deleting must take a deliberate click or Space.
    deleteButton->setAutoDefault(false);
    connect(deleteButton, &QPushButton::clicked, this, &TIndexDialog::DeleteIndexes);
    lIndexOutcome = new QLabel;
    lIndexOutcome->setObjectName(QStringLiteral("lIndexOutcome"));
    lIndexOutcome->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Stored before accept, so that code waiting for the dialog's result finds the new values
    // already written.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Store();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(tr("Size budget:"), eIndexBudget);
    // The controls above were made without a parent; the layout set on the dialog hands them to
    // it, and it deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cbKeepIndex);
    layout->addLayout(form);
    layout->addWidget(deleteButton, 0, Qt::AlignLeft);
    layout->addWidget(lIndexOutcome);
    layout->addStretch();
    layout->addWidget(buttons);
}

bool TIndexDialog::IndexChosen() {
    return ReadIntegerIfPresent(ContentIndexValue).value_or(0) != 0;
}

std::int64_t TIndexDialog::StoredBudget() {
    const std::int32_t mib =
        std::clamp(ReadIntegerIfPresent(IndexBudgetValue).value_or(DefaultIndexBudgetMiB),
                   MinIndexBudgetMiB, MaxIndexBudgetMiB);
    // Widened before the shift: 2048 MiB is 2147483648 bytes, one more than 32 signed bits hold.
    return std::int64_t{mib} << 20;
}

void TIndexDialog::Store() {
    std::vector<TRegWrite> values;
    // Unchecked with nothing stored writes nothing; unchecked over a stored 1 must write 0, or the
    // index would stay chosen.
    if (cbKeepIndex->isChecked() || ReadIntegerIfPresent(ContentIndexValue)) {
        values.push_back({ContentIndexValue, cbKeepIndex->isChecked() ? 1 : 0});
    }
    if (eIndexBudget->value() != DefaultIndexBudgetMiB || ReadIntegerIfPresent(IndexBudgetValue)) {
        values.push_back({IndexBudgetValue, eIndexBudget->value()});
    }
    if (!values.empty()) {
        WriteSettings(values);
    }
}

void TIndexDialog::DeleteIndexes() {
    int deleted = 0;
    if (engine::DeleteIndexes({}, &deleted)) {
        lIndexOutcome->setText(deleted > 0 ? tr("The index has been deleted.")
                                           : tr("There was no index to delete."));
    } else {
        // Taken before tr and the string conversions run, since they may change errno.
        const int error = errno;
        lIndexOutcome->setText(
            tr("The index in %1 could not be deleted: %2")
                .arg(QFile::decodeName(QByteArray::fromStdString(engine::DefaultIndexFolder())),
                     QString::fromLocal8Bit(std::strerror(error))));
    }
}
