#include "gui/Application.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIcon>
#include <QMetaObject>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QtDebug>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

// The designed font, or the closest installed one: metric-compatible faces first, then the
// narrowest common ones, so that the designed geometry holds its captions.
QFont DesignedFont(const QString& family) {
    const QStringList candidates{family, QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                 QStringLiteral("Nimbus Sans"),
                                 QStringLiteral("DejaVu Sans Condensed")};
    for (const QString& candidate : candidates) {
        if (QFontDatabase::hasFamily(candidate)) {
            return QFont(candidate, 8);
        }
    }
    return QFont(family, 8);
}

// The icons live in this static library, which a static link would otherwise leave out.
static void InitIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace {

// A wider face than the designed one is made smaller, so that the captions still fit the
// designed geometry: the longest label of the Search page must fit its designed room.
QFont WindowFont() {
    constexpr qreal designedLabelWidth = 118.0;
    constexpr qreal smallestPointSize = 7.0;
    QFont font = DesignedFont(QStringLiteral("Tahoma"));
    const QString longestLabel = QCoreApplication::translate("TMain", "File name or extension:");
    while (font.pointSizeF() > smallestPointSize &&
           QFontMetricsF(font).horizontalAdvance(longestLabel) > designedLabelWidth) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    return font;
}

// Written by the signal handler, read on the GUI thread: writing to a descriptor is all a handler
// may safely do, whichever thread the signal lands on.
std::array<int, 2> EndSignalPipe{-1, -1};

void OnEndSignal(int) {
    const int savedErrno = errno;
    const char byte = 0;
    // A full pipe already holds an unread request, so a byte that does not fit changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(EndSignalPipe[1], &byte, 1);
    errno = savedErrno;
}

// The icon built into the program at every size drawn, for a desktop whose theme lacks it (as
// when the program runs from its build folder).
QIcon BundledIcon() {
    InitIconResources();
    QIcon icon;
    QDirIterator sizes(QStringLiteral(":/icons"), {QStringLiteral("quindle.png")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (sizes.hasNext()) {
        icon.addFile(sizes.next());
    }
    return icon;
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setFont(WindowFont());
    // Connected directly: the session manager waits for the saving until the request returns.
    connect(
        this, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager&) { emit endRequested(); }, Qt::DirectConnection);
    setWindowIcon(QIcon::fromTheme(QStringLiteral("quindle"), BundledIcon()));
    // Ties the windows to the installed menu entry, whose icon a Wayland desktop shows.
    setDesktopFileName(QStringLiteral("quindle"));
}

QString TApplication::UseLanguages(const std::vector<std::string>& languages,
                                   const QStringList& folders) {
    for (const std::unique_ptr<QTranslator>& translator : fTranslations.Translators) {
        removeTranslator(translator.get());
    }
    fTranslations = LoadTranslations(languages, folders);
    for (const std::unique_ptr<QTranslator>& translator : fTranslations.Translators) {
        installTranslator(translator.get());
    }
    setFont(WindowFont());
    return fTranslations.Language;
}

TApplication* TApplication::Instance() {
    return static_cast<TApplication*>(QApplication::instance());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        HandleException(receiver, e);
    } catch (...) {
        HandleException(receiver, std::runtime_error("Unknown error"));
    }
    return false;
}

void TApplication::HandleException(QObject* Sender, const std::exception& E) {
    if (OnException) {
        OnException(Sender, E);
    } else {
        qWarning("%s", E.what());
    }
}

void TApplication::HandleEndSignals() {
    if (EndSignalPipe[0] >= 0) {
        return;
    }
    if (::pipe2(EndSignalPipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        // Without the pipe the signals keep their default action and end the program unsaved.
        qWarning("Cannot watch for termination signals: %s", std::strerror(errno));
        return;
    }
    auto* notifier = new QSocketNotifier(EndSignalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        // Several signals read at once are one request.
        std::array<char, 64> bytes{};
        while (::read(EndSignalPipe[0], bytes.data(), bytes.size()) > 0) {
        }
        emit endRequested();
    });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    // Restarted, so that no call the signal interrupts on another thread fails with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        ::sigaction(signalNumber, &action, nullptr);
    }
}

void TApplication::Terminate() {
    emit terminateRequested();
    QMetaObject::invokeMethod(this, &QCoreApplication::quit, Qt::QueuedConnection);
}
