// The main window: the search inputs, the results list, the preview and the options page.
#pragma once

#include "engine/match/Pattern.h"
#include "gui/ResultsModel.h"
#include "platform/Messages.h"

#include <QByteArray>
#include <QMainWindow>
#include <QMessageBox>
#include <QString>

#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class TPatternModeButton;
class QMenu;
class QProgressBar;
class QSpinBox;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTextEdit;
class QTimer;
class QTreeView;
class QWidget;
class TListWidthKeeper;
class TPreviewDrawer;
class TRecentEntries;
struct TFilterChoices;
namespace engine {
class TSearchThread;
struct TSearchRequest;
} // namespace engine

// The Documents folder with one trailing "/", or the home folder when there is none.
QString GetMyDocumentsFolder();
// The folder names of a stored skip list: entries between ";", blanks around them dropped,
// empty ones ignored; each as the bytes a folder of that name has.
std::vector<std::string> SkipFolderNames(const QString& list);

class TMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TMain(QWidget* parent = nullptr);
    ~TMain() override;

    // The handle the worker posts its notifications to.
    platform::HWND Handle() const { return fHandle; }
    // The worker of the current or last search; null before the first search.
    const engine::TSearchThread* SearchThread() const { return fSearchThread.get(); }
    // Centres the outer frame on the screen's available area.
    void CenterOnScreen();
    // The folder a search starts from, as a folder given on the command line sets it.
    void SetTargetDirectory(const QString& folder);

    void AppException(QObject* Sender, const std::exception& E);

    void aSearchExecute();
    void aStopSearchExecute();
    void aClearSearchExecute();
    void aSelectTargetExecute();
    // Adds a folder chosen in the dialog to those the field names already.
    void aAddTargetExecute();
    void aApplyOptionsExecute();
    void aOpenExecute();
    void aOpenWithExecute();
    void OpenWith(const QByteArray& path);
    void aPropertiesExecute();
    void aOpenFileLocationExecute();
    void aCopyToClipboardExecute();
    void aCopyResultsToClipboardExecute();
    void aOpenAtLineExecute();
    void aAboutExecute();
    void aCloseExecute();
    void aSaveResultsAsExecute();

    void lvResultsColumnClick(int column);
    void lvResultsChange();
    void lvResultsSelectItem(int row, bool selected);
    void tNotificationTimerTimer();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // A folder dragged from a file manager and dropped on the window becomes the target.
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    // Components, named as the window's designer names them.
    QTabWidget* PageControl1;
    QWidget* tbQuick;
    QWidget* tbOptions;
    QLineEdit* eFileName;
    QLineEdit* eText;
    QCheckBox* cbCaseSensitive;
    QLineEdit* eTargetDirectory;
    QPushButton* bSource;
    QCheckBox* cbSub;
    QPushButton* bSearch;
    QPushButton* bClear;
    QPushButton* bApply;
    QGroupBox* gbTextToFind;
    QComboBox* cbTextFileSizeLimit;
    QLineEdit* eTextHitLimit;
    QGroupBox* gbResults;
    QLineEdit* eResultCountLimit;
    QLineEdit* eSkipFolders;
    // The filters: taken by a search as shown, stored only once chosen.
    QComboBox* cbModified;
    QDateEdit* deModifiedFrom;
    QDateEdit* deModifiedTo;
    QLineEdit* eMinimumSize;
    QComboBox* cbMinimumSizeUnit;
    QLineEdit* eMaximumSize;
    QComboBox* cbMaximumSizeUnit;
    QCheckBox* cbIncludeHidden;
    QSpinBox* eContextLines;
    QLineEdit* eEditorCommand;
    QSplitter* Splitter1;
    TListWidthKeeper* fListWidthKeeper;
    QTreeView* lvResults;
    TResultsModel* Results;
    QWidget* pnlPreview;
    QTextEdit* rePreview;
    TPreviewDrawer* PreviewDrawer; // reads the selected file off the window's thread
    QWidget* pnlFileActions;
    QStatusBar* StatusBar;
    QWidget* StatusPanel0;
    QLabel* StatusPanel1;
    // Beside the status text after a search that could not open everything; hidden otherwise.
    QLabel* lUnreadable;
    // Says what the stored filters leave out of every search; hidden while they leave out nothing.
    QLabel* lFilters = nullptr;
    // While a search runs: how many files it found so far, and the folder it is in as a tip.
    QLabel* lProgress;
    // After a search the user stopped, which may have missed files; hidden otherwise.
    QLabel* lStopped;
    // Which hit of the preview is marked, once the user has moved to one; hidden otherwise.
    QLabel* lHitPosition = nullptr;
    QProgressBar* ProgressBar;
    QTimer* tNotificationTimer;
    // Refreshes lProgress a few times a second; runs while a search does.
    QTimer* fProgressTimer;
    QMenu* PopupMenuResults;
    QMenu* PopupMenuDetails;
    // The results header's menu: which of the columns beyond the designed two are shown.
    QMenu* PopupMenuColumns;
    // The folders searched lately, from a small arrow inside the target field.
    QMenu* RecentFoldersMenu;
    QAction* aRecentFolders;
    TRecentEntries* fRecentFileNames;
    TRecentEntries* fRecentTexts;
    TRecentEntries* fRecentFolders;

    QAction* aSearch;
    QAction* aStopSearch;
    QAction* aClearSearch;
    QAction* aSelectTarget;
    QAction* aAddTarget;
    QAction* aApplyOptions;
    QAction* aOpen;
    QAction* aOpenWith;
    QAction* aProperties;
    QAction* aOpenFileLocation;
    QAction* aCopyToClipboard;
    QAction* aCopyResultsToClipboard;
    QAction* aOpenAtLine = nullptr;
    QAction* aAbout;
    QAction* aClose;
    QAction* aSaveResultsAs;
    QAction* aSizeColumn;
    QAction* aModifiedColumn;
    QAction* aDesktopStyle;
    QAction* aContentIndex;

    struct TQueuedMessage {
        platform::UINT Msg;
        platform::WPARAM WParam;
        platform::LPARAM LParam;
    };

    QAction* CreateAction(const QString& objectName, const QString& caption, bool enabled,
                          void (TMain::*handler)());
    void CreateActions();
    void CreateMenus();
    void CreateSearchPage();
    void CreateOptionsPage();
    void CreateResultsAndPreview();
    void CreateStatusBar();
    void CreatePatternModes();
    // The modes of the recent entries: kept with each search, restored with a recalled entry.
    void RememberPatternModes();
    void ConnectRecentModes();
    // The name and text fields with the modes chosen, their patterns compiled into the request,
    // or false after telling the user why a pattern is not valid.
    bool TakePatterns(engine::TSearchRequest& request);
    void SetTabOrder();
    void ConnectEvents();

    void FormCreate();
    void RestoreWindowState();
    void LoadSettings();
    void FormCloseQuery();
    void SaveOnClose();
    void EndSession();
    bool BeginFatalEnd();
    void PlaceProgressBar();
    int ClientHeight() const;
    void SetClientSize(int width, int height);

    int SelectedRow() const;
    void EnableResultActions(bool value);
    void EnableSearchControls(bool value);
    void ShowPreview(const QByteArray& path, const QString& text, bool caseSensitive);
    QString BrowseForDirectory();
    void StopAndReleaseWorker();
    void ShowUnreadable();
    void ShowProgress();
    void ShowIndexOutcome();
    // The selected hit's full path to the clipboard, as text and as a file.
    void CopySelectedPath();
    // Puts the caret in the name field, on the Search page, with its text selected.
    void FocusFileName();
    void CreateShortcuts();
    void CreateRecentEntries();
    void CreateFilterControls();
    void FitDateFormats();
    void FitTranslatedCaptions();
    void KeepPagesWhole();
    void LoadFilters();
    TFilterChoices ChosenFilters() const;
    // False, after saying why, when nothing could pass the filters.
    bool CheckFilters(const TFilterChoices& filters);
    void StoreFilters(const TFilterChoices& filters);
    void ShowActiveFilters();
    void CreateColumnChoices();
    void ShowColumn(int column, bool shown);
    // Whether a column that needs each hit's status is shown.
    bool StatusColumnShown() const;
    // Gives a column shown or hidden its width in the list, taken from the preview, and the
    // window the width the preview then lacks, within the screen.
    void WidenListBy(int extra);
    // The desktop's look or the designed one, for the whole program and the preview's own font.
    void CreateStyleChoice();
    void UseDesktopStyle(bool use);
    // The content index's dialog, from the Info menu below the style.
    void CreateIndexChoice();
    // Search as you type (fMainTyping.cpp): an option that starts the search a moment after the
    // inputs change, in place of the one running.
    void CreateSearchAsYouType();
    void SearchAfterTyping();
    void DropRunningSearch();
    // Says why a search does not start: in a box, or in the status text for a search started by
    // typing, where a box would take the keys still being typed.
    void Tell(QMessageBox::Icon icon, const QString& text);
    void FillRecentFoldersMenu();
    void RememberSearch(const QString& target);
    // The preview's own commands: moving from hit to hit and opening the file at a line
    // (fMainPreview.cpp).
    void CreatePreviewCommands();
    void MoveToHit(int step);
    void OpenAtLine(int line);
    bool EditorCommandSet() const;
    // The line of the file under a point of the preview (0 for none), for the pop-up menu.
    int fMenuLine = 0;

    // Called on the worker's thread by the message layer.
    void ReceiveMessage(platform::UINT Msg, platform::WPARAM WParam, platform::LPARAM LParam);
    void DrainMessages();
    void SearchWindowProc(const TQueuedMessage& Message, std::vector<TResultRow>& batch);
    void FlushRows(std::vector<TResultRow>& batch);
    void SearchCompleted();
    void SearchError();

    // How the program is leaving. The close-time values are saved by the first close or end
    // request only, and never once an error has begun to end the program: such an end leaves
    // the settings file as it was.
    enum class TEnding { Running, Saved, Fatal };
    TEnding fEnding = TEnding::Running;
    // Set by CenterOnScreen until the window manager's frame was known to the centring: before
    // the window is framed only the inner window can be centred, and the title bar pushes the
    // frame down.
    bool fCenterFramePending = false;
    // Centres again once the window is framed and in its normal state (a window that starts
    // maximised has its frame only once restored).
    void CenterFrameWhenKnown();

    std::unique_ptr<engine::TSearchThread> fSearchThread;
    QString fTextToSearch;
    std::shared_ptr<const engine::TTextPattern> fTextPattern; // the search's, for its previews
    // What an empty result may be owed to in the search's name: a plain fragment holding * or ?,
    // which may have been meant as wildcards; or a wildcard pattern with none, which matches only
    // the whole name.
    enum class TNameHint { None, MeantAsWildcards, NoWildcard };
    TNameHint fNameHint = TNameHint::None;
    // The running search keeps and uses the content index, so its end may tell what it passed.
    bool fIndexInUse = false;
    QCheckBox* cbSearchAsYouType = nullptr;
    // Started by each change of the inputs while search as you type is on; its end starts the
    // search.
    QTimer* fTypingPause = nullptr;
    // The search starting or running was started by a pause in typing.
    bool fStartedByTyping = false;
    TPatternModeButton* fNameMode = nullptr;
    TPatternModeButton* fTextMode = nullptr;
    platform::UINT WM_SEARCH_COMPLETED = 0;
    platform::UINT WM_SEARCH_RESULT = 0;
    platform::UINT WM_SEARCH_ERROR = 0;
    // Asked for while a size or date column is shown: each hit's status, just before the hit.
    platform::UINT WM_SEARCH_RESULT_STATUS = 0;
    std::optional<TQueuedMessage> fNextStatus; // the status for the next hit to arrive
    // The running search tells each hit's status; when it does not, a shown column takes it.
    bool fStatusReported = false;
    bool fDescending = false;
    int fSortedColumn = 0;

    platform::HWND fHandle = 0;
    std::mutex fQueueMutex;
    std::deque<TQueuedMessage> fQueue; // guarded by fQueueMutex; filled by the worker
    bool fDrainPosted = false;         // guarded by fQueueMutex
    // Drains the queue one slice per turn of the event loop: posted events run back to back,
    // while a timer lets painting and input in between two slices.
    QTimer* fDrainTimer;
    // The caption and the unit on either side of the hit limit and of the result limit.
    std::pair<QLabel*, QLabel*> fHitLimitCaptions;
    std::pair<QLabel*, QLabel*> fResultLimitCaptions;
};
