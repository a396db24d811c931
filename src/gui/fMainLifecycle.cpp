#include "gui/fMain.h"

#include "CommonConsts.h"
#include "engine/report/SearchMessages.h"
#include "engine/report/SearchThread.h"
#include "gui/Application.h"
#include "gui/MessageBoxes.h"
#include "gui/RecentEntries.h"
#include "gui/WindowSettings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>

#include <algorithm>
#include <cstdio>
#include <exception>

using namespace CommonConsts;

namespace {

constexpr int StateNormal = 0;
constexpr int StateMaximized = 2;

} // namespace

QString GetMyDocumentsFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return folder;
}

TMain::~TMain() {
    if (TApplication::Instance() != nullptr) {
        TApplication::Instance()->OnException = nullptr;
    }
    platform::UnregisterReceiver(fHandle);
    StopAndReleaseWorker();
}

void TMain::FormCreate() {
    fDescending = false;
    fSortedColumn = 0;
    const engine::TSearchMessages& messages = engine::SearchMessages();
    WM_SEARCH_COMPLETED = messages.Completed;
    WM_SEARCH_RESULT = messages.Result;
    WM_SEARCH_ERROR = messages.Error;
    WM_SEARCH_RESULT_STATUS = messages.ResultStatus;
    TApplication::Instance()->OnException = [this](QObject* Sender, const std::exception& E) {
        AppException(Sender, E);
    };
    connect(TApplication::Instance(), &TApplication::endRequested, this, &TMain::EndSession);
    // From here on an error ends the rest of the creation and goes to AppException.
    Guarded(this, [this] {
        fHandle = platform::RegisterReceiver(
            [this](platform::UINT Msg, platform::WPARAM WParam, platform::LPARAM LParam) {
                ReceiveMessage(Msg, WParam, LParam);
            });
        RestoreWindowState();
        LoadSettings();
        PlaceProgressBar();
    });
}

int TMain::ClientHeight() const {
    return height() - menuBar()->sizeHint().height();
}

void TMain::SetClientSize(int width, int height) {
    resize(width, height + menuBar()->sizeHint().height());
}

void TMain::RestoreWindowState() {
    switch (ReadInteger(WindowStateValue, DefaultWindowState)) {
    case StateNormal: {
        // No larger than the screen, or than the designed size (the size now) on a smaller one:
        // a damaged file could otherwise ask for gigabytes of window.
        const QSize room = screen()->availableGeometry().size();
        const int mostHeight =
            std::max(room.height() - menuBar()->sizeHint().height(), ClientHeight());
        const int mostWidth = std::max(room.width(), width());
        SetClientSize(width(),
                      std::min(ReadInteger(WindowHeightValue, ClientHeight()), mostHeight));
        SetClientSize(std::min(ReadInteger(WindowWidthValue, width()), mostWidth), ClientHeight());
        setWindowState(Qt::WindowNoState);
        break;
    }
    case StateMaximized:
        setWindowState(Qt::WindowMaximized);
        break;
    default:
        setWindowState(Qt::WindowNoState);
        break;
    }
}

void TMain::LoadSettings() {
    try {
        const QString documents = GetMyDocumentsFolder();
        eTargetDirectory->setText(
            QString::fromStdString(ReadString(TargetDirectoryValue, documents.toStdString())));
        const std::int32_t sizeIndex =
            ReadInteger(TextFileSizeLimitValue, DefaultTextFileSizeLimit);
        cbTextFileSizeLimit->setCurrentIndex(TextFileSizeLimitBytes(sizeIndex) != 0 ? sizeIndex
                                                                                    : -1);
        eTextHitLimit->setText(
            QString::number(ReadInteger(TextHitLimitValue, DefaultTextHitLimit)));
        eResultCountLimit->setText(
            QString::number(ReadInteger(ResultCountLimitValue, DefaultResultCountLimit)));
        eSkipFolders->setText(
            QString::fromStdString(ReadStringIfPresent(SkipFoldersValue).value_or(std::string())));
        ShowColumn(TResultsModel::colSize, ReadIntegerIfPresent(SizeColumnValue).value_or(0) != 0);
        ShowColumn(TResultsModel::colModified,
                   ReadIntegerIfPresent(ModifiedColumnValue).value_or(0) != 0);
        fRecentFileNames->Load();
        fRecentTexts->Load();
        fRecentFolders->Load();
        LoadFilters();
        eContextLines->setValue(
            ReadRegIntegerIfPresent(platform::HKEY_CURRENT_USER, SettingsKey, ContextLinesValue)
                .value_or(0));
        eEditorCommand->setText(QString::fromStdString(
            ReadRegStringIfPresent(platform::HKEY_CURRENT_USER, SettingsKey, EditorCommandValue)
                .value_or(std::string())));
        UseDesktopStyle(ReadIntegerIfPresent(DesktopStyleValue).value_or(0) != 0);
        cbSearchAsYouType->setChecked(ReadIntegerIfPresent(SearchAsYouTypeValue).value_or(0) != 0);
    } catch (...) {
        // A damaged setting must not keep the program from starting; the user can still search
        // once a folder is chosen.
        eTargetDirectory->clear();
    }
}

void TMain::PlaceProgressBar() {
    ProgressBar->setParent(StatusBar);
    ProgressBar->setGeometry(2, 2, 200, StatusBar->height() - 4);
    ProgressBar->setValue(0);
    ProgressBar->raise();
    ProgressBar->show();
}

void TMain::CenterOnScreen() {
    const QRect area = screen()->availableGeometry();
    const QSize outer = frameGeometry().size();
    move(std::max(area.left(), area.left() + (area.width() - outer.width()) / 2),
         std::max(area.top(), area.top() + (area.height() - outer.height()) / 2));
    fCenterFramePending = outer == size();
}

void TMain::CenterFrameWhenKnown() {
    if (!fCenterFramePending || !isVisible() || windowState() != Qt::WindowNoState) {
        return;
    }
    // On a restore from maximised the state changes before the window has its normal size back:
    // a frame that still covers the whole free area is the maximised one, and the centring waits
    // for the next size.
    const QSize outer = frameGeometry().size();
    const QRect area = screen()->availableGeometry();
    if (outer != size() && (outer.width() < area.width() || outer.height() < area.height())) {
        CenterOnScreen();
        fCenterFramePending = false;
    }
}

void TMain::SetTargetDirectory(const QString& folder) {
    eTargetDirectory->setText(folder);
}

void TMain::FormCloseQuery() {
    std::vector<TRegWrite> values{{TargetDirectoryValue, eTargetDirectory->text().toStdString()}};
    if (isMinimized()) {
        // The values of the last close remain.
    } else if (isMaximized()) {
        values.push_back({WindowStateValue, StateMaximized});
    } else {
        values.push_back({WindowStateValue, StateNormal});
        values.push_back({WindowHeightValue, ClientHeight()});
        values.push_back({WindowWidthValue, width()});
    }
    // In one go: another window closed at the same moment must not leave its folder beside this
    // one's size.
    WriteSettings(values);
}

void TMain::SaveOnClose() {
    if (fEnding != TEnding::Running) {
        return;
    }
    // Marked first: a failing write shows its error box, and a request that arrives while it is
    // open must not write again.
    fEnding = TEnding::Saved;
    Guarded(this, [this] { FormCloseQuery(); });
}

void TMain::closeEvent(QCloseEvent* e) {
    SaveOnClose();
    // A search still running would otherwise outlive the window it reports to.
    StopAndReleaseWorker();
    e->accept();
}

// Saves as a close does and ends every event loop, a modal box's included, without closing
// the windows one by one: the saving is done and nothing may ask the user anything more. So a
// failed save shows no box either, which nobody would answer at log-out: it is said on standard
// error, and the failure status tells the session.
void TMain::EndSession() {
    int status = 0;
    if (fEnding == TEnding::Running) {
        fEnding = TEnding::Saved;
        try {
            FormCloseQuery();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "quindle: the settings were not saved: %s\n", error.what());
            status = 1;
        }
    }
    StopAndReleaseWorker();
    QCoreApplication::exit(status);
}

void TMain::aCloseExecute() {
    close();
}

// True for the first error that ends the program; a later one, met while the first one's box is
// open or before the loop ends, adds no box of its own.
bool TMain::BeginFatalEnd() {
    if (fEnding == TEnding::Fatal) {
        return false;
    }
    fEnding = TEnding::Fatal;
    return true;
}

void TMain::AppException(QObject*, const std::exception& E) {
    if (!BeginFatalEnd()) {
        return;
    }
    try {
        ShowMessageBox(this, QMessageBox::Critical,
                       tr("The application has encountered an error and will now close. Error "
                          "message - %1")
                           .arg(QString::fromUtf8(E.what())));
    } catch (...) {
        // Nothing may stop the program from ending here.
    }
    TApplication::Instance()->Terminate();
}

void TMain::StopAndReleaseWorker() {
    if (!fSearchThread) {
        return;
    }
    fSearchThread->SetCompleted(true);
    fSearchThread->Terminate();
    fSearchThread.reset();
}
