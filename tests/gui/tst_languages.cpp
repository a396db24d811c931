// The window in each shipped language and in English: every text of the catalogues translated,
// no English caption left where a translation exists, none cut or overlapping where the English
// one is not, plural forms by the count, the English texts exactly as designed; and a broken,
// missing or partial catalogue leaves English in place of what it cannot give.
#include "GuiTestSupport.h"

#include "gui/Application.h"
#include "gui/ResultsModel.h"
#include "gui/fMain.h"
#include "platform/Languages.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeView>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>

namespace {

// In milliseconds, as QTest::qWaitFor takes it: a search has twenty seconds to end before
// SearchStatus gives up on it.
constexpr int Deadline = 20000;
const QString TranslationsDir = QStringLiteral(QUINDLE_TRANSLATIONS_DIR);
// The rows of cataloguesComplete and wildcardsHintWhole and the copies that initTestCase and
// fallback make all come from this list. The expected texts of window and engineTexts are written
// out row by row, so a further language needs rows of its own there.
const QStringList Languages{QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es")};

// One text the window shows or gives to assistive tools: where it is, and what it says.
struct TCaption {
    QString Where;
    QString Text;
};

// Builds the place from the object's name, its class and the property read, as in
// "aSearch/QAction.text" for a plain QAction of that name. Objects without a name give places such
// as "/QLabel.text", which need not be unique, so captions are compared by their position in the
// list and the place only confirms that the same object stands there.
void Add(QList<TCaption>& captions, const QObject* owner, const char* what, const QString& text) {
    captions.append({owner->objectName() + QLatin1Char('/') +
                         QLatin1String(owner->metaObject()->className()) + QLatin1Char('.') +
                         QLatin1String(what),
                     text});
}

// The menu bar's overflow menu, made once an item did not fit while the window was still being
// sized, or one of its actions: the menu bar's own, showing none of the window's texts.
bool InMenuBarOverflow(const QObject* object) {
    // Only a direct child of a menu bar can qualify. An action inside the overflow menu has that
    // menu as its parent, which is why Captions asks about the action's parent as well.
    const auto* bar = qobject_cast<const QMenuBar*>(object->parent());
    if (bar == nullptr) {
        return false;
    }
    if (const auto* menu = qobject_cast<const QMenu*>(object)) {
        // A menu the window put into the bar is among the bar's actions through its menuAction;
        // one that is not there belongs to the bar itself.
        return !bar->actions().contains(menu->menuAction());
    }
    const auto* action = qobject_cast<const QAction*>(object);
    return action != nullptr && !bar->actions().contains(action);
}

// Every caption of the window, its menus and its results list's headers, in a fixed order.
QList<TCaption> Captions(const TMain& window) {
    // Each entry must depend on the window's structure and not on the language: the tests match
    // captions of two windows by index, so a text left out when empty, say, would shift everything
    // after it. Empty texts are therefore added too.
    QList<TCaption> captions;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // Whether the overflow menu exists depends on how wide the menu titles are, hence on the
        // language; counting it would make the lists differ in length.
        if (InMenuBarOverflow(widget)) {
            continue;
        }
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            Add(captions, label, "text", label->text());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            Add(captions, button, "text", button->text());
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
            Add(captions, group, "title", group->title());
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            Add(captions, edit, "placeholder", edit->placeholderText());
        } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i) {
                Add(captions, combo, "item", combo->itemText(i));
            }
        } else if (const auto* tabs = qobject_cast<const QTabWidget*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                Add(captions, tabs, "tab", tabs->tabText(i));
            }
        } else if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
            Add(captions, menu, "title", menu->title());
        }
        // Outside the chain above, so that widgets with no caption of their own, such as a text
        // pane, still give their tool tip and accessible name.
        Add(captions, widget, "toolTip", widget->toolTip());
        Add(captions, widget, "accessibleName", widget->accessibleName());
    }
    for (const QAction* action : window.findChildren<QAction*>()) {
        if (InMenuBarOverflow(action) || InMenuBarOverflow(action->parent())) {
            continue;
        }
        Add(captions, action, "text", action->text());
        // Where no tool tip was set, Qt derives one from the action's text, so it has to change
        // with the language as the text does.
        Add(captions, action, "toolTip", action->toolTip());
    }
    // The column titles live in the model and not in any widget's property, so the walks over
    // widgets and actions do not meet them.
    const auto* results = Widget<QTreeView>(window, "lvResults");
    for (int column = 0; column < results->model()->columnCount(); ++column) {
        Add(captions, results, "header",
            results->model()->headerData(column, Qt::Horizontal).toString());
    }
    return captions;
}

// The same in every language: the object's name, or its class and place among its siblings.
QString Name(const QWidget* widget) {
    if (!widget->objectName().isEmpty()) {
        return widget->objectName();
    }
    // The place is counted among all of the parent's children, objects that are not widgets
    // included. It stays the same between windows as long as they create their children in the
    // same order. The parent must exist, which holds for the direct children LayoutFaults passes
    // in.
    return QStringLiteral("%1#%2")
        .arg(QLatin1String(widget->metaObject()->className()))
        .arg(widget->parent()->children().indexOf(widget));
}

// How much wider than its room a caption's text is: a button's with the padding the window gives
// it, a box's with its mark, a list's longest choice with its arrow.
int Overrun(const QWidget* widget) {
    // Starts at the widget's own width, so a kind of widget not handled below, a line edit for
    // example, yields an overrun of 0.
    int needed = widget->width();
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        constexpr int buttonPadding = 8;
        // Measured from the text and not from sizeHint(), which would add the style's own button
        // margins. A text of 100 pixels in a button 90 wide gives 100 + 8 - 90 = 18 pixels cut.
        needed = button->fontMetrics().horizontalAdvance(button->text()) + buttonPadding;
    } else if (qobject_cast<const QLabel*>(widget) != nullptr ||
               qobject_cast<const QAbstractButton*>(widget) != nullptr ||
               qobject_cast<const QComboBox*>(widget) != nullptr) {
        needed = widget->sizeHint().width();
    }
    return std::max(0, needed - widget->width());
}

// The layout's faults on the pages: each caption cut by its room, with how much is cut, and each
// pair of neighbours that overlap or a caption that runs past its group.
struct TLayoutFaults {
    // By widget name. Captions that fit are entered too, with 0.
    QMap<QString, int> Cut;
    QSet<QString> Overlaps;
};

// Reads geometry as it stands, so the window has to be shown first. The result is meant for
// comparison with the English window's: a fault found here counts against a language only if
// English does not have it to the same degree.
TLayoutFaults LayoutFaults(const TMain& window) {
    TLayoutFaults faults;
    const QList<QWidget*> parents{
        Widget<QWidget>(window, "tbQuick"), Widget<QWidget>(window, "tbOptions"),
        Widget<QWidget>(window, "gbTextToFind"), Widget<QWidget>(window, "gbResults"),
        Widget<QWidget>(window, "pnlFileActions")};
    for (const QWidget* parent : parents) {
        QList<QWidget*> children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // isHidden() is true only of widgets hidden themselves. Children of a tab page that is not
        // in front stay in the list, so both pages are measured without switching between them;
        // isVisible() would drop them.
        children.removeIf([](const QWidget* child) { return child->isHidden(); });
        for (int i = 0; i < children.size(); ++i) {
            faults.Cut[Name(children[i])] = Overrun(children[i]);
            // The child's geometry is in its parent's coordinates, the same as the parent's
            // rect(), so the two can be compared directly.
            if (!parent->rect().contains(children[i]->geometry())) {
                faults.Overlaps << QStringLiteral("past its group: %1").arg(Name(children[i]));
            }
            // Starting at i + 1 takes each pair once and names it in child order, so the same
            // overlap gives the same string in every language and can be subtracted as a set
            // member.
            for (int j = i + 1; j < children.size(); ++j) {
                if (children[i]->geometry().intersects(children[j]->geometry())) {
                    faults.Overlaps << QStringLiteral("overlap: %1, %2")
                                           .arg(Name(children[i]), Name(children[j]));
                }
            }
        }
    }
    return faults;
}

// A catalogue's texts: the English source and whether its translation differs from it.
struct TCatalogue {
    QSet<QString> Translated; // sources whose translation is another text
    // Counts translations with any type attribute, which a finished one does not carry.
    int Unfinished = 0;
    int Messages = 0;
};

// Walks the .ts file's XML once, remembering each source until its translation follows. A file
// that cannot be opened gives an empty catalogue, and a malformed one gives what was read up to
// the error, since atEnd() turns true there.
TCatalogue ReadCatalogue(const QString& path) {
    TCatalogue catalogue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return catalogue;
    }
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
            ++catalogue.Messages;
        } else if (xml.name() == QLatin1String("translation")) {
            const bool unfinished = xml.attributes().value(QLatin1String("type")) != QString();
            // A plural text holds its forms in child elements. Without IncludeChildElements the
            // reader would treat them as an error and end the walk; with it the forms are joined
            // into one string.
            const QString translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            catalogue.Unfinished += unfinished ? 1 : 0;
            // A word spelled alike in both languages stays out of the set, because window()
            // demands that a caption in it no longer reads as the English one.
            if (!unfinished && !translation.isEmpty() && translation != source) {
                catalogue.Translated << source;
            }
        }
    }
    return catalogue;
}

// Sets the locale's variables to the given "NAME=value" entries, unsetting the others.
void SetLocaleEnvironment(const QStringList& entries) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        qunsetenv(name);
    }
    for (const QString& entry : entries) {
        // Splits at the first equals sign only: "LANG=de_DE.UTF-8" gives the name LANG and the
        // value de_DE.UTF-8.
        qputenv(qPrintable(entry.section(u'=', 0, 0)), entry.section(u'=', 1).toUtf8());
    }
}

// Idle in whatever language the window speaks: the button shows the Search action's caption again.
bool SearchEnded(const TMain& window) {
    // Comparing the two widgets with each other, and not with a fixed word, is what makes this
    // work in each language. The file name field must be enabled again as well.
    return Widget<QPushButton>(window, "bSearch")->text() ==
               Widget<QAction>(window, "aSearch")->text() &&
           Widget<QLineEdit>(window, "eFileName")->isEnabled();
}

// Runs one search through the window's own fields and action and returns the first status panel's
// text. The text to find is left as the caller set it. On a timeout the returned sentence matches
// no expected status, so the caller's comparison fails and shows it.
QString SearchStatus(TMain& window, const QString& folder, const QString& name) {
    Widget<QLineEdit>(window, "eFileName")->setText(name);
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(folder);
    Widget<QAction>(window, "aSearch")->trigger();
    // The wait ends at once if SearchEnded already holds, so it relies on the search having
    // changed the button or the field by the time trigger() returns.
    if (!QTest::qWaitFor([&window] { return SearchEnded(window); }, Deadline)) {
        return QStringLiteral("(the search did not end)");
    }
    return Widget<QLabel>(window, "StatusPanel1")->text();
}

} // namespace

// The tests measure each language against one English window taken in initTestCase. QtTest then
// calls init before and cleanup after each data row, so a row chooses its language first, builds
// its own window second and leaves no language behind. The order matters: captions are compared on
// a window created after UseLanguages has run.
class TestLanguages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cataloguesComplete_data();
    void cataloguesComplete();
    void window_data();
    void window();
    void fallback_data();
    void fallback();
    void engineTexts_data();
    void engineTexts();
    void wildcardsHintWhole_data();
    void wildcardsHintWhole();

private:
    // Replaced for each row by init.
    std::unique_ptr<TSettingsHome> fHome;
    QTemporaryDir fUpdated; // the catalogues as lupdate leaves them for the sources of today
    // The captions of the English window, filled once and only read afterwards; index i here
    // belongs to index i of any later window.
    QList<TCaption> fEnglish;
    TLayoutFaults fEnglishFaults;
    QFont fEnglishFont;
};

// Prepares what the rows share: the refreshed catalogue copies and the English captions, faults
// and font. QtTest runs none of the test functions if a check in here fails.
void TestLanguages::initTestCase() {
    fHome = std::make_unique<TSettingsHome>();
    // Copies, so that the check never rewrites the catalogues in the source tree.
    QStringList copies;
    for (const QString& language : Languages) {
        const QString name = QStringLiteral("quindle_%1.ts").arg(language);
        // QFile::copy does not overwrite, so this needs the directory to be fresh, and it reports
        // a catalogue missing from the source tree.
        QVERIFY(QFile::copy(QStringLiteral(QUINDLE_SOURCE_DIR "/translations/") + name,
                            fUpdated.filePath(name)));
        copies << fUpdated.filePath(name);
    }
    // With -no-obsolete, lupdate drops texts the sources no longer contain. They would otherwise
    // stay with a type attribute and be counted as unfinished. The copies come last because -ts
    // takes the file names that follow it.
    QCOMPARE(RunProgram(QStringLiteral(QUINDLE_LUPDATE),
                        QStringList{QStringLiteral("-silent"), QStringLiteral("-locations"),
                                    QStringLiteral("none"), QStringLiteral("-no-obsolete"),
                                    QStringLiteral(QUINDLE_SOURCE_DIR "/src/gui"),
                                    QStringLiteral("-ts")} +
                            copies),
             0);

    // The window is shown before LayoutFaults so that its layout has been carried out, and it is
    // taken before this class has asked for any language.
    TMain window;
    window.show();
    fEnglish = Captions(window);
    fEnglishFaults = LayoutFaults(window);
    fEnglishFont = QApplication::font();
}

void TestLanguages::init() {
    // Each window starts from no settings, with no recent folders of an earlier one.
    fHome = std::make_unique<TSettingsHome>();
}

void TestLanguages::cleanup() {
    // Runs after a failed row too, so the language of one row cannot colour the next.
    TApplication::Instance()->UseLanguages({});
}

void TestLanguages::cataloguesComplete_data() {
    QTest::addColumn<QString>("language");
    for (const QString& language : Languages) {
        QTest::newRow(qPrintable(language)) << language;
    }
}

// Every text of the window's sources is in the catalogue and translated: a text added or changed
// since the catalogue was last updated would be unfinished in lupdate's copy.
void TestLanguages::cataloguesComplete() {
    QFETCH(QString, language);
    const TCatalogue catalogue =
        ReadCatalogue(fUpdated.filePath(QStringLiteral("quindle_%1.ts").arg(language)));
    // An unreadable file would give 0 messages and 0 unfinished ones and so pass the next check;
    // this line is what notices it.
    QVERIFY(catalogue.Messages > 100);
    QCOMPARE(catalogue.Unfinished, 0);
}

// The rows also cover the order in which the variables count. German comes from LANG alone; French
// from LANGUAGE ahead of a German LANG, with fr_CA served by the fr catalogue; Spanish from
// LC_MESSAGES ahead of a French LANG. An empty language stands for no catalogue, which leaves the
// English source texts.
void TestLanguages::window_data() {
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("foundOne");
    QTest::addColumn<QString>("foundTwo");
    QTest::newRow("de") << QStringList{QStringLiteral("LANG=de_DE.UTF-8")} << "de"
                        << "1 Datei gefunden."
                        << "2 Dateien gefunden.";
    QTest::newRow("fr") << QStringList{QStringLiteral("LANGUAGE=fr_CA:de"),
                                       QStringLiteral("LANG=de_DE.UTF-8")}
                        << "fr"
                        << "1 fichier trouvé."
                        << "2 fichiers trouvés.";
    QTest::newRow("es") << QStringList{QStringLiteral("LC_MESSAGES=es_ES.UTF-8"),
                                       QStringLiteral("LANG=fr_FR.UTF-8")}
                        << "es"
                        << "Se encontró 1 archivo."
                        << "Se encontraron 2 archivos.";
    // The C locale ignores LANGUAGE, as gettext does.
    QTest::newRow("en") << QStringList{QStringLiteral("LANGUAGE=de"), QStringLiteral("LC_ALL=C"),
                                       QStringLiteral("LANG=de_DE.UTF-8")}
                        << ""
                        << "Found 1 file(s)."
                        << "Found 2 file(s).";
}

void TestLanguages::window() {
    QFETCH(QStringList, environment);
    QFETCH(QString, language);
    QFETCH(QString, foundOne);
    QFETCH(QString, foundTwo);
    SetLocaleEnvironment(environment);
    // UseLanguages returns the language whose catalogue it took, or an empty string for none. It
    // has to come before the window, whose captions are expected in that language.
    QCOMPARE(
        TApplication::Instance()->UseLanguages(platform::MessageLanguages(), {TranslationsDir}),
        language);

    TMain window;
    window.show();
    const QList<TCaption> captions = Captions(window);
    // Guards the loops below, which index fEnglish with positions from this list.
    QCOMPARE(captions.size(), fEnglish.size());
    if (language.isEmpty()) {
        for (int i = 0; i < captions.size(); ++i) {
            QCOMPARE(captions[i].Text, fEnglish[i].Text);
        }
        // Text widths depend on the font, so the English window must also be measured with the one
        // the baseline had.
        QCOMPARE(QApplication::font(), fEnglishFont);
    } else {
        const TCatalogue catalogue = ReadCatalogue(
            QStringLiteral(QUINDLE_SOURCE_DIR "/translations/quindle_%1.ts").arg(language));
        for (int i = 0; i < captions.size(); ++i) {
            // Confirms that both lists are still in step, without which the two checks on the
            // texts would compare unrelated captions.
            QVERIFY2(captions[i].Where == fEnglish[i].Where, qPrintable(captions[i].Where));
            const QString& english = fEnglish[i].Text;
            QVERIFY2(english.isEmpty() || !captions[i].Text.isEmpty(), qPrintable(english));
            // Only texts whose catalogue entry differs from its source must have changed; the
            // message names the place and the English text left standing.
            QVERIFY2(!catalogue.Translated.contains(english) || captions[i].Text != english,
                     qPrintable(QStringLiteral("%1: %2").arg(captions[i].Where, english)));
        }
    }
    const TLayoutFaults faults = LayoutFaults(window);
    // Overlaps are judged by name alone: whatever English already has is taken out, and what
    // remains was brought in by the longer texts.
    QStringList worse = QStringList((faults.Overlaps - fEnglishFaults.Overlaps).values());
    for (auto cut = faults.Cut.cbegin(); cut != faults.Cut.cend(); ++cut) {
        // A name English does not list counts as 0 there. A caption cut by 3 pixels in English and
        // 5 in this language is reported, with the full 5; one cut by 3 in both is not.
        if (cut.value() > fEnglishFaults.Cut.value(cut.key())) {
            worse << QStringLiteral("cut by %1 pixels: %2").arg(cut.value()).arg(cut.key());
        }
    }
    QVERIFY2(worse.isEmpty(), qPrintable(worse.join(u'\n')));

    // Two empty files are enough for both plural forms: "one" matches a single name, and the empty
    // name matches both files. The second search in the same window also shows that the status
    // follows the new count.
    QTemporaryDir dir;
    for (const char* name : {"/one.txt", "/two.txt"}) {
        QFile file(dir.path() + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(SearchStatus(window, dir.path(), QStringLiteral("one")), foundOne);
    QCOMPARE(SearchStatus(window, dir.path(), QString()), foundTwo);
}

// The first column is the preference list handed to UseLanguages, the last the language it should
// settle on. A damaged German catalogue falls through to the next wanted language, French in one
// row and English where none is left. A catalogue that merely lacks a text is still taken.
void TestLanguages::fallback_data() {
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("german"); // what quindle_de.qm holds
    QTest::addColumn<QString>("language");
    const QStringList german{QStringLiteral("de_DE"), QStringLiteral("de")};
    QTest::newRow("broken catalogue") << german << "garbage"
                                      << "";
    QTest::newRow("empty catalogue") << german << "empty"
                                     << "";
    QTest::newRow("cut catalogue, next language")
        << QStringList{QStringLiteral("de"), QStringLiteral("fr")} << "cut"
        << "fr";
    QTest::newRow("unknown locale")
        << QStringList{QStringLiteral("xx_YY"), QStringLiteral("xx")} << "shipped"
        << "";
    QTest::newRow("text the catalogue lacks") << german << "partial"
                                              << "de";
}

// What no catalogue gives stays English, never empty; a broken catalogue is passed over.
void TestLanguages::fallback() {
    QFETCH(QStringList, languages);
    QFETCH(QString, german);
    QFETCH(QString, language);
    const QString left = QStringLiteral("Include subfolders");
    QTemporaryDir dir;
    // The damage is done to copies in a directory of the row's own, so the built catalogues stay
    // as they are for the other tests.
    for (const QString& other : Languages) {
        QFile::copy(TranslationsDir + QStringLiteral("/quindle_%1.qm").arg(other),
                    dir.filePath(QStringLiteral("quindle_%1.qm").arg(other)));
    }
    const QString catalogue = dir.filePath(QStringLiteral("quindle_de.qm"));
    if (german != QLatin1String("shipped")) {
        QFile file(catalogue);
        // ReadWrite keeps the old content, which the "cut" row needs: of 1000 bytes, say, the
        // first 500 are written back. "garbage" gets a short text, while "empty" and "partial"
        // both leave the file with no bytes. The block closes the file before anything else uses
        // it.
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        QVERIFY(file.resize(0));
        file.write(german == QLatin1String("garbage") ? QByteArray("not a catalogue")
                   : german == QLatin1String("cut")   ? bytes.left(bytes.size() / 2)
                                                      : QByteArray());
    }
    if (german == QLatin1String("partial")) {
        // The German catalogue with one text unfinished, which the build leaves out.
        QFile source(QStringLiteral(QUINDLE_SOURCE_DIR "/translations/quindle_de.ts"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QString ts = QString::fromUtf8(source.readAll());
        const QString message =
            QStringLiteral("<source>%1</source>\n        <translation>").arg(left);
        // The replacement relies on the line break and indentation between the two tags. If they
        // changed, replace() would do nothing and the text would stay translated; this check
        // reports that directly.
        QVERIFY(ts.contains(message));
        ts.replace(message, QStringLiteral("<source>%1</source>\n        <translation "
                                           "type=\"unfinished\">")
                                .arg(left));
        QFile partial(dir.filePath(QStringLiteral("partial_de.ts")));
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.write(ts.toUtf8());
        // Writes out what is still buffered, since lrelease reads the file from a process of its
        // own.
        partial.close();
        // Writes over the emptied quindle_de.qm, leaving out the one text marked unfinished.
        QCOMPARE(RunProgram(QStringLiteral(QUINDLE_LRELEASE),
                            {QStringLiteral("-silent"), QStringLiteral("-nounfinished"),
                             partial.fileName(), QStringLiteral("-qm"), catalogue}),
                 0);
    }
    std::vector<std::string> wanted;
    for (const QString& entry : languages) {
        wanted.push_back(entry.toStdString());
    }
    QCOMPARE(TApplication::Instance()->UseLanguages(wanted, {dir.path()}), language);

    // Never shown: this test reads captions and measures no layout.
    TMain window;
    const QList<TCaption> captions = Captions(window);
    QCOMPARE(captions.size(), fEnglish.size());
    for (int i = 0; i < captions.size(); ++i) {
        QVERIFY2(fEnglish[i].Text.isEmpty() || !captions[i].Text.isEmpty(),
                 qPrintable(fEnglish[i].Where));
        // With no catalogue taken, each caption has to equal the English one. Where a language was
        // found, only emptiness is checked here.
        if (language.isEmpty()) {
            QCOMPARE(captions[i].Text, fEnglish[i].Text);
        }
    }
    if (german == QLatin1String("partial")) {
        // The pair belongs together: the first caption shows the missing text falling back to
        // English, the second that the rest of the same catalogue is in use.
        QCOMPARE(Widget<QAbstractButton>(window, "cbSub")->text(), left);
        QCOMPARE(Widget<QAbstractButton>(window, "cbCaseSensitive")->text(),
                 QStringLiteral("Groß/klein beachten"));
    }
}

void TestLanguages::engineTexts_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("patternFault");
    QTest::addColumn<QString>("editorFault");
    QTest::newRow("de") << "LANG=de_DE.UTF-8"
                        << "2 Zeilen gefunden mit: alpha"
                        << "Zeile 1:"
                        << "Der zu suchende Text ist kein gültiger regulärer Ausdruck: schließende "
                           "Klammer fehlt bei Zeichen 4."
                        << "Der Editor-Befehl braucht %f an der Stelle des Dateinamens, zum "
                           "Beispiel: kate --line %l %f";
    QTest::newRow("fr") << "LANG=fr_FR.UTF-8"
                        << "2 lignes trouvées contenant\u00a0: alpha"
                        << "Ligne 1\u00a0:"
                        << "Le texte à chercher n’est pas une expression régulière "
                           "valide\u00a0: parenthèse fermante manquante au caractère 4."
                        << "La commande de l’éditeur doit contenir %f à la place du nom du "
                           "fichier, par exemple\u00a0: kate --line %l %f";
    QTest::newRow("es") << "LANG=es_ES.UTF-8"
                        << "2 líneas encontradas que contienen: alpha"
                        << "Línea 1:"
                        << "El texto a buscar no es una expresión regular válida: falta un "
                           "paréntesis de cierre en el carácter 4."
                        << "El comando del editor necesita %f en el lugar del nombre del archivo, "
                           "por ejemplo: kate --line %l %f";
    QTest::newRow("en") << "LC_ALL=C"
                        << "2 line(s) found containing: alpha"
                        << "Line 1:"
                        << "The text to find is not a valid regular expression: missing closing "
                           "parenthesis at character 4."
                        << "The editor command needs %f where the file's name goes, for example: "
                           "kate --line %l %f";
}

// What the engine finds reaches the window in its language: the preview's summary and line labels,
// a pattern's fault as PCRE2 reports it (at the end of "(ab"), the editor command's fault.
void TestLanguages::engineTexts() {
    QFETCH(QString, locale);
    QFETCH(QString, summary);
    QFETCH(QString, label);
    QFETCH(QString, patternFault);
    QFETCH(QString, editorFault);
    SetLocaleEnvironment({locale});
    TApplication::Instance()->UseLanguages(platform::MessageLanguages(), {TranslationsDir});
    // Written before the window is made. The mode applies to both searches: "alpha" is a valid
    // expression and finds its lines, "(ab" is not.
    fHome->WriteHive({QStringLiteral("\"Text Mode\"=\"regular expression\"")});
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("a.txt")), "alpha\nbeta alpha\n");

    TMain window;
    window.show();
    Widget<QLineEdit>(window, "eText")->setText(QStringLiteral("alpha"));
    SearchStatus(window, dir.path(), QStringLiteral("a.txt"));
    QCOMPARE(Widget<TResultsModel>(window, "Results")->rowCount(), 1);
    SelectRow(window, 0);
    // Raw, since the plain text would turn no-break spaces into spaces.
    const QStringList lines = Widget<QTextEdit>(window, "rePreview")
                                  ->document()
                                  ->toRawText()
                                  .split(QChar::ParagraphSeparator);
    // Paragraph 0 holds the path and 1 is empty, so the summary is in 2 and the first line's label
    // in 4. value() gives an empty string past the end, so a shorter preview fails the comparison
    // and does not crash.
    QCOMPARE(lines.value(2), summary);
    QCOMPARE(lines.value(4), label);

    // Must exist before the faults are provoked, since it collects the text of each message box in
    // the order they appear.
    TModalAnswerer answerer;
    // The pattern is three characters long and the fault lies at its end, offset 3, which the
    // message counts from 1 as character 4.
    Widget<QLineEdit>(window, "eText")->setText(QStringLiteral("(ab"));
    Widget<QAction>(window, "aSearch")->trigger();
    // A command without %f, so applying the options must be answered with the second fault.
    Widget<QLineEdit>(window, "eEditorCommand")->setText(QStringLiteral("kate"));
    Widget<QAction>(window, "aApplyOptions")->trigger();
    QCOMPARE(answerer.Texts, (QStringList{patternFault, editorFault}));
}

void TestLanguages::wildcardsHintWhole_data() {
    QTest::addColumn<QString>("locale");
    for (const QString& language : Languages) {
        QTest::newRow(qPrintable(language)) << QStringLiteral("LANGUAGE=%1").arg(language);
    }
    QTest::newRow("en") << "LC_ALL=C";
}

// The hint that * and ? are taken literally shows whole in the status bar at the window's
// designed size.
void TestLanguages::wildcardsHintWhole() {
    QFETCH(QString, locale);
    // LANGUAGE counts only when the locale is not C, so the translated rows need a LANG beside it.
    // In the English row LC_ALL=C outranks that same LANG.
    SetLocaleEnvironment({locale, QStringLiteral("LANG=de_DE.UTF-8")});
    TApplication::Instance()->UseLanguages(platform::MessageLanguages(), {TranslationsDir});
    QTemporaryDir dir;
    TMain window;
    window.show();
    const QString hint = SearchStatus(window, dir.path(), QStringLiteral("*.txt"));
    // Makes sure the panel shows the hint and not another status; the text SearchStatus returns on
    // a timeout has no question mark and fails here as well.
    QVERIFY2(hint.contains(u'?'), qPrintable(hint));
    const auto* panel = Widget<QLabel>(window, "StatusPanel1");
    QVERIFY(panel->isVisible());
    // Once the status bar is laid out again without the search's progress label.
    QTRY_VERIFY2(panel->fontMetrics().horizontalAdvance(hint) <= panel->contentsRect().width(),
                 qPrintable(QStringLiteral("%1 pixels in %2: %3")
                                .arg(panel->fontMetrics().horizontalAdvance(hint))
                                .arg(panel->contentsRect().width())
                                .arg(hint)));
}

// The test class is declared in this source and not in a header, so the code moc generates for it
// has to be included below.
QUINDLE_GUI_TEST_MAIN(TestLanguages)
#include "tst_languages.moc"
