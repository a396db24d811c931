#include "gui/about/About.h"

#include "ApplicationConsts.h"
#include "fileutils/fileutils.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include <algorithm>

// The logo lives in this static library: nothing else refers to its resource object, so it is
// registered by hand or the linker would leave it out.
static void InitAboutResources() {
    Q_INIT_RESOURCE(about);
}

namespace {

// Script faces in order of likeness to the designed one; the style hint is the last resort.
const char* const kScriptFamilies[] = {
    "Segoe Print",     "Segoe Script", "Comic Neue", "Comic Sans MS", "Purisa",
    "Kalam",           "Gochi Hand",   "Caveat",     "Z003",          "URW Chancery L",
    "TeX Gyre Chorus", "Chancery",     "Lobster Two"};

QFont ScriptFont(int PointSize) {
    const QStringList installed = QFontDatabase::families();
    QFont font;
    font.setStyleHint(QFont::Cursive);
    font.setFamily(QStringLiteral("cursive"));
    for (const char* family : kScriptFamilies) {
        if (installed.contains(QString::fromLatin1(family), Qt::CaseInsensitive)) {
            font.setFamily(QString::fromLatin1(family));
            break;
        }
    }
    font.setPointSize(PointSize);
    return font;
}

QString MakerNotice() {
    return QCoreApplication::translate(
        "TfAbout",
        "Quindle\n"
        "Copyright \u00A9 Tarnwick Technologies. All rights reserved.\n"
        "\n"
        "Quindle is free of charge. You may copy it and pass it on to others, provided that it "
        "is passed on complete and unchanged, together with this notice, and that nothing is "
        "charged for it. It may not be sold, rented or bundled with another product without "
        "the written consent of Tarnwick Technologies.\n"
        "\n"
        "THIS SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, "
        "INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A "
        "PARTICULAR PURPOSE. IN NO EVENT SHALL TARNWICK TECHNOLOGIES BE LIABLE FOR ANY CLAIM, "
        "DAMAGES OR OTHER LIABILITY ARISING FROM THE USE OF, OR INABILITY TO USE, THIS "
        "SOFTWARE.");
}

} // namespace

class TfAbout : public QDialog {
    Q_OBJECT

public:
    TfAbout();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    void FormCreate();
    void bCloseClick();
    void bWebClick();
    // Sees every key press before the focused control does (the box's own included); true when
    // the key was used up, so that no control acts on it a second time.
    bool FormKeyDown(int Key);
    void CreateLogoAndLabels();
    void CreateNoticeAndButtons();
    void CentreOnScreen();
    QLabel* AddLabel(const char* Name, int Left, int Top, const QString& Text = {});
    QRect Scaled(int Left, int Top, int Width, int Height) const;

    double fScale = 1.0;
    QLabel* Image1 = nullptr;
    QLabel* lblApplicationName = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lFileVersion = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lFileDate = nullptr;
    QPlainTextEdit* mInfo = nullptr;
    QPushButton* bWeb = nullptr;
    QPushButton* bClose = nullptr;
    QLabel* lCopyRight = nullptr;
};

TfAbout::TfAbout() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint) {
    InitAboutResources();
    setObjectName(QStringLiteral("fAbout"));
    setWindowTitle(tr("About "));
    // Laid out in pixels at 96 dpi, like the rest of the program's fixed-size boxes.
    fScale = logicalDpiX() / 96.0;
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    setFont(font);
    setFixedSize(Scaled(0, 0, 415, 217).size());
    CreateLogoAndLabels();
    CreateNoticeAndButtons();
    // Placed below the visible area, as designed: present for assistive tools, not drawn.
    lCopyRight = AddLabel("lCopyRight", 24, 397);

    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
    FormCreate();
    bClose->setFocus();
    CentreOnScreen();
}

void TfAbout::CreateLogoAndLabels() {
    Image1 = AddLabel("Image1", 8, 32);
    Image1->setGeometry(Scaled(8, 32, 150, 150));
    Image1->setAlignment(Qt::AlignCenter);
    const QSize logoSize = Image1->size() * devicePixelRatioF();
    QPixmap logo = QPixmap(QStringLiteral(":/about/logo.png"))
                       .scaled(logoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    logo.setDevicePixelRatio(devicePixelRatioF());
    Image1->setPixmap(logo);

    lblApplicationName = AddLabel("lblApplicationName", 181, 8);
    lblApplicationName->setFont(ScriptFont(20));
    Label3 = AddLabel("Label3", 181, 55, tr("Version:"));
    lFileVersion = AddLabel("lFileVersion", 239, 55);
    Label2 = AddLabel("Label2", 181, 74, tr("Build Date:"));
    lFileDate = AddLabel("lFileDate", 239, 74);
    // The two captions end together just before the values' column; a font wider than the
    // designed one pushes the column right rather than cutting a caption.
    const int captionWidth = std::max(Label3->width(), Label2->width());
    const int valuesLeft =
        std::max(Scaled(239, 0, 0, 0).left(), Scaled(185, 0, 0, 0).left() + captionWidth);
    for (QLabel* caption : {Label3, Label2}) {
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption->setGeometry(valuesLeft - Scaled(4, 0, 0, 0).left() - captionWidth, caption->y(),
                             captionWidth, caption->height());
    }
    for (QLabel* value : {lFileVersion, lFileDate}) {
        value->move(valuesLeft, value->y());
    }
}

void TfAbout::CreateNoticeAndButtons() {
    mInfo = new QPlainTextEdit(this);
    mInfo->setObjectName(QStringLiteral("mInfo"));
    mInfo->setGeometry(Scaled(178, 96, 225, 85));
    mInfo->setReadOnly(true);
    mInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mInfo->setPlainText(MakerNotice());

    bWeb = new QPushButton(tr("Tarnwick Website"), this);
    bWeb->setObjectName(QStringLiteral("bWeb"));
    bWeb->setGeometry(Scaled(178, 187, 144, 25));
    connect(bWeb, &QPushButton::clicked, this, &TfAbout::bWebClick);
    bClose = new QPushButton(tr("Close"), this);
    bClose->setObjectName(QStringLiteral("bClose"));
    bClose->setGeometry(Scaled(328, 187, 75, 25));
    connect(bClose, &QPushButton::clicked, this, &TfAbout::bCloseClick);
    setTabOrder(bClose, bWeb);
    setTabOrder(bWeb, mInfo);
}

void TfAbout::CentreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (const QWidget* active = QApplication::activeWindow()) {
        screen = active->screen();
    }
    if (screen) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

QRect TfAbout::Scaled(int Left, int Top, int Width, int Height) const {
    return QRect(qRound(Left * fScale), qRound(Top * fScale), qRound(Width * fScale),
                 qRound(Height * fScale));
}

QLabel* TfAbout::AddLabel(const char* Name, int Left, int Top, const QString& Text) {
    auto* label = new QLabel(Text, this);
    label->setObjectName(QString::fromLatin1(Name));
    label->move(Scaled(Left, Top, 0, 0).topLeft());
    label->adjustSize();
    return label;
}

void TfAbout::FormCreate() {
    lblApplicationName->setText(QString::fromUtf8(ApplicationConsts::ApplicationName));
    lblApplicationName->adjustSize();

    // Read afresh at every opening: a rebuilt executable shows its new version and date.
    const std::string executable =
        QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    std::string version;
    GetFileVersionValue(executable, NumericFileVersionKind, version);
    lFileVersion->setText(QString::fromStdString(version));
    lFileVersion->adjustSize();
    const TDateTime date = GetFileDateTime(executable);
    lFileDate->setText(QString::asprintf("%02d.%02d.%04d", date.Day, date.Month, date.Year));
    lFileDate->adjustSize();

    lCopyRight->setText(tr("Copyright \u00A9 %1").arg(ApplicationConsts::CompanyName));
    lCopyRight->adjustSize();
    setWindowTitle(windowTitle() + QString::fromUtf8(ApplicationConsts::ApplicationName));
}

void TfAbout::bCloseClick() {
    accept();
}

void TfAbout::bWebClick() {
    // A browser that fails to start is not reported.
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(ApplicationConsts::WebsiteAddress)));
}

bool TfAbout::FormKeyDown(int Key) {
    if (Key == Qt::Key_F1) {
        // There is no help content; saying so is enough, and the program goes on.
        QMessageBox::information(this, QString::fromUtf8(ApplicationConsts::ApplicationName),
                                 tr("No context-sensitive help installed"));
        return true;
    }
    if (Key == Qt::Key_Escape) {
        reject();
        return true;
    }
    return false;
}

bool TfAbout::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::KeyPress && Watched->isWidgetType() &&
        static_cast<QWidget*>(Watched)->window() == this) {
        return FormKeyDown(static_cast<QKeyEvent*>(Event)->key());
    }
    return QDialog::eventFilter(Watched, Event);
}

void TfAbout::paintEvent(QPaintEvent* Event) {
    QDialog::paintEvent(Event);
    // With no frame from the window manager, a 1-pixel edge in the palette's own shade keeps
    // the box apart from what lies behind it.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ShowAboutBox() {
    TfAbout box;
    box.exec();
}

#include "About.moc"
