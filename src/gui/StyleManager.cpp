#include "gui/StyleManager.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QMessageBox>

#include <array>
#include <optional>

// The style sheets live in this library's resources, which a static link would otherwise drop.
static void InitStyleResources() {
    Q_INIT_RESOURCE(styles);
}

namespace {

struct TStyleEntry {
    const char* Name;
    const char* Resource; // empty: the platform's own look
};

constexpr std::array<TStyleEntry, 2> Styles{{
    {"Plain", ""},
    {"Smokey Quartz Kamri", ":/styles/SmokeyQuartzKamri.qss"},
}};

// The look the desktop's style stands in for while it is used.
struct TReplacedLook {
    QString StyleSheet;
    QFont Font;
};
std::optional<TReplacedLook> ReplacedLook;

} // namespace

bool TStyleManager::TrySetStyle(const QString& styleName, bool showErrorDialog) {
    static const bool resourcesReady = (InitStyleResources(), true);
    Q_UNUSED(resourcesReady);
    for (const TStyleEntry& entry : Styles) {
        if (styleName != QLatin1String(entry.Name)) {
            continue;
        }
        QString sheet;
        if (*entry.Resource != '\0') {
            QFile file(QString::fromLatin1(entry.Resource));
            if (!file.open(QIODevice::ReadOnly)) {
                break;
            }
            sheet = QString::fromUtf8(file.readAll());
        }
        qApp->setStyleSheet(sheet);
        return true;
    }
    if (showErrorDialog) {
        QMessageBox box(QMessageBox::Critical, QApplication::applicationName(),
                        QObject::tr("Style '%1' not found").arg(styleName), QMessageBox::Close);
        box.exec();
    }
    return false;
}

void TStyleManager::UseDesktopStyle(bool use) {
    if (use == ReplacedLook.has_value()) {
        return;
    }
    if (use) {
        ReplacedLook = TReplacedLook{qApp->styleSheet(), QApplication::font()};
        // Without a style sheet the widgets are drawn by the platform's style with the
        // platform's palette, which the program never sets. The font goes first: set after the
        // sheet is dropped, it would not reach the widgets the sheet had polished.
        QApplication::setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        qApp->setStyleSheet(QString());
    } else {
        QApplication::setFont(ReplacedLook->Font);
        qApp->setStyleSheet(ReplacedLook->StyleSheet);
        ReplacedLook.reset();
    }
}
