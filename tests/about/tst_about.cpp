// The About box, driven offscreen through ShowAboutBox like the main window's aAboutExecute.
#include "ApplicationConsts.h"
#include "fileutils/fileutils.h"
#include "gui/about/About.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <functional>

namespace {

// Runs Action on the first modal widget that Match accepts, polling from inside whatever event
// loop is running when it appears. Past the deadline it closes the modal widget so that the test
// fails instead of hanging.
void OnModal(const std::function<bool(QWidget*)>& Match,
             const std::function<void(QWidget*)>& Action) {
    // The timer has no parent, so whichever branch ends the polling must also delete it.
    // deleteLater is used because both branches run inside the timer's own signal.
    auto* timer = new QTimer;
    const QDeadlineTimer deadline(10000);
    // Captures by copy, because OnModal returns at once and the timer fires later, inside
    // ShowAboutBox. What Action itself refers to must therefore live until that call returns.
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && Match(modal)) {
            // Stopped before Action runs: Action may enter a nested event loop, as the F1 test
            // does, and a running timer would fire there and start Action a second time.
            timer->stop();
            timer->deleteLater();
            Action(modal);
        } else if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            if (modal) {
                modal->close();
            }
        }
    });
    // Nothing fires until an event loop runs, so OnModal has to be called before the blocking call
    // that shows the widget.
    timer->start(5);
}

bool IsAboutBox(QWidget* W) {
    return W->objectName() == QLatin1String("fAbout");
}

// A missing label yields a text such as "<no lFileDate>", so the comparison fails with the label's
// name instead of dereferencing null.
QString Text(QWidget* Box, const char* Name) {
    auto* label = Box->findChild<QLabel*>(QLatin1String(Name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(Name));
}

std::string Executable() {
    return QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
}

} // namespace

// Receives the address bWeb opens instead of a browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
    // setUrlHandler finds the method by its name through the meta-object, hence Q_INVOKABLE.
    Q_INVOKABLE void Open(const QUrl& Url) { Opened.append(Url); }
};

class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void showsNameVersionAndDateOfTheRunningExecutable();
    void keysClose_data();
    void keysClose();
    void f1ShowsNoHelpAndTheBoxStaysOpen();
    void websiteButtonOpensTheMakersAddress();
};

void TestAbout::showsNameVersionAndDateOfTheRunningExecutable() {
    std::string version;
    // The version is checked against the build's constant first; otherwise an empty value here and
    // an empty label in the box would agree and pass.
    GetFileVersionValue(Executable(), 12, version);
    // This executable is stamped by the build like the program itself.
    QCOMPARE(QString::fromStdString(version), QStringLiteral(QUINDLE_FILE_VERSION));
    const TDateTime date = GetFileDateTime(Executable());
    const QString dateText = QString::asprintf("%02d.%02d.%04d", date.Day, date.Month, date.Year);

    // Two openings in a row, each reading the values anew, show the same.
    for (int opening = 0; opening < 2; ++opening) {
        bool seen = false;
        // QCOMPARE and QVERIFY return from the function they stand in. Keeping them in a lambda of
        // their own lets the caller go on to close the box after a failure.
        const auto check = [&](QWidget* box) {
            seen = true;
            // The size is given for 96 dpi and scaled: at 120 dpi the scale is 1.25, so 415 x 217
            // becomes 519 x 271.
            const double scale = box->logicalDpiX() / 96.0;
            QCOMPARE(box->size(), QSize(qRound(415 * scale), qRound(217 * scale)));
            QVERIFY(box->windowFlags().testFlag(Qt::FramelessWindowHint));
            // QRect::center works in whole pixels, so a small difference is allowed: an offset of
            // (1, 1) sums to 2 and passes, (2, 1) does not.
            const QPoint offCentre =
                box->geometry().center() - box->screen()->availableGeometry().center();
            QVERIFY2(offCentre.manhattanLength() <= 2, "the box is centred on the screen");
            QCOMPARE(box->windowTitle(), QStringLiteral("About Quindle"));
            QCOMPARE(Text(box, "lblApplicationName"), QStringLiteral("Quindle"));
            QCOMPARE(Text(box, "Label3"), QStringLiteral("Version:"));
            QCOMPARE(Text(box, "lFileVersion"), QString::fromStdString(version));
            QCOMPARE(Text(box, "Label2"), QStringLiteral("Build Date:"));
            QCOMPARE(Text(box, "lFileDate"), dateText);
            auto* logo = box->findChild<QLabel*>(QStringLiteral("Image1"));
            QVERIFY(logo && !logo->pixmap().isNull() && logo->pixmap().hasAlphaChannel());
            auto* info = box->findChild<QPlainTextEdit*>(QStringLiteral("mInfo"));
            QVERIFY(info && info->isReadOnly());
            QVERIFY(info->toPlainText().contains(QStringLiteral("Tarnwick Technologies")));
            QCOMPARE(box->focusWidget(), box->findChild<QPushButton*>(QStringLiteral("bClose")));
        };
        // A failed check returns early; the box is closed either way.
        OnModal(IsAboutBox, [&](QWidget* box) {
            check(box);
            box->close();
        });
        ShowAboutBox();
        QVERIFY(seen);
        // A failure inside check leaves only the lambda, so the test's state is asked here to
        // avoid a second opening after a failed first one.
        if (QTest::currentTestFailed()) {
            return;
        }
    }
}

// The column names must match the QFETCH names in keysClose. "focus" holds the object name of the
// widget that gets the key.
void TestAbout::keysClose_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::newRow("Esc on Close") << "bClose" << int(Qt::Key_Escape);
    QTest::newRow("Esc on the website button") << "bWeb" << int(Qt::Key_Escape);
    QTest::newRow("Esc in the notice") << "mInfo" << int(Qt::Key_Escape);
    QTest::newRow("Enter on Close") << "bClose" << int(Qt::Key_Return);
    QTest::newRow("Space on Close") << "bClose" << int(Qt::Key_Space);
}

void TestAbout::keysClose() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    bool closedByKey = false;
    OnModal(IsAboutBox, [&](QWidget* box) {
        auto* target = box->findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key));
        // Read before the fallback close below, so only the key itself can make this true. It also
        // stays false if the box never appears, which fails the test.
        closedByKey = !box->isVisible();
        if (!closedByKey) {
            box->close();
        }
    });
    ShowAboutBox();
    QVERIFY(closedByKey);
}

void TestAbout::f1ShowsNoHelpAndTheBoxStaysOpen() {
    bool quitting = false;
    // The connection's context is the test object, which outlives this method, while the lambda
    // refers to a local. It is therefore cut again once the box has closed.
    const auto quitWatch =
        connect(qApp, &QCoreApplication::aboutToQuit, this, [&] { quitting = true; });
    QString helpText;
    bool stayedOpen = false;
    OnModal(IsAboutBox, [&](QWidget* box) {
        // The information box is modal too: watch for it before pressing F1.
        OnModal([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                [&](QWidget* w) {
                    auto* message = static_cast<QMessageBox*>(w);
                    helpText = message->text();
                    QCOMPARE(message->icon(), QMessageBox::Information);
                    // Clicking Ok ends the message's own event loop, which lets the F1 keyClick
                    // below return.
                    message->button(QMessageBox::Ok)->click();
                });
        QTest::keyClick(box->findChild<QWidget*>(QStringLiteral("mInfo")), Qt::Key_F1);
        // Being visible is not enough: the box must also be the active modal widget again, which
        // shows that the message box has gone.
        stayedOpen = box->isVisible() && QApplication::activeModalWidget() == box;
        QTest::keyClick(box, Qt::Key_Escape);
        if (box->isVisible()) {
            box->close();
        }
    });
    ShowAboutBox();
    disconnect(quitWatch);
    QCOMPARE(helpText, QStringLiteral("No context-sensitive help installed"));
    QVERIFY(stayedOpen);
    QVERIFY(!quitting);
}

void TestAbout::websiteButtonOpensTheMakersAddress() {
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "Open");
    OnModal(IsAboutBox, [](QWidget* box) {
        QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("bWeb")), Qt::LeftButton);
        box->close();
    });
    ShowAboutBox();
    // Unset before the comparison, which may return early, so that no handler is left pointing at
    // the destroyed recorder.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // Comparing the whole list also fails when the address is opened twice.
    QCOMPARE(recorder.Opened,
             QList<QUrl>{QUrl(QString::fromUtf8(ApplicationConsts::WebsiteAddress))});
}

// The classes with Q_OBJECT are defined in this .cpp, so their moc output has to be included
// below.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
