// The window's look: the designed style's check boxes, and the desktop's own style on request.
#include "GuiTestSupport.h"

#include "CommonConsts.h"
#include "gui/StyleManager.h"
#include "gui/fMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFragment>
#include <QTreeView>

#include <algorithm>
#include <cmath>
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

// The pixels of one of a spin box's buttons as the box draws them, its border left out.
std::map<QRgb, int> SpinButtonColours(QSpinBox* spin, QStyle::SubControl button) {
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = spin->buttonSymbols();
    option.frame = spin->hasFrame();
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QRect area = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, button, spin);
    const QImage image = spin->grab().toImage();
    std::map<QRgb, int> colours;
    for (int y = area.top() + 1; y < area.bottom(); ++y) {
        for (int x = area.left() + 1; x < area.right(); ++x) {
            ++colours[image.pixel(x, y)];
        }
    }
    return colours;
}

// The colour the edit draws in its middle, where an empty edit shows its background.
QRgb EditBackground(QLineEdit* edit) {
    return edit->grab().toImage().pixel(edit->width() / 2, edit->height() / 2);
}

const char* DesktopStyleValue = CommonConsts::DesktopStyleValue;

// WCAG's relative luminance and contrast ratio of two opaque colours.
double Luminance(const QColor& colour) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// colour drawn over background, as the pane paints a shade.
QColor Over(const QColor& colour, const QColor& background) {
    const float a = colour.alphaF();
    return QColor::fromRgbF(colour.redF() * a + background.redF() * (1 - a),
                            colour.greenF() * a + background.greenF() * (1 - a),
                            colour.blueF() * a + background.blueF() * (1 - a));
}

// A search for "needle" in a file whose preview, with a line of context, shows hits, lines around
// them and a separator; the preview drawn.
void ShowPreviewWithContext(TSettingsHome& home, TMain& window, const QString& folder) {
    home.WriteHive({QStringLiteral("\"Lines of Context\"=dword:00000001")});
    WriteFile(folder + QStringLiteral("/f.txt"),
              "before\nthe needle here\nafter\n\n\nfar\nneedle again\n");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(folder);
    Widget<QLineEdit>(window, "eText")->setText(QStringLiteral("needle"));
    Widget<QAction>(window, "aSearch")->trigger();
    QVERIFY(QTest::qWaitFor([&window] { return Idle(window); }, 20000));
    SelectRow(window, 0);
}

// What the pane draws: its background, the colour of a line around a hit and the shade under the
// searched text, as the pane's formats give them.
struct TPaneColours {
    QColor Background;
    QColor Text;
    QColor Around;
    QColor Mark; // over the background
};

TPaneColours PaneColours(QTextEdit* pane) {
    TPaneColours colours;
    const QImage image = pane->viewport()->grab().toImage();
    colours.Background = image.pixelColor(image.width() - 3, image.height() - 3);
    colours.Text = pane->palette().color(QPalette::Text);
    for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.text() == QLatin1String("1-before")) {
                colours.Around = fragment.charFormat().foreground().color();
            } else if (fragment.text() == QLatin1String("needle")) {
                colours.Mark = Over(fragment.charFormat().background().color(), colours.Background);
            }
        }
    }
    return colours;
}

bool operator==(const TPaneColours& a, const TPaneColours& b) {
    return a.Background == b.Background && a.Text == b.Text && a.Around == b.Around &&
           a.Mark == b.Mark;
}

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
    void desktopStyleStaysOnTheScreen_data();
    void desktopStyleStaysOnTheScreen();
    void designedLookComesBackWhole();
    void previewColoursReadable_data();
    void previewColoursReadable();
    void smallestWindowShowsEveryControl_data();
    void editorCommandExampleShowsWhole_data();
    void editorCommandExampleShowsWhole();
    void smallestWindowShowsEveryControl();
    void spinBoxShowsItsArrows_data();
    void spinBoxShowsItsArrows();
    void calendarHeaderReadable();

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

// However much the desktop's font grows the layout, the window stays inside the screen's room.
void TestWindowStyle::desktopStyleStaysOnTheScreen_data() {
    QTest::addColumn<qreal>("designedScale");
    QTest::newRow("at the screen's right edge") << 1.0;
    // The desktop's font then is over twice the designed one: grown with it, the window would be
    // wider than the screen.
    QTest::newRow("a font far larger than the designed one") << 0.4;
}

void TestWindowStyle::desktopStyleStaysOnTheScreen() {
    QFETCH(qreal, designedScale);
    TSettingsHome home;
    QFont designed = fDesignedFont;
    designed.setPointSizeF(designed.pointSizeF() * designedScale);
    QApplication::setFont(designed);
    const auto restore = qScopeGuard([this] { QApplication::setFont(fDesignedFont); });
    TMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect room = window.screen()->availableGeometry();
    window.move(room.right() - window.frameGeometry().width() + 1, room.top());
    const int designedWidth = window.width();
    Widget<QAction>(window, "aDesktopStyle")->trigger();
    QVERIFY(window.width() > designedWidth);
    QVERIFY2(room.contains(window.frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(window.frameGeometry().x())
                            .arg(window.frameGeometry().y())
                            .arg(window.frameGeometry().width())
                            .arg(window.frameGeometry().height())));
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->isVisibleTo(&window)) {
            const QRect onScreen(button->mapToGlobal(QPoint()), button->size());
            QVERIFY2(room.contains(onScreen), qPrintable(button->objectName()));
        }
    }
    Widget<QAction>(window, "aDesktopStyle")->trigger();
}

// Switching to the desktop's style and back draws the window as before, pixel for pixel: the
// window's size, the captions and the preview's colours included.
void TestWindowStyle::designedLookComesBackWhole() {
    TSettingsHome home;
    TMain window;
    QTemporaryDir folder;
    ShowPreviewWithContext(home, window, folder.path());
    const QImage designed = window.grab().toImage();
    Widget<QAction>(window, "aDesktopStyle")->trigger();
    QTRY_VERIFY(window.grab().toImage() != designed);
    Widget<QAction>(window, "aDesktopStyle")->trigger();
    QTRY_COMPARE(window.size(), designed.size() / designed.devicePixelRatio());
    QTRY_VERIFY(window.grab().toImage() == designed);
}

void TestWindowStyle::previewColoursReadable_data() {
    QTest::addColumn<int>("switches");
    QTest::newRow("designed style") << 0;
    QTest::newRow("desktop style, drawn in the designed one") << 1;
    QTest::newRow("designed style again") << 2;
}

// The lines around a hit read well on the pane's background (WCAG's 4.5:1 for text), the text on
// its shade too, and the shade stands out from the background; a switch of style recolours what
// is drawn exactly as a new drawing would colour it.
void TestWindowStyle::previewColoursReadable() {
    QFETCH(int, switches);
    TSettingsHome home;
    TMain window;
    QTemporaryDir folder;
    ShowPreviewWithContext(home, window, folder.path());
    auto* pane = Widget<QTextEdit>(window, "rePreview");
    for (int i = 0; i < switches; ++i) {
        Widget<QAction>(window, "aDesktopStyle")->trigger();
    }
    QTest::qWait(0);
    QCoreApplication::processEvents();
    const TPaneColours shown = PaneColours(pane);
    QVERIFY2(
        Contrast(shown.Around, shown.Background) >= 4.5,
        qPrintable(QStringLiteral("%1 on %2").arg(shown.Around.name(), shown.Background.name())));
    QVERIFY2(Contrast(shown.Text, shown.Mark) >= 4.5,
             qPrintable(QStringLiteral("%1 on %2").arg(shown.Text.name(), shown.Mark.name())));
    QVERIFY2(
        Contrast(shown.Mark, shown.Background) >= 1.4,
        qPrintable(QStringLiteral("%1 on %2").arg(shown.Mark.name(), shown.Background.name())));
    Widget<QTreeView>(window, "lvResults")->clearSelection();
    SelectRow(window, 0);
    QCOMPARE(PaneColours(pane), shown);
    if (switches % 2 != 0) {
        Widget<QAction>(window, "aDesktopStyle")->trigger();
    }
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

void TestWindowStyle::spinBoxShowsItsArrows_data() {
    QTest::addColumn<int>("button");
    QTest::newRow("up") << static_cast<int>(QStyle::SC_SpinBoxUp);
    QTest::newRow("down") << static_cast<int>(QStyle::SC_SpinBoxDown);
}

// Read from what is drawn: the buttons work whatever the sheet paints, but the user has to see
// them.
void TestWindowStyle::spinBoxShowsItsArrows() {
    QFETCH(int, button);
    TSettingsHome home;
    TMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* spin = Widget<QSpinBox>(window, "eContextLines");
    spin->setValue(1);
    const std::map<QRgb, int> colours =
        SpinButtonColours(spin, static_cast<QStyle::SubControl>(button));
    QVERIFY(!colours.empty());
    QVERIFY2(MarkPixels(colours) >= 8,
             qPrintable(QStringLiteral("%1 pixels of an arrow").arg(MarkPixels(colours))));
}

// The names of the days above the dates of a date filter's calendar, against their background.
// The weekend's are in Qt's red, which stands out less than the sheet's light text.
void TestWindowStyle::calendarHeaderReadable() {
    TSettingsHome home;
    TMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Widget<QComboBox>(window, "cbModified")
        ->setCurrentIndex(Widget<QComboBox>(window, "cbModified")->count() - 1);
    auto* from = Widget<QDateEdit>(window, "deModifiedFrom");
    QVERIFY(from->isEnabled());
    // Shown as the field's drop-down shows it, in its popup.
    QCalendarWidget* calendar = from->calendarWidget();
    calendar->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(calendar->window()));
    auto* view =
        calendar->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(view != nullptr);
    for (int column = 0; column < view->model()->columnCount(); ++column) {
        const QModelIndex header = view->model()->index(0, column);
        const QString day = header.data(Qt::DisplayRole).toString();
        if (day.isEmpty()) {
            continue;
        }
        const QColor text = header.data(Qt::ForegroundRole).value<QColor>();
        const QColor background = header.data(Qt::BackgroundRole).value<QColor>();
        const bool weekend = text == QColor(Qt::red);
        const double least = weekend ? 3.0 : 4.5;
        QVERIFY2(Contrast(text, background) >= least,
                 qPrintable(QStringLiteral("%1: %2 on %3, contrast %4")
                                .arg(day, text.name(), background.name())
                                .arg(Contrast(text, background))));
    }
    calendar->window()->close();
}

QUINDLE_GUI_TEST_MAIN(TestWindowStyle)
#include "tst_window_style.moc"
