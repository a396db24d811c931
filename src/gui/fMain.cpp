/*
 * Builds the main window of a file search: a search page and an options page in a tab widget on
 * top, the results list beside a preview below, and a status bar. The constructor calls the Create
 * functions in a fixed order, because later ones use widgets and actions that earlier ones made.
 * Menus, buttons and shortcuts share the same QAction objects, whose handlers run through Guarded.
 * The pages' controls are placed by pixel, so with a translated language the captions are measured
 * and shifted first, and the pages' minimum widths are taken afterwards.
 */
#include "gui/fMain.h"

#include "ApplicationConsts.h"
#include "CommonConsts.h"
#include "engine/report/SearchThread.h"
#include "gui/ActionBinding.h"
#include "gui/Application.h"
#include "gui/DigitsEdit.h"
#include "gui/ListWidthKeeper.h"
#include "gui/SearchFilters.h"
#include "gui/hit/PreviewPane.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Sizes in pixels that have to agree with each other. The preview starts with what the list and
// the splitter handle leave: 859 - 507 - 3 = 349.
constexpr int DesignedClientWidth = 859;
constexpr int DesignedClientHeight = 448;
constexpr int PageControlHeight = 129;
constexpr int ResultsWidth = 507;
constexpr int StatusBarHeight = 19;
constexpr int Panel0Width = 204;
constexpr int FileActionsHeight = 44;

// The fallback is used when the icon theme has no icon of that name. It comes from the
// application's style, so a QApplication must exist before this is called.
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(QLatin1String(name), qApp->style()->standardIcon(fallback));
}

// Returns the edit alone; the label belongs to the page and can be reached as the label whose
// buddy is this edit. The label fills all the room on the left: for an edit at x 128 it starts at
// 0 and is 125 wide.
QLineEdit* CreateLabelledEdit(QWidget* page, const QString& objectName, const QString& caption,
                              const QRect& geometry) {
    auto* edit = new QLineEdit(page);
    edit->setObjectName(objectName);
    edit->setGeometry(geometry);
    // The label stands on the edit's left, 3 pixels away, as buddy so that it names the edit.
    auto* label = new QLabel(caption, page);
    label->setBuddy(edit);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(0, geometry.top(), geometry.left() - 3, geometry.height());
    return edit;
}

QLabel* CreateLabel(QWidget* parent, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->move(left, top);
    // Gives the label the size of its text at once. KeepBeforeField and KeepUnitInGroup read the
    // label's geometry, which no layout would set for them.
    label->adjustSize();
    return label;
}

// It is added to QRect::right(), which is the last pixel inside the rectangle, so a field placed
// at right() + 4 has 3 free pixels before it.
constexpr int CaptionGap = 4;

// A translated caption that runs into the field it names moves left to end before it.
void KeepBeforeField(QLabel* label) {
    const QWidget* field = label->buddy();
    // Leaves alone a label without a buddy, such as a unit behind its field, one whose field has
    // another parent, as their coordinates could not be compared, and one whose field does not
    // stand to its right on the same row, such as the editor caption above its edit.
    if (field == nullptr || field->parentWidget() != label->parentWidget() ||
        field->x() <= label->x() || field->y() > label->geometry().bottom()) {
        return;
    }
    // For a field at x 193 and a label from 153 to 205, the overrun is 205 + 4 - 193 = 16, so the
    // label moves to 137 and ends at 189. It stops at x 0, so a caption longer than the whole room
    // still overlaps its field.
    const int overrun = label->geometry().right() + CaptionGap - field->x();
    if (overrun > 0) {
        label->move(std::max(0, label->x() - overrun), label->y());
    }
}

// A translated unit that would run past the group of its row moves left with its field, which
// then keeps the room its digits need and follows its caption closely.
void KeepUnitInGroup(const QLabel* caption, QLineEdit* field, QLabel* unit, int digits) {
    // A unit that fits keeps the designed places of the whole row.
    if (unit->geometry().right() <= unit->parentWidget()->contentsRect().right()) {
        return;
    }
    constexpr int framePadding = 12;
    // The field can shrink but not grow: it takes the width of that many zeros plus the padding,
    // or its present width if that is smaller.
    const int width =
        std::min(field->width(),
                 field->fontMetrics().horizontalAdvance(QString(digits, u'0')) + framePadding);
    // Reads the caption's present right edge, so KeepBeforeField must have moved the caption
    // already. With the caption ending at 189, a field at 193 stays there, as 189 + 4 = 193.
    field->setGeometry(std::min(field->x(), caption->geometry().right() + CaptionGap), field->y(),
                       width, field->height());
    // Uses the field's new geometry, so it has to follow the line above. A field at 193 narrowed
    // from 30 to 27 ends at 219, and its unit moves to 224; the extra 1 leaves four free pixels.
    unit->move(field->geometry().right() + CaptionGap + 1, unit->y());
}

// While a field's list of completions is open, the keys that list answers (Enter picks an entry,
// Esc closes the list) are its own, not the window's shortcuts: the field, which keeps the focus
// for its list, claims them before any shortcut is looked for.
class TCompletionKeysFirst : public QObject {
public:
    // The edit is the parent, so it deletes the filter along with itself, and fEdit stays valid as
    // long as the filter lives.
    explicit TCompletionKeysFirst(QLineEdit* edit) : QObject(edit), fEdit(edit) {
        edit->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt sends ShortcutOverride to the focused widget before it looks for a shortcut;
        // accepting it makes the key arrive as an ordinary key press instead. The completer is
        // looked up on each event, so it may be set or replaced after the filter is installed.
        if (watched == fEdit && event->type() == QEvent::ShortcutOverride &&
            fEdit->completer() != nullptr && fEdit->completer()->popup()->isVisible()) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                event->accept();
                return true;
            }
        }
        // Other keys, and these keys while the list is closed, take their usual way, so Enter can
        // still press Search and Esc can still stop a search.
        return false;
    }

private:
    QLineEdit* fEdit;
};

QPushButton* CreateButton(QWidget* parent, const QString& objectName, QAction* action,
                          const QRect& geometry) {
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    BindButtonToAction(button, action);
    button->setGeometry(geometry);
    return button;
}

} // namespace

TMain::TMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QString::fromLatin1(ApplicationConsts::ApplicationName));
    // Comes first because the menus and the buttons of both pages take the action pointers.
    CreateActions();
    CreateMenus();
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFixedHeight(PageControlHeight);
    // Both page functions add their page to PageControl1, so it must exist by now; the order of
    // the two calls is the order of the tabs.
    CreateSearchPage();
    CreateOptionsPage();
    CreateResultsAndPreview();
    auto* client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PageControl1);
    // The stretch of 1 gives the splitter all the height that the tab widget, fixed at its own,
    // leaves over.
    layout->addWidget(Splitter1, 1);
    setCentralWidget(client);
    CreateStatusBar();
    CreatePatternModes();
    SetTabOrder();
    CreatePreviewCommands();
    // Needs the list's model in place, because it connects to the selection model that setModel
    // creates.
    ConnectEvents();
    CreateShortcuts();
    CreateRecentEntries();
    ConnectRecentModes();
    CreateSearchAsYouType();
    CreateColumnChoices();
    // An empty language means the captions are the designed ones, which fit as placed.
    if (!TApplication::Instance()->Language().isEmpty()) {
        FitTranslatedCaptions();
    }
    // Must follow FitTranslatedCaptions, since it measures how far the controls reach after they
    // were widened or moved.
    KeepPagesWhole();
    SetClientSize(DesignedClientWidth, DesignedClientHeight);
    CreateStyleChoice();
    CreateIndexChoice();
    FormCreate();
}

// Makes an action owned by the window whose trigger calls the given member function inside
// Guarded, with the action as Guarded's first argument. Menu items, buttons and shortcuts that
// trigger the action therefore take the same path to the handler.
QAction* TMain::CreateAction(const QString& objectName, const QString& caption, bool enabled,
                             void (TMain::*handler)()) {
    auto* action = new QAction(caption, this);
    action->setObjectName(objectName);
    action->setEnabled(enabled);
    connect(action, &QAction::triggered, this,
            [this, action, handler] { Guarded(action, [this, handler] { (this->*handler)(); }); });
    return action;
}

void TMain::CreateActions() {
    aSearch = CreateAction(QStringLiteral("aSearch"), tr("Search"), true, &TMain::aSearchExecute);
    aSearch->setToolTip(tr("Search"));
    aStopSearch =
        CreateAction(QStringLiteral("aStopSearch"), tr("Stop"), true, &TMain::aStopSearchExecute);
    aClearSearch = CreateAction(QStringLiteral("aClearSearch"), tr("Clear"), true,
                                &TMain::aClearSearchExecute);
    aClearSearch->setIcon(ThemeIcon("edit-clear", QStyle::SP_DialogResetButton));
    aSelectTarget = CreateAction(QStringLiteral("aSelectTarget"), tr("Select Target Directory..."),
                                 true, &TMain::aSelectTargetExecute);
    aAddTarget = CreateAction(QStringLiteral("aAddTarget"), tr("Add a Folder..."), true,
                              &TMain::aAddTargetExecute);
    aAddTarget->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    aApplyOptions = CreateAction(QStringLiteral("aApplyOptions"), tr("Apply"), true,
                                 &TMain::aApplyOptionsExecute);
    // The actions that work on a hit, the preview text or the results are created disabled, as a
    // new window has none of these yet.
    aOpen = CreateAction(QStringLiteral("aOpen"), tr("Open"), false, &TMain::aOpenExecute);
    aOpenWith = CreateAction(QStringLiteral("aOpenWith"), tr("Open With\u2026"), false,
                             &TMain::aOpenWithExecute);
    aProperties = CreateAction(QStringLiteral("aProperties"), tr("Properties"), false,
                               &TMain::aPropertiesExecute);
    aOpenFileLocation = CreateAction(QStringLiteral("aOpenFileLocation"), tr("Open file location"),
                                     false, &TMain::aOpenFileLocationExecute);
    aCopyToClipboard =
        CreateAction(QStringLiteral("aCopyToClipboard"), tr("Copy text to Clipboard"), false,
                     &TMain::aCopyToClipboardExecute);
    aCopyResultsToClipboard =
        CreateAction(QStringLiteral("aCopyResultsToClipboard"), tr("Copy results to Clipboard"),
                     false, &TMain::aCopyResultsToClipboardExecute);
    aAbout =
        CreateAction(QStringLiteral("aAbout"), tr("About Quindle"), true, &TMain::aAboutExecute);
    aAbout->setIcon(ThemeIcon("help-about", QStyle::SP_MessageBoxInformation));
    aClose = CreateAction(QStringLiteral("aClose"), tr("Close"), true, &TMain::aCloseExecute);
    aSaveResultsAs = CreateAction(QStringLiteral("aSaveResultsAs"), tr("Save Results As…"), false,
                                  &TMain::aSaveResultsAsExecute);
    aClose->setIcon(ThemeIcon("application-exit", QStyle::SP_DialogCloseButton));
}

void TMain::CreateMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    // Several folders are searched one after the other; the field joins them with ';'.
    file->addAction(aAddTarget);
    file->addSeparator();
    file->addAction(aOpen);
    file->addAction(aProperties);
    file->addAction(aOpenFileLocation);
    file->addAction(aCopyResultsToClipboard);
    file->addAction(aSaveResultsAs);
    QAction* copyPreview = file->addAction(tr("Copy preview text to Clipboard"));
    // An action shows the same text in each menu it is added to. The File menu needs a longer
    // caption than the preview's own menu, so it gets an item of its own that is bound to the
    // shared action.
    BindItemToAction(copyPreview, aCopyToClipboard);
    file->addSeparator();
    file->addAction(aClose);
    QMenu* info = menuBar()->addMenu(tr("&Info"));
    info->setObjectName(QStringLiteral("InfoMenu"));
    info->addAction(aAbout);

    PopupMenuResults = new QMenu(this);
    PopupMenuResults->setObjectName(QStringLiteral("PopupMenuResults"));
    // These are the same QAction objects as in the File menu, so a change of their enabled state
    // shows in both places.
    PopupMenuResults->addActions(
        {aOpen, aOpenWith, aProperties, aOpenFileLocation, aCopyResultsToClipboard});
    PopupMenuDetails = new QMenu(this);
    PopupMenuDetails->setObjectName(QStringLiteral("PopupMenuDetails"));
    PopupMenuDetails->addActions({aOpen, aProperties, aOpenFileLocation, aCopyToClipboard});
}

void TMain::CreateSearchPage() {
    tbQuick = new QWidget;
    tbQuick->setObjectName(QStringLiteral("tbQuick"));
    eFileName = CreateLabelledEdit(tbQuick, QStringLiteral("eFileName"),
                                   tr("File name or extension:"), QRect(128, 13, 609, 21));
    eText = CreateLabelledEdit(tbQuick, QStringLiteral("eText"), tr("Text to find:"),
                               QRect(128, 40, 489, 21));
    cbCaseSensitive = new QCheckBox(tr("Case Sensitive"), tbQuick);
    cbCaseSensitive->setObjectName(QStringLiteral("cbCaseSensitive"));
    cbCaseSensitive->setGeometry(623, 42, 97, 17);
    eTargetDirectory = CreateLabelledEdit(tbQuick, QStringLiteral("eTargetDirectory"),
                                          tr("Target directory:"), QRect(128, 70, 346, 21));
    // Typing cannot change the field, yet it can still take the focus, so it keeps its place in
    // the tab order and its text can be selected and copied.
    eTargetDirectory->setReadOnly(true);
    bSource =
        CreateButton(tbQuick, QStringLiteral("bSource"), aSelectTarget, QRect(480, 67, 137, 25));
    cbSub = new QCheckBox(tr("Include subfolders"), tbQuick);
    cbSub->setObjectName(QStringLiteral("cbSub"));
    cbSub->setGeometry(623, 71, 113, 17);
    cbSub->setChecked(true);
    bSearch = CreateButton(tbQuick, QStringLiteral("bSearch"), aSearch, QRect(760, 5, 75, 56));
    // In Qt a default button answers Enter only inside a dialog. In this window the call affects
    // how the button looks, and the shortcuts below do the work.
    bSearch->setDefault(true);
    bClear = CreateButton(tbQuick, QStringLiteral("bClear"), aClearSearch, QRect(760, 67, 75, 25));
    bClear->setIcon(aClearSearch->icon());
    // The window's default button: Enter anywhere on the Search page presses it, unless another
    // button has the focus, which then takes Enter for itself.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), tbQuick);
        // Keeps these shortcuts to the Search page. With the window-wide default, Enter in the
        // results list would match both this shortcut and the list's own from CreateShortcuts, and
        // Qt then activates neither but reports the key as ambiguous.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, bSearch, [this] {
            // With the focus in a text field or a check box the cast gives null and Search is
            // pressed; with the focus on Clear, Enter presses Clear.
            auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            QPushButton* pressed =
                focused != nullptr && tbQuick->isAncestorOf(focused) ? focused : bSearch;
            if (pressed->isEnabled()) {
                pressed->click();
            }
        });
    }
    PageControl1->addTab(tbQuick, ThemeIcon("system-search", QStyle::SP_FileDialogContentsView),
                         tr("Search"));
}

void TMain::CreateOptionsPage() {
    tbOptions = new QWidget;
    tbOptions->setObjectName(QStringLiteral("tbOptions"));
    bApply =
        CreateButton(tbOptions, QStringLiteral("bApply"), aApplyOptions, QRect(760, 5, 75, 56));

    gbTextToFind = new QGroupBox(tr("Text to find"), tbOptions);
    gbTextToFind->setObjectName(QStringLiteral("gbTextToFind"));
    gbTextToFind->setGeometry(3, 3, 294, 95);
    QLabel* sizeLabel =
        CreateLabel(gbTextToFind, tr("Only search for text in files less than"), 11, 19);
    cbTextFileSizeLimit = new QComboBox(gbTextToFind);
    cbTextFileSizeLimit->setObjectName(QStringLiteral("cbTextFileSizeLimit"));
    cbTextFileSizeLimit->addItems(
        {tr("1 MB"), tr("10 MB"), tr("20 MB"), tr("30 MB"), tr("40 MB"), tr("50 MB")});
    // addItems selects the first entry of an empty box. Index -1 undoes that, so no limit appears
    // chosen until one is set.
    cbTextFileSizeLimit->setCurrentIndex(-1);
    cbTextFileSizeLimit->setToolTip(SizeUnitsRule());
    cbTextFileSizeLimit->setGeometry(193, 16, 73, 21);
    sizeLabel->setBuddy(cbTextFileSizeLimit);
    QLabel* hitLabel = CreateLabel(gbTextToFind, tr("Limit to"), 153, 45);
    eTextHitLimit = new QLineEdit(QStringLiteral("eTextHitLimit"), gbTextToFind);
    eTextHitLimit->setObjectName(QStringLiteral("eTextHitLimit"));
    new TDigitsEditFilter(eTextHitLimit, 3);
    eTextHitLimit->setGeometry(193, 42, 30, 21);
    hitLabel->setBuddy(eTextHitLimit);
    // The first of the pair is the caption before the field and the second the unit behind it, in
    // the order KeepUnitInGroup takes them. The unit has no buddy, so KeepBeforeField passes over
    // it.
    fHitLimitCaptions = {hitLabel, CreateLabel(gbTextToFind, tr("hits per file"), 229, 45)};

    gbResults = new QGroupBox(tr("Results"), tbOptions);
    gbResults->setObjectName(QStringLiteral("gbResults"));
    gbResults->setGeometry(303, 3, 130, 95);
    QLabel* resultLabel = CreateLabel(gbResults, tr("Limit to"), 11, 19);
    eResultCountLimit = new QLineEdit(QStringLiteral("eResultCountLimit"), gbResults);
    eResultCountLimit->setObjectName(QStringLiteral("eResultCountLimit"));
    new TDigitsEditFilter(eResultCountLimit, 4);
    eResultCountLimit->setGeometry(51, 15, 48, 21);
    resultLabel->setBuddy(eResultCountLimit);
    fResultLimitCaptions = {resultLabel, CreateLabel(gbResults, tr("files"), 104, 18)};

    // The preview's settings, each beside the one it goes with.
    QLabel* contextLabel = CreateLabel(gbTextToFind, tr("Lines of context"), 107, 71);
    eContextLines = new QSpinBox(gbTextToFind);
    eContextLines->setObjectName(QStringLiteral("eContextLines"));
    // At 0 the preview shows no lines around a hit.
    eContextLines->setRange(0, CommonConsts::MaxContextLines);
    eContextLines->setToolTip(tr("Lines shown before and after each hit in the preview"));
    eContextLines->setGeometry(193, 68, 45, 21);
    contextLabel->setBuddy(eContextLines);
    QLabel* editorLabel = CreateLabel(gbResults, tr("Editor command:"), 11, 44);
    eEditorCommand = new QLineEdit(gbResults);
    eEditorCommand->setObjectName(QStringLiteral("eEditorCommand"));
    eEditorCommand->setPlaceholderText(tr("e.g. kate -l %l %f"));
    eEditorCommand->setToolTip(
        tr("Opens a hit at a line of its preview: %f stands for the file, %l for the line. "
           "Empty: the file opens with its application."));
    eEditorCommand->setGeometry(11, 62, 112, 21);
    editorLabel->setBuddy(eEditorCommand);

    QLabel* skipLabel = CreateLabel(tbOptions, tr("Skip folders named:"), 442, 8);
    eSkipFolders = new QLineEdit(tbOptions);
    eSkipFolders->setObjectName(QStringLiteral("eSkipFolders"));
    // Worded as an example: bare names there would read as a list already in force.
    eSkipFolders->setPlaceholderText(tr("for example: .git;node_modules"));
    eSkipFolders->setToolTip(tr("Folder names separated by \";\". A folder whose name is one of "
                                "them exactly is not searched."));
    eSkipFolders->setGeometry(545, 5, 207, 21);
    skipLabel->setBuddy(eSkipFolders);
    CreateFilterControls();

    PageControl1->addTab(tbOptions,
                         ThemeIcon("preferences-system", QStyle::SP_FileDialogDetailedView),
                         tr("Options"));
}

// In English the designed geometry holds. A translated caption may be longer: it takes the room
// it needs where the window has some, so that none is cut or runs into its neighbour.
void TMain::FitTranslatedCaptions() {
    // The room up to the Search and Clear buttons.
    constexpr int checkBoxesRight = 757;
    for (QCheckBox* box : {cbCaseSensitive, cbSub}) {
        // Takes the width the caption asks for, but at least the designed one and at most the room
        // up to 757. For cbCaseSensitive at x 623 that is 97 to 134: a hint of 120 gives 120, a
        // hint of 160 gives 134. std::clamp requires the lower bound not to exceed the upper, so a
        // box moved right or designed wider must still end by 757.
        box->resize(std::clamp(box->sizeHint().width(), box->width(), checkBoxesRight - box->x()),
                    box->height());
    }
    // The options page alone needs this: the labels made by CreateLabelledEdit on the search page
    // already start at x 0 and have no room left to move into.
    for (QLabel* label : tbOptions->findChildren<QLabel*>()) {
        KeepBeforeField(label);
    }
    // The captions have reached their final places in the loop above. The 3 and 4 equal the
    // numbers given to each field's TDigitsEditFilter in CreateOptionsPage; keep them equal, or a
    // narrowed field may be measured for the wrong number of digits.
    KeepUnitInGroup(fHitLimitCaptions.first, eTextHitLimit, fHitLimitCaptions.second, 3);
    KeepUnitInGroup(fResultLimitCaptions.first, eResultCountLimit, fResultLimitCaptions.second, 4);
    // The strip's buttons share its room by their captions rather than by the designed widths.
    constexpr int buttonPadding = 8;
    for (QPushButton* button : pnlFileActions->findChildren<QPushButton*>()) {
        // Replaces the minimum set in CreateResultsAndPreview, in either direction: a button
        // designed 41 wide with a caption of 60 now asks for 68, while one designed 122 wide with
        // a caption of 80 asks for 88 and frees the rest.
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) +
                                buttonPadding);
    }
}

// The pages' controls are placed in pixels, which no layout knows of: each page asks for the
// width its controls reach to, and the window's layout, which adds the tabs' frame, the list and
// the status bar to it, keeps the window from becoming too small to show them.
void TMain::KeepPagesWhole() {
    for (QWidget* page : {tbQuick, tbOptions}) {
        // right() is the last pixel covered, so 1 is added to get a width: a button at x 760 that
        // is 75 wide has its right() at 834 and needs a page 835 wide.
        page->setMinimumWidth(page->childrenRect().right() + 1);
    }
}

void TMain::CreateResultsAndPreview() {
    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setHandleWidth(3);

    lvResults = new QTreeView;
    lvResults->setObjectName(QStringLiteral("lvResults"));
    lvResults->setAccessibleName(tr("Results"));
    // The list is the model's parent and deletes it.
    Results = new TResultsModel(lvResults);
    Results->setObjectName(QStringLiteral("Results"));
    // Has to come before the sections are sized below, as the header has no sections without a
    // model. It also gives the list a new selection model, so setting another model later would
    // leave the connection made in ConnectEvents on the old one.
    lvResults->setModel(Results);
    lvResults->setRootIsDecorated(false);
    lvResults->setItemsExpandable(false);
    lvResults->setUniformRowHeights(true);
    lvResults->setAllColumnsShowFocus(true);
    lvResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvResults->setSelectionMode(QAbstractItemView::SingleSelection);
    lvResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy the list emits customContextMenuRequested, on which ConnectEvents opens
    // PopupMenuResults.
    lvResults->setContextMenuPolicy(Qt::CustomContextMenu);
    // Without clickable sections the header does not emit sectionClicked, and lvResultsColumnClick
    // would not be called.
    lvResults->header()->setSectionsClickable(true);
    lvResults->header()->setStretchLastSection(false);
    lvResults->header()->resizeSection(0, 200);
    lvResults->header()->resizeSection(1, 280);

    pnlPreview = new QWidget;
    pnlPreview->setObjectName(QStringLiteral("pnlPreview"));
    auto* previewLayout = new QVBoxLayout(pnlPreview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    rePreview = new QTextEdit;
    rePreview->setObjectName(QStringLiteral("rePreview"));
    rePreview->setAccessibleName(tr("Preview"));
    rePreview->setReadOnly(true);
    rePreview->setFont(DesignedFont(QStringLiteral("Arial")));
    rePreview->setLineWrapMode(QTextEdit::NoWrap);
    rePreview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rePreview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Also keeps QTextEdit from opening its standard menu; ConnectEvents shows PopupMenuDetails
    // instead.
    rePreview->setContextMenuPolicy(Qt::CustomContextMenu);
    PreviewDrawer = new TPreviewDrawer(rePreview);
    PreviewDrawer->setObjectName(QStringLiteral("PreviewDrawer"));
    previewLayout->addWidget(rePreview, 1);

    // The strip's buttons keep their distance to its right and bottom edges.
    pnlFileActions = new QWidget;
    pnlFileActions->setObjectName(QStringLiteral("pnlFileActions"));
    pnlFileActions->setFixedHeight(FileActionsHeight);
    auto* actionsLayout = new QHBoxLayout(pnlFileActions);
    // The margins and the button height add up to the strip's fixed height: 9 + 25 + 10 = 44.
    actionsLayout->setContentsMargins(0, 9, 8, 10);
    actionsLayout->setSpacing(6);
    actionsLayout->addStretch(1);
    // The widths fill the preview's initial 349 pixels exactly: 41 + 62 + 98 + 122 = 323, with
    // three gaps of 6 and the right margin of 8. A wider button or a further one would be cut at
    // the initial size.
    const struct {
        const char* Name;
        QAction* Action;
        int Width;
    } buttons[] = {{"bOpen", aOpen, 41},
                   {"bProperties", aProperties, 62},
                   {"bOpenFileLocation", aOpenFileLocation, 98},
                   {"bCopyToClipboard", aCopyToClipboard, 122}};
    for (const auto& b : buttons) {
        QPushButton* button =
            CreateButton(pnlFileActions, QLatin1String(b.Name), b.Action, QRect(0, 0, b.Width, 25));
        button->setMinimumWidth(b.Width);
        button->setFixedHeight(25);
        actionsLayout->addWidget(button);
    }
    previewLayout->addWidget(pnlFileActions);

    Splitter1->addWidget(lvResults);
    Splitter1->addWidget(pnlPreview);
    // When the window is resized, the splitter gives the change to the preview, which has the
    // stretch, rather than to the list.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({ResultsWidth, DesignedClientWidth - ResultsWidth - 3});
    // The preview's buttons are then cut at its right edge rather than squeezing the list.
    pnlPreview->setMinimumWidth(1);
    fListWidthKeeper = new TListWidthKeeper(Splitter1, ResultsWidth);
}

void TMain::CreateStatusBar() {
    StatusBar = statusBar();
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(StatusBarHeight);
    StatusPanel0 = new QWidget;
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setFixedWidth(Panel0Width);
    StatusBar->addWidget(StatusPanel0);
    StatusPanel1 = new QLabel;
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusBar->addWidget(StatusPanel1, 1);
    lUnreadable = new QLabel;
    lUnreadable->setObjectName(QStringLiteral("lUnreadable"));
    // An explicit hide keeps the label out of sight when the status bar is shown, and a hidden
    // label takes no room there. The labels below are treated the same way.
    lUnreadable->hide();
    StatusBar->addWidget(lUnreadable);
    lProgress = new QLabel;
    lProgress->setObjectName(QStringLiteral("lProgress"));
    lProgress->hide();
    StatusBar->addWidget(lProgress);
    lStopped = new QLabel;
    lStopped->setObjectName(QStringLiteral("lStopped"));
    lStopped->hide();
    StatusBar->addWidget(lStopped);
    lFilters = new QLabel;
    lFilters->setObjectName(QStringLiteral("lFilters"));
    lFilters->hide();
    StatusBar->addWidget(lFilters);

    // Designed on the window itself; PlaceProgressBar moves it into the status bar.
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    ProgressBar->setGeometry(0, 0, 200, 15);
    // Until it is moved, the bar is a child of the window at its top left corner; at the bottom of
    // the stacking order it does not cover what lies there.
    ProgressBar->lower();

    tNotificationTimer = new QTimer(this);
    tNotificationTimer->setObjectName(QStringLiteral("tNotificationTimer"));
    tNotificationTimer->setInterval(1000);

    fProgressTimer = new QTimer(this);
    fProgressTimer->setObjectName(QStringLiteral("fProgressTimer"));
    fProgressTimer->setInterval(250);
    connect(fProgressTimer, &QTimer::timeout, this,
            [this] { Guarded(fProgressTimer, [this] { ShowProgress(); }); });

    fDrainTimer = new QTimer(this);
    // With an interval of 0 the timer fires once, when the event loop next gets its turn. Starting
    // it again while it is pending restarts it, so several starts in a row lead to a single
    // DrainMessages.
    fDrainTimer->setSingleShot(true);
    fDrainTimer->setInterval(0);
    connect(fDrainTimer, &QTimer::timeout, this,
            [this] { Guarded(this, [this] { DrainMessages(); }); });
}

// Each call puts its second widget directly after its first, so the calls must follow the chain
// from front to back; a new control has to be linked in on both sides. The two pages form separate
// chains. All the widgets named must exist, the filter controls included.
void TMain::SetTabOrder() {
    setTabOrder(eFileName, eText);
    setTabOrder(eText, cbCaseSensitive);
    setTabOrder(cbCaseSensitive, eTargetDirectory);
    setTabOrder(eTargetDirectory, bSource);
    setTabOrder(bSource, cbSub);
    setTabOrder(cbSub, bSearch);
    setTabOrder(bSearch, bClear);
    // The "Results" group comes before the "Text to find" group.
    setTabOrder(bApply, eResultCountLimit);
    setTabOrder(eResultCountLimit, cbTextFileSizeLimit);
    setTabOrder(cbTextFileSizeLimit, eTextHitLimit);
    setTabOrder(eTextHitLimit, eSkipFolders);
    setTabOrder(eSkipFolders, cbModified);
    setTabOrder(cbModified, deModifiedFrom);
    setTabOrder(deModifiedFrom, deModifiedTo);
    setTabOrder(deModifiedTo, eMinimumSize);
    setTabOrder(eMinimumSize, cbMinimumSizeUnit);
    setTabOrder(cbMinimumSizeUnit, eMaximumSize);
    setTabOrder(eMaximumSize, cbMaximumSizeUnit);
    setTabOrder(cbMaximumSizeUnit, cbIncludeHidden);
}

void TMain::CreateShortcuts() {
    // The desktops' quit key, given outright because not every platform theme maps Qt's
    // standard Quit key; shown beside Close in the File menu, it closes the window the way Close
    // does, so the settings are saved.
    aClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Being the action's parent does not tie its shortcut to the window. Adding the action does,
    // so Ctrl+Q does not depend on the File menu alone.
    addAction(aClose);
    for (QLineEdit* edit : {eFileName, eText}) {
        // These two fields share their keys with window shortcuts: without the filter, Enter on an
        // open list would press Search and Esc would stop a running search. The edit owns the
        // filter, so the pointer need not be kept.
        new TCompletionKeysFirst(edit);
    }
    // Active only while this window has the focus: a modal box takes Esc for itself.
    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stop->setObjectName(QStringLiteral("scStopSearch"));
    connect(stop, &QShortcut::activated, this, [this] {
        // Without a thread, or once it has completed, Esc does nothing. Otherwise it goes through
        // the action, as the Stop command does.
        if (fSearchThread && !fSearchThread->Completed()) {
            aStopSearch->trigger();
        }
    });
    // As in file managers and browsers: Ctrl+L goes to the field that says what to look for.
    auto* focusName = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    focusName->setObjectName(QStringLiteral("scFocusFileName"));
    connect(focusName, &QShortcut::activated, this, [this] { FocusFileName(); });

    // In the results list: Enter opens the selected hit, and Ctrl+C copies its full path, where
    // the list itself would copy only the name in the current cell.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* open = new QShortcut(QKeySequence(key), lvResults);
        // Active only while the list itself has the focus, so Enter elsewhere in the window is
        // left to other shortcuts and widgets.
        open->setContext(Qt::WidgetShortcut);
        connect(open, &QShortcut::activated, this, [this] {
            if (aOpen->isEnabled()) {
                aOpen->trigger();
            }
        });
    }
    auto* copy = new QShortcut(QKeySequence::Copy, lvResults);
    copy->setContext(Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this,
            [this] { Guarded(lvResults, [this] { CopySelectedPath(); }); });
    connect(lvResults, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // Opens through the action, so a double click does nothing while opening a hit is
        // disabled.
        if (index.isValid() && aOpen->isEnabled()) {
            aOpen->trigger();
        }
    });
    lvResults->setDragEnabled(true);
    // Rows can be dragged out of the list, but nothing can be dropped into it.
    lvResults->setDragDropMode(QAbstractItemView::DragOnly);
    lvResults->setDefaultDropAction(Qt::CopyAction);
}

void TMain::ConnectEvents() {
    connect(tNotificationTimer, &QTimer::timeout, this,
            [this] { Guarded(tNotificationTimer, [this] { tNotificationTimerTimer(); }); });
    connect(lvResults->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        Guarded(lvResults, [this, column] { lvResultsColumnClick(column); });
    });
    // lvResultsChange runs on each change, including a cleared selection, when selected is empty
    // and the loop does nothing. The lambda holds selected by reference, so Guarded has to run it
    // before this slot returns.
    connect(lvResults->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                Guarded(lvResults, [this, &selected] {
                    lvResultsChange();
                    for (const QModelIndex& index : selected.indexes()) {
                        // Selecting a row yields one index for each of its columns. Taking column
                        // 0 alone calls lvResultsSelectItem once for the row instead of once per
                        // cell.
                        if (index.column() == 0) {
                            lvResultsSelectItem(index.row(), true);
                        }
                    }
                });
            });
    connect(lvResults, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // For a scroll area the position is given in the viewport's coordinates; mapping it from
        // the list itself would be off by the height of the header. popup() returns at once and
        // does not wait for a choice.
        PopupMenuResults->popup(lvResults->viewport()->mapToGlobal(pos));
    });
    connect(rePreview, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenuDetails->popup(rePreview->viewport()->mapToGlobal(pos));
    });
}
