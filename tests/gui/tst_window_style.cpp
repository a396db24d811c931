// The window's look: the designed style's check boxes, and the desktop's own style on request.
#include "GuiTestSupport.h"

#include "gui/StyleManager.h"
#include "gui/fMain.h"

#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QStyle>
#include <QStyleOptionButton>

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

} // namespace

class TestWindowStyle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void checkedBoxShowsItsMark_data();
    void checkedBoxShowsItsMark();
};

void TestWindowStyle::initTestCase() {
    QVERIFY(TStyleManager::TrySetStyle(QStringLiteral("Smokey Quartz Kamri")));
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

QUINDLE_GUI_TEST_MAIN(TestWindowStyle)
#include "tst_window_style.moc"
