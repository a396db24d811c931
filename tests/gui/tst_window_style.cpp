// The window's look: the designed style's check boxes, and the desktop's own style on request.
#include "GuiTestSupport.h"

#include "CommonConsts.h"
#include "gui/StyleManager.h"
#include "gui/fMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>
#include <map>

namespace {

// The colours inside a box's indicator, its border left out, as the window draws them.
std::map<QRgb, int> IndicatorColours(QCheckBox* box) {
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    const QImage image = box->grab().toImage();
    std::map<QRgb, int> colours;
    for (int y = indicator.top() + 1; y < indicator.bottom(); ++y) {
        for (int x = indicator.left() + 1; x < indicator.right(); ++x) {
            ++colours[image.pixel(x, y)];
        }
    }
    return colours;
}

// How many pixels of the indicator stand out in lightness from its fill (its commonest colour)
// by at least a quarter of the scale: the pixels of a mark that reads without colour vision.
int MarkPixels(const std::map<QRgb, int>& colours) {
    const auto fill = std::max_element(colours.begin(), colours.end(),
                                       [](auto a, auto b) { return a.second < b.second; });
    const int fillLightness = QColor(fill->first).lightness();
    int mark = 0;
    for (const auto& [colour, count] : colours) {
        if (std::abs(QColor(colour).lightness() - fillLightness) >= 64) {
            mark += count;
        }
    }
    return mark;
}

// The colour the edit draws in its middle, where an empty edit shows its background.
QRgb EditBackground(QLineEdit* edit) {
    return edit->grab().toImage().pixel(edit->width() / 2, edit->height() / 2);
}

const char* DesktopStyleValue = CommonConsts::DesktopStyleValue;

} // namespace

class TestWindowStyle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void checkedBoxShowsItsMark_data();
    void checkedBoxShowsItsMark();
    void desktopStyleIsOffUntilChosen();
    void desktopStyleSwitchesAtOnceAndIsKept();
    void desktopFontGrowsTheLayoutWithIt();
    void smallestWindowShowsEveryControl_data();
    void editorCommandExampleShowsWhole_data();
    void editorCommandExampleShowsWhole();
    void smallestWindowShowsEveryControl();

private:
    QString fDesignedSheet;
    QFont fDesignedFont;
};

void TestWindowStyle::initTestCase() {
    QVERIFY(TStyleManager::TrySetStyle(QStringLiteral("Smokey Quartz Kamri")));
    fDesignedSheet = qApp->styleSheet();
    fDesignedFont = QApplication::font();
    // Otherwise the tests could not tell the desktop's font from the designed one.
    QVERIFY(QFontDatabase::systemFont(QFontDatabase::GeneralFont) != fDesignedFont);
}

// Compared pixel by pixel: the box's checked state is read from what is drawn, since its state
// and accessible state are right whatever the style sheet draws.
void TestWindowStyle::checkedBoxShowsItsMark_data() {
    QTest::addColumn<bool>("enabled");
    QTest::newRow("enabled") << true;
    QTest::newRow("disabled, as during a search") << false;
}

void TestWindowStyle::checkedBoxShowsItsMark() {
    QFETCH(bool, enabled);
    TSettingsHome home;
    TMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* box = Widget<QCheckBox>(window, "cbCaseSensitive");
    box->setEnabled(enabled);
    box->setChecked(false);
    const std::map<QRgb, int> unchecked = IndicatorColours(box);
    QCOMPARE(unchecked.size(), std::size_t{1});
    box->setChecked(true);
    const std::map<QRgb, int> checked = IndicatorColours(box);
    QVERIFY2(MarkPixels(checked) >= 8,
             qPrintable(QStringLiteral("%1 pixels of a mark").arg(MarkPixels(checked))));
}

void TestWindowStyle::desktopStyleIsOffUntilChosen() {
    TSettingsHome home;
    {
        TMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* choice = Widget<QAction>(window, "aDesktopStyle");
        QVERIFY(choice->isCheckable() && !choice->isChecked());
        // Below About, apart from it, and followed by the content index's dialog.
        const QList<QAction*> info = window.menuBar()->actions().at(1)->menu()->actions();
        QCOMPARE(info.size(), 4);
        QVERIFY(info.at(1)->isSeparator());
        QCOMPARE(info.at(2), choice);
        QCOMPARE(choice->text(), QStringLiteral("Use the desktop's style"));
        QCOMPARE(qApp->styleSheet(), fDesignedSheet);
        QCOMPARE(QApplication::font(), fDesignedFont);
        QCOMPARE(EditBackground(Widget<QLineEdit>(window, "eText")), qRgb(0x2a, 0x25, 0x23));
    }
    QVERIFY(!IsStored(DesktopStyleValue));
}

void TestWindowStyle::desktopStyleSwitchesAtOnceAndIsKept() {
    TSettingsHome home;
    const QFont desktopFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // A high-contrast desktop: white on black.
    const QPalette startPalette = QApplication::palette();
    QPalette contrast = startPalette;
    contrast.setColor(QPalette::Base, Qt::black);
    contrast.setColor(QPalette::Text, Qt::white);
    QApplication::setPalette(contrast);
    {
        TMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* edit = Widget<QLineEdit>(window, "eText");
        auto* preview = Widget<QTextEdit>(window, "rePreview");
        const QFont designedPreviewFont = preview->font();
        QCOMPARE(EditBackground(edit), qRgb(0x2a, 0x25, 0x23));
        Widget<QAction>(window, "aDesktopStyle")->trigger();
        QCOMPARE(StoredInteger(DesktopStyleValue), std::optional<std::int32_t>(1));
        // In the open window: the platform's style, font and palette.
        QVERIFY(qApp->styleSheet().isEmpty());
        QCOMPARE(edit->font(), desktopFont);
        QCOMPARE(preview->font(), desktopFont);
        QCOMPARE(EditBackground(edit), qRgb(0, 0, 0));

        Widget<QAction>(window, "aDesktopStyle")->trigger();
        QCOMPARE(StoredInteger(DesktopStyleValue), std::optional<std::int32_t>(0));
        QCOMPARE(qApp->styleSheet(), fDesignedSheet);
        QCOMPARE(edit->font(), fDesignedFont);
        QCOMPARE(preview->font(), designedPreviewFont);
        QCOMPARE(EditBackground(edit), qRgb(0x2a, 0x25, 0x23));
        Widget<QAction>(window, "aDesktopStyle")->trigger();
    }
    QApplication::setPalette(startPalette);
    // The next start comes up in the desktop's style, and the choice can be undone there.
    TMain window;
    QVERIFY(Widget<QAction>(window, "aDesktopStyle")->isChecked());
    QVERIFY(qApp->styleSheet().isEmpty());
    QCOMPARE(QApplication::font(), desktopFont);
    Widget<QAction>(window, "aDesktopStyle")->trigger();
    QCOMPARE(qApp->styleSheet(), fDesignedSheet);
    QCOMPARE(QApplication::font(), fDesignedFont);
    QCOMPARE(StoredInteger(DesktopStyleValue), std::optional<std::int32_t>(0));
}

// The desktop's font here is wider and taller than the designed one, as a larger font is.
void TestWindowStyle::desktopFontGrowsTheLayoutWithIt() {
    TSettingsHome home;
    TMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* page = Widget<QWidget>(window, "tbQuick");
    const QList<QWidget*> placed = page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QList<QRect> designed;
    for (const QWidget* widget : placed) {
        designed.append(widget->geometry());
    }
    const int designedHeight = Widget<QTabWidget>(window, "PageControl1")->height();

    Widget<QAction>(window, "aDesktopStyle")->trigger();
    QVERIFY(Widget<QTabWidget>(window, "PageControl1")->height() > designedHeight);
    // Each caption whole, and each control inside the page, which the window grows to show.
    const auto whole = [](const QWidget* widget, const QString& caption) {
        return widget->contentsRect().width() >= widget->fontMetrics().horizontalAdvance(caption);
    };
    for (const QLabel* label : page->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        QVERIFY2(whole(label, label->text()), qPrintable(label->text()));
    }
    for (const QAbstractButton* button :
         page->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        QVERIFY2(whole(button, button->text()), qPrintable(button->text()));
    }
    for (const QWidget* widget : placed) {
        QTRY_VERIFY2(widget->geometry().right() < page->width(), qPrintable(widget->objectName()));
    }

    Widget<QAction>(window, "aDesktopStyle")->trigger();
    QList<QRect> back;
    for (const QWidget* widget : placed) {
        back.append(widget->geometry());
    }
    QCOMPARE(back, designed);
    QCOMPARE(Widget<QTabWidget>(window, "PageControl1")->height(), designedHeight);
}

void TestWindowStyle::smallestWindowShowsEveryControl_data() {
    QTest::addColumn<bool>("desktop");
    QTest::newRow("designed style") << false;
    QTest::newRow("desktop style") << true;
}

// Made as small as the window manager allows, the window still shows each control of both pages
// whole, and it may still be made smaller than its designed size in the designed style.
void TestWindowStyle::smallestWindowShowsEveryControl() {
    QFETCH(bool, desktop);
    TMain window;
    if (desktop) {
        Widget<QAction>(window, "aDesktopStyle")->trigger();
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize designed = window.size();
    window.resize(480, 300);
    QTRY_VERIFY(window.width() < designed.width() || desktop);
    auto* pages = Widget<QTabWidget>(window, "PageControl1");
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        QWidget* shown = pages->currentWidget();
        QTRY_VERIFY(shown->isVisible());
        for (const QWidget* control : shown->findChildren<QWidget*>()) {
            if (!control->isVisibleTo(shown) || control->parentWidget() != shown) {
                continue;
            }
            QVERIFY2(control->geometry().right() < shown->width(),
                     qPrintable(QStringLiteral("%1 ends at %2 of %3")
                                    .arg(control->objectName())
                                    .arg(control->geometry().right())
                                    .arg(shown->width())));
        }
    }
    QVERIFY(Widget<QWidget>(window, "lvResults")->height() > 0);
    if (desktop) {
        Widget<QAction>(window, "aDesktopStyle")->trigger();
    }
}

void TestWindowStyle::editorCommandExampleShowsWhole_data() {
    smallestWindowShowsEveryControl_data();
}

// The example the empty Editor command field shows fits in it, in either style.
void TestWindowStyle::editorCommandExampleShowsWhole() {
    QFETCH(bool, desktop);
    TMain window;
    if (desktop) {
        Widget<QAction>(window, "aDesktopStyle")->trigger();
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* edit = Widget<QLineEdit>(window, "eEditorCommand");
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    // The edit keeps two pixels on either side of its text.
    const int room =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() - 4;
    const int needed = edit->fontMetrics().horizontalAdvance(edit->placeholderText());
    QVERIFY2(needed <= room, qPrintable(QStringLiteral("\"%1\" needs %2 of %3")
                                            .arg(edit->placeholderText())
                                            .arg(needed)
                                            .arg(room)));
    if (desktop) {
        Widget<QAction>(window, "aDesktopStyle")->trigger();
    }
}

QUINDLE_GUI_TEST_MAIN(TestWindowStyle)
#include "tst_window_style.moc"
