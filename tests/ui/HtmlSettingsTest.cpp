/*
 * Drives the page settings dialog inside a running program with key and mouse events, then checks
 * the settings record in memory, the saved Ini text and the generated pages. Helper functions make
 * up a value for each field, render them as Ini text and start the program on that file; the table
 * of bindings then ties each control to its field, so that one loop can cover them. The modal
 * dialog blocks the code that opens it, so the steps meant to run inside it are queued before it
 * opens. A failed check in such a step leaves only that step, which is why tests ask for the
 * failure state before they go on.
 */
#include "TestSupport.h"
#include "ui/Program.h"

#include "format/PageSettings.h"
#include "format/Windows1252.h"
#include "platform/Paths.h"
#include "qt/FontFaces.h"
#include "ui/dialogs/HtmlSettings.h"
#include "ui/main/Application.h"
#include "ui/main/MainForm.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>

using namespace quillory;
using test::ReadBytes;
using test::ScriptedPrompts;
using test::TempDir;
using test::WriteBytes;

namespace {

// Every control of the dialog, the field it edits and the innermost tab it sits on.
struct Binding {
    // Object name used for the lookup in the form; it also names the data row and begins the
    // failure text.
    const char* control;
    // Section and key joined by a dot, as FieldName() builds it. A name that ForEachField() does
    // not visit makes the lookups with at() throw.
    const char* field;
    // Caption that TabOf() must give for the control, so the inner caption where tabs are nested:
    // "Main Link", not "Links Frame".
    const char* tab;
};

// There must be one row per visited field: windowHoldsEveryControlOnItsTab() rejects a repeated
// field and compares the number of rows with the number of fields. The layout and e-mail lists are
// not part of this table and have tests of their own.
constexpr Binding Bindings[] = {
    {"mskCatBGImg", "CatFrame.BGImg", "Category Frame"},
    {"mskCatBGCol", "CatFrame.BGCol", "Category Frame"},
    {"mskCatWidth", "CatFrame.Width", "Category Frame"},
    {"cboCatWidth", "CatFrame.WType", "Category Frame"},
    {"mskCatABImg", "CatFrame.ABImg", "Category Frame"},
    {"mskCatLnkImg", "CatFrame.LnkImg", "Category Frame"},
    {"cboCatLnkSize", "CatFrame.LnkSize", "Category Frame"},
    {"mskCatLnkCol", "CatFrame.LnkCol", "Category Frame"},
    {"mskCatALnkCol", "CatFrame.ALnkCol", "Category Frame"},
    {"mskCatVLnkCol", "CatFrame.VLnkCol", "Category Frame"},
    {"cboCatLnkFont", "CatFrame.LnkFont", "Category Frame"},
    {"mskLnkBGImg", "LnkFrame.BGImg", "Links Frame"},
    {"mskLnkBackCol", "LnkFrame.BGCol", "Links Frame"},
    {"mskLnkFontCol", "LnkFrame.LnkFCol", "Links Frame"},
    {"cboLnkCatFont", "LnkFrame.CatFont", "Links Frame"},
    {"mskLnkMainImg", "LnkFrame.MainImg", "Main Link"},
    {"cboLnkMainTS", "LnkFrame.MainTS", "Main Link"},
    {"mskLnkMainTC", "LnkFrame.MainTC", "Main Link"},
    {"cboLnkMainDS", "LnkFrame.MainDS", "Main Link"},
    {"mskLnkMainDC", "LnkFrame.MainDC", "Main Link"},
    {"cboLnkMainTF", "LnkFrame.MainTF", "Main Link"},
    {"cboLnkMainDF", "LnkFrame.MainDF", "Main Link"},
    {"mskLnkMinImg", "LnkFrame.MinImg", "Minor Link"},
    {"cboLnkMinTS", "LnkFrame.MinTS", "Minor Link"},
    {"mskLnkMinTC", "LnkFrame.MinTC", "Minor Link"},
    {"cboLnkMinDS", "LnkFrame.MinDS", "Minor Link"},
    {"mskLnkMinDC", "LnkFrame.MinDC", "Minor Link"},
    {"cboLnkMinTF", "LnkFrame.MinTF", "Minor Link"},
    {"cboLnkMinDF", "LnkFrame.MinDF", "Minor Link"},
    {"mskLnkAdImg", "LnkFrame.AdImg", "Address Link"},
    {"cboLnkAdTS", "LnkFrame.AdTS", "Address Link"},
    {"mskLnkAdTC", "LnkFrame.AdTC", "Address Link"},
    {"cboLnkAdDS", "LnkFrame.AdDS", "Address Link"},
    {"mskLnkAdDC", "LnkFrame.AdDC", "Address Link"},
    {"cboLnkAdTF", "LnkFrame.AdTF", "Address Link"},
    {"cboLnkAdDF", "LnkFrame.AdDF", "Address Link"},
};

// The order matters, because a size field stores the position and not the text: "-5" is 0,
// "<default>" is 5 and "+5" is 10.
const QStringList SizeSteps = {"-5", "-4", "-3", "-2", "-1", "<default>",
                               "+1", "+2", "+3", "+4", "+5"};
// As an unsigned 32-bit number this is 0x80000005, which lies outside the 24 bits of an ordinary
// colour, so no red, green and blue mix can be mistaken for it.
constexpr ColourValue WindowColourValue = -2147483643;

// The section has to be part of the name, since keys such as BGImg and BGCol occur in both frames.
std::string FieldName(const FieldInfo& info) {
    return std::string(info.section) + "." + std::string(info.key);
}

// The record is created only so that ForEachField() has something to walk over; its values are not
// read.
std::map<std::string, FieldType> FieldTypes() {
    std::map<std::string, FieldType> types;
    PageSettings settings;
    ForEachField(settings,
                 [&](const FieldInfo& info, auto&) { types[FieldName(info)] = info.type; });
    return types;
}

// The 36 fields as their stored texts, to compare whole records.
std::map<std::string, std::string> Fields(const PageSettings& settings) {
    std::map<std::string, std::string> fields;
    ForEachField(settings, [&](const FieldInfo& info, const auto& field) {
        // The choice must be made at compile time: std::to_string has no overload for a string, so
        // a plain if would not compile for the text fields.
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>)
            fields[FieldName(info)] = field;
        else
            fields[FieldName(info)] = std::to_string(field);
    });
    return fields;
}

// Stored values for all 36 keys, different from field to field and from seed to seed.
std::map<std::string, std::string> DistinctValues(int seed, const std::vector<std::string>& faces) {
    std::map<std::string, std::string> values;
    PageSettings settings;
    // Position in visiting order. It is mixed into the values so that a control wired to the wrong
    // field shows up as a wrong value.
    int i = 0;
    ForEachField(settings, [&](const FieldInfo& info, auto&) {
        std::string value;
        switch (info.type) {
        case FieldType::Text:
            // The first field, if it is a text, gets a byte beyond ASCII, \xE9, so that loading
            // has to convert it. Seed 1 and position 4 give "s1f4.gif".
            value = (i == 0 ? "Caf\xE9 " : "") + std::string("s") + std::to_string(seed) + "f" +
                    std::to_string(i) + ".gif";
            break;
        case FieldType::WidthUnit:
            // Seed 1 gives 1, which is "pixels", and seed 2 gives 0, which is "%".
            value = std::to_string(seed % 2);
            break;
        case FieldType::SizeStep:
            // The result is 0 to 10, the valid positions in SizeSteps. As 3 and 11 share no
            // factor, two size fields get the same step only if their positions differ by a
            // multiple of 11. Position 7 with seed 1 gives 22 % 11 = 0.
            value = std::to_string((i * 3 + seed) % 11);
            break;
        case FieldType::Colour:
            // Red is the lowest byte. Position 1 with seed 1 gives 0x030507 + 0x110000 + 0x0F =
            // 0x140516: red 0x16, green 0x05, blue 0x14. The mask keeps the result within 24 bits,
            // hence never negative and never the window colour. The odd factor keeps fields of one
            // seed apart.
            value = std::to_string((i * 0x030507 + seed * 0x110000 + 0x0F) & 0xFFFFFF);
            break;
        // With four faces, position 2 and seed 1 give 1 + 3 % 3 = 1. If there is a single face,
        // every font field has to share it.
        case FieldType::FontFace:
            // Not the first face, which is also what an unknown face gives.
            value = faces.size() > 1
                        ? faces[1 + static_cast<std::size_t>(i + seed) % (faces.size() - 1)]
                        : faces.front();
            break;
        }
        values[FieldName(info)] = value;
        ++i;
    });
    return values;
}

// No choice in any list, the window colour everywhere, empty texts and faces.
std::map<std::string, std::string> EmptyValues() {
    std::map<std::string, std::string> values;
    for (const auto& [field, type] : FieldTypes()) {
        switch (type) {
        case FieldType::WidthUnit:
            values[field] = "7"; // out of range: no choice
            break;
        case FieldType::SizeStep:
            // Not a position in the list, so the control must show no choice.
            values[field] = "-1";
            break;
        case FieldType::Colour:
            values[field] = std::to_string(WindowColourValue);
            break;
        // Texts and font faces both end up here; the other three types have their own case.
        default:
            values[field] = "";
        }
    }
    return values;
}

// Leading tabs give the depth: Chess lies under Games, and its address and description lie under
// Chess. The generation test looks for the title Chess in the links page.
const std::string SmallTree = "About\r\nGames\r\n\tChess\r\n\t\thttps://chess.example/\r\n"
                              "\t\tNo Desc\r\nAddress Book\r\n";
// Comes before the field sections in each Ini text. The layout and e-mail tests expect a saved
// [Page] section directly in front of this one.
const std::string Images = "[Images]\r\nIm0=0\r\nIm1=0\r\nIm2=1\r\nIm3=2\r\nIm4=3\r\nIm5=6\r\n";

std::string IniText(const std::map<std::string, std::string>& values) {
    std::string ini = Images;
    std::string section;
    PageSettings settings;
    ForEachField(settings, [&](const FieldInfo& info, auto&) {
        // A header is written whenever the section differs from that of the previous field. This
        // relies on ForEachField() visiting the fields of a section one after another; otherwise
        // the same header would appear twice.
        if (info.section != section) {
            section = info.section;
            ini += "[" + section + "]\r\n";
        }
        // Throws if the map lacks a field, so an incomplete set of values ends the test instead of
        // starting the program on a partial file. The bytes go out unconverted.
        ini += std::string(info.key) + "=" + values.at(FieldName(info)) + "\r\n";
    });
    return ini;
}

// A program directory holding links files, with the running program's windows on top of it.
struct Program : test::Program {
    using test::Program::AddLinksFile;
    using test::Program::Start;

    // Declaring this overload would hide the base class functions of the same name, among them the
    // three-argument one called here, if the using-declarations above did not bring them in.
    void AddLinksFile(const std::string& name, const std::string& ini) {
        AddLinksFile(name, SmallTree, ini);
    }
    // Starts on the links file `name`, the only one listed.
    void Start(const std::string& name, const std::string& ini) {
        // The list and the links file have to be on disk before the base Start() runs, because the
        // program loads them as it comes up.
        ListFiles({name});
        AddLinksFile(name, ini);
        Start();
    }
    // Reads the disk anew on each call, so comparing two results tells whether something was
    // written in between.
    std::string Ini(const std::string& name) { return ReadBytes(Data(name + ".Ini")); }
    HtmlSettingsForm& form() { return app->settingsForm(); }
    Workspace& ws() { return app->workspace(); }
    // Gives null if the name is unknown or the widget is of another class than T. Most callers use
    // the result at once, so the name has to exist; tests for a missing control check for null.
    template <class T> T* control(const char* name) { return form().findChild<T*>(name); }
    // Tells the nested tab widgets apart by their first caption: "Category Frame" finds the outer
    // one and "Main Link" the inner one. Gives null if neither matches.
    QTabWidget* tabs(const QString& firstTab) {
        for (auto* tabs : form().findChildren<QTabWidget*>())
            if (tabs->tabText(0) == firstTab)
                return tabs;
        return nullptr;
    }

    // Opens the dialog as Page Setup does and runs `act` inside it; a dialog that `act` leaves
    // open is closed, so a failure cannot hang the run.
    void PageSetup(const std::function<void()>& act) {
        // Has to be queued before the action is triggered, as trigger() returns only after the
        // modal dialog has ended; the timer then fires in the dialog's own event loop. A failed
        // QVERIFY in `act` returns from `act` alone, so callers that continue should look at
        // QTest::currentTestFailed().
        QTimer::singleShot(0, &form(), [this, act] {
            act();
            if (form().isVisible())
                form().done(QDialog::Rejected);
        });
        main().findChild<QAction*>("PageSetup1")->trigger();
    }
    void ShowForm() {
        // Shown without the modal loop, so the test can go on in a straight line. The wait is
        // needed because simulated input, above all clicks sent to the native window, requires a
        // window that is really on screen.
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
    }
};

// Brings every tab on the way to `control` to the front.
void Reveal(QWidget* control) {
    // Looks at all tab widgets of the window, so nested ones are handled in whatever order they
    // are found. For mskLnkAdTC the outer one turns to "Links Frame" and the inner one to "Address
    // Link". A field on a hidden page could not be hit by a click.
    for (auto* tabs : control->window()->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(control))
                tabs->setCurrentIndex(i);
}

// The caption of the innermost tab holding `control`.
QString TabOf(QWidget* control) {
    // QTabWidget keeps its pages in an internal stacked widget, so the tab widget is the
    // grandparent of a page and not its parent. Climbing from the control upwards makes the first
    // hit the innermost tab.
    for (QWidget* w = control; w && w->parentWidget(); w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()))
            if (const int i = tabs->indexOf(w); i >= 0)
                return tabs->tabText(i);
    // Empty for a control that is on no tab, which is what the layout and e-mail tests expect of
    // their lists.
    return {};
}

// Types `text` into `widget` key by key, as a keyboard would; also characters beyond ASCII.
void Type(QWidget* widget, const QString& text) {
    // keyClick() takes a plain char, so other characters are sent as a key event that carries only
    // text. The loop goes by UTF-16 units, so a character beyond the basic plane would arrive in
    // two halves.
    for (const QChar c : text)
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Used to prove that a right-click on a colour field brings up no context menu. It asks Qt for the
// active popup first and then looks for a visible menu among the top-level windows.
bool MenuShown() {
    if (QApplication::activePopupWidget())
        return true;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu*>(w) && w->isVisible())
            return true;
    return false;
}

// What happened in the colour dialog that a right-click opened.
struct ColourPick {
    // Stays false if no colour dialog was active when the queued answer ran. The name and the
    // colour below are then unset, so check this one first.
    bool opened = false;
    QString name;
    // The colour the dialog started with, read before the test moves it.
    QColor openedOn;
    bool menuShown = false;
};

// Right-clicks a colour field the way the mouse does and answers the colour dialog with
// `choice`, or cancels it (after moving to another colour) when there is none.
ColourPick RightClick(QWidget* field, std::optional<QColor> choice) {
    ColourPick pick;
    // The field must be visible before its position is taken, because the click goes to whatever
    // lies at that point of the window.
    Reveal(field);
    // Queued ahead of the click, which does not return while the modal dialog is open. The lambda
    // uses locals of this function by reference; if no dialog opens, the processEvents() call
    // below gives it its turn before they go out of scope.
    QTimer::singleShot(0, field, [&] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        pick.opened = true;
        pick.name = dialog->objectName();
        // Must come before setCurrentColor(), or it would report the colour chosen by the test.
        pick.openedOn = dialog->currentColor();
        // On a cancel the dialog is still moved to blue first. Were that colour kept by mistake,
        // the field or the next dialog would show blue.
        dialog->setCurrentColor(choice.value_or(QColor(Qt::blue)));
        if (choice)
            dialog->accept();
        else
            dialog->reject();
    });
    // The click is sent to the native window, not to the widget, so Qt itself finds the target as
    // for a real mouse. That is why the centre of the field is mapped to window coordinates.
    QWindow* window = field->window()->windowHandle();
    const QPoint at = field->mapTo(field->window(), field->rect().center());
    QTest::mouseClick(window, Qt::RightButton, {}, at);
    // Gives a context menu that is still queued the chance to appear before MenuShown() looks for
    // it.
    QCoreApplication::processEvents();
    pick.menuShown = MenuShown();
    return pick;
}

QColor ShownColour(QWidget* field) {
    // Base is the palette role a line edit uses for its background. This tells what was set;
    // PaintedColour() tells what is really drawn.
    return field->palette().color(QPalette::Base);
}

// The colour a field paints in its middle.
QColor PaintedColour(QWidget* field) {
    // Renders the widget to an image and takes the centre pixel, away from the frame. This works
    // only because colour fields hold no text that could cover that pixel.
    const QImage image = field->grab().toImage();
    return image.pixelColor(image.rect().center());
}

// Stored colours have red in the lowest byte and blue in the third: 255 is pure red and 0x563412
// becomes red 0x12, green 0x34, blue 0x56. The window colour is no such mix and is taken from the
// application palette.
QColor ExpectedColour(ColourValue value) {
    if (value == WindowColourValue)
        return QApplication::palette().color(QPalette::Base);
    const auto v = static_cast<std::uint32_t>(value);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

// Checks that every control shows the value stored for its field in the loaded file.
void VerifyControlsShow(Program& p, const std::map<std::string, std::string>& stored) {
    // Needs the form to be on screen for the painted colours, so call it after ShowForm() or
    // within PageSetup(). It returns at the first mismatch, and the caller has to ask for the
    // failure itself.
    const auto types = FieldTypes();
    const std::vector<std::string>& faces = p.ws().fontFaces;
    for (const Binding& b : Bindings) {
        const std::string& value = stored.at(b.field);
        const QByteArray where = QByteArray(b.control) + " = " + QByteArray::fromStdString(value);
        switch (types.at(b.field)) {
        case FieldType::Text:
            // Reading the stored bytes as Latin-1 fits the values used here: ASCII and \xE9, which
            // is the same letter in Windows-1252. Bytes 0x80 to 0x9F differ between the two and
            // would need a real conversion.
            QVERIFY2(p.control<QLineEdit>(b.control)->text() ==
                         QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size())),
                     where);
            break;
        case FieldType::WidthUnit:
        case FieldType::SizeStep: {
            auto* list = p.control<QComboBox>(b.control);
            const int v = std::stoi(value);
            // A stored number outside the list means no choice: 7 for the two width units gives
            // -1, while 1 gives 1.
            const int expected = v >= 0 && v < list->count() ? v : -1;
            QVERIFY2(list->currentIndex() == expected, where);
            QVERIFY2(list->currentText() == (expected < 0 ? "" : list->itemText(expected)), where);
            break;
        }
        case FieldType::Colour: {
            auto* field = p.control<QLineEdit>(b.control);
            const QColor expected = ExpectedColour(static_cast<ColourValue>(std::stoll(value)));
            QVERIFY2(ShownColour(field) == expected, where);
            QVERIFY2(PaintedColour(field) == expected, where);
            // The field shows its value as background only; a number or name written into it would
            // be an error.
            QVERIFY2(field->text().isEmpty(), where);
            break;
        }
        case FieldType::FontFace: {
            auto* list = p.control<QComboBox>(b.control);
            const auto found = std::find(faces.begin(), faces.end(), value);
            // A face that is not installed falls back to the first one in the list. The list must
            // not be empty.
            const std::string face = found != faces.end() ? value : faces.front();
            QVERIFY2(list->currentText().toStdString() == face, where);
            // Checks the position as well as the text, which requires the control to list the
            // faces in the same order as the workspace does.
            QVERIFY2(
                list->currentIndex() ==
                    static_cast<int>(std::find(faces.begin(), faces.end(), face) - faces.begin()),
                where);
            break;
        }
        }
    }
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. Each test creates its own Program, so edits made in one are not seen by the next.
class HtmlSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void windowHoldsEveryControlOnItsTab();
    void listsOfferTheirEntries();
    void editingAControlSetsItsField_data();
    void editingAControlSetsItsField();
    void controlsShowTheLoadedFile_data();
    void controlsShowTheLoadedFile();
    void colourDialogConfirmCancelAndLastColour();
    void tabsAreKeptAndOnlyFinishOrCloseEndsTheDialog();
    void generatingUsesUnsavedEditsAndSavingWritesThem();
    void textFieldsShowAndKeepLongValuesWhole();
    void switchingFilesAfterASettingsEditAsksToSave_data();
    void switchingFilesAfterASettingsEditAsksToSave();
    void layoutIsChosenSavedAndUndone();
    void emailChoiceIsChosenSavedAndUndone();
    void aClickOrDoubleClickOnAColourFieldOpensTheColourDialog();
    void browsePicksAnImageIntoGfxAndSetsItsName();
    void resetToDefaultsIsOneChangeForUndo();
};

// Checks the table against the window and the settings record. The distinct names, the equal
// counts and the throwing lookup further down together show that the table and the record name
// exactly the same fields.
void HtmlSettingsTest::windowHoldsEveryControlOnItsTab() {
    Program p;
    p.Start("Mine", IniText(DistinctValues(1, InstalledFontFaces())));
    HtmlSettingsForm& form = p.form();
    QCOMPARE(form.objectName(), QString("frmHtmlSettings"));
    QCOMPARE(form.windowTitle(), QString("Link File Settings"));
    QCOMPARE(form.size(), QSize(370, 324));
    QCOMPARE(form.pos(), QPoint(187, 213));
    // Equal minimum and maximum sizes would pin the window to one size; it has to stay resizable.
    QVERIFY(form.minimumSize() != form.maximumSize());
    QCOMPARE(p.control<QPushButton>("BitBtn1")->text(), QString("&Finish"));

    // The table names each field once.
    const auto types = FieldTypes();
    std::map<std::string, std::string> controlOf;
    // emplace() reports false for a key that is already there, so a field listed twice is caught
    // here and named in the message.
    for (const Binding& b : Bindings)
        QVERIFY2(controlOf.emplace(b.field, b.control).second, b.field);
    QCOMPARE(controlOf.size(), types.size());

    int texts = 0, colours = 0, fonts = 0, sizes = 0, units = 0;
    for (const Binding& b : Bindings) {
        QWidget* control = p.control<QWidget>(b.control);
        QVERIFY2(control, b.control);
        QCOMPARE(TabOf(control), QString(b.tab));
        const FieldType type = types.at(b.field);
        if (type == FieldType::Text || type == FieldType::Colour) {
            auto* edit = qobject_cast<QLineEdit*>(control);
            QVERIFY2(edit, b.control);
            // Colour fields are read-only, so typing cannot change them and the colour dialog is
            // the way to set them.
            QCOMPARE(edit->isReadOnly(), type == FieldType::Colour);
            // No limit of its own for a text; a colour field holds none.
            QCOMPARE(edit->maxLength(), type == FieldType::Text ? std::numeric_limits<int>::max()
                                                                : QLineEdit().maxLength());
            (type == FieldType::Text ? texts : colours)++;
        } else {
            auto* list = qobject_cast<QComboBox*>(control);
            QVERIFY2(list, b.control);
            // An editable list would allow entries that have no position to store.
            QVERIFY(!list->isEditable());
            (type == FieldType::FontFace ? fonts : type == FieldType::SizeStep ? sizes : units)++;
        }
    }
    // The five counts add up to 36, the number of rows in the table.
    QCOMPARE(texts, 8);
    QCOMPARE(colours, 12);
    QCOMPARE(fonts, 8);
    QCOMPARE(sizes, 7);
    QCOMPARE(units, 1);
}

void HtmlSettingsTest::listsOfferTheirEntries() {
    Program p;
    p.Start("Mine", IniText(DistinctValues(1, InstalledFontFaces())));
    const auto types = FieldTypes();

    auto entries = [](QComboBox* list) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items;
    };
    // The order is part of the file format, since the field stores the position: 0 for "%", 1 for
    // "pixels".
    QCOMPARE(entries(p.control<QComboBox>("cboCatWidth")), (QStringList{"%", "pixels"}));

    // The installed families, each once by its family name (a family two foundries make is
    // listed by Qt with each foundry in brackets, "C059 [UKWN]"), and "Default", sorted without
    // regard to letter case (a to z taken as A to Z, every other character as it is).
    const auto upper = [](QString text) {
        for (QChar& c : text)
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - u'a' + u'A');
        return text;
    };
    const auto before = [&](const QString& a, const QString& b) { return upper(a) < upper(b); };
    QStringList expectedFaces;
    // The pattern removes a bracketed foundry only at the end of the name, so "C059 [UKWN]"
    // becomes "C059". Families that differ only by foundry become equal and are merged below.
    for (QString family : QFontDatabase::families())
        expectedFaces << family.remove(QRegularExpression(" \\[[^]]*\\]$"));
    expectedFaces << "Default";
    // Runs after "Default" was added, so an installed family of that name would not be expected
    // twice.
    expectedFaces.removeDuplicates();
    const QStringList faces = entries(p.control<QComboBox>("cboCatLnkFont"));
    for (const QString& face : faces)
        QVERIFY2(!face.contains(" ["), qPrintable(face));
    // Equal sizes and every expected face being present together mean that the list has no extra
    // and no repeated entry.
    QCOMPARE(faces.size(), expectedFaces.size());
    for (const QString& face : expectedFaces)
        QVERIFY2(faces.contains(face), qPrintable(face));
    // Fails only if an entry sorts strictly before its predecessor. Names that differ in letter
    // case alone may therefore come in either order.
    for (qsizetype i = 1; i < faces.size(); ++i)
        QVERIFY2(!before(faces[i], faces[i - 1]), qPrintable(faces[i]));
    QCOMPARE(faces.front(), *std::min_element(expectedFaces.begin(), expectedFaces.end(), before));

    // The other font lists are compared with the one checked above, so they must agree in content
    // and order.
    for (const Binding& b : Bindings) {
        const FieldType type = types.at(b.field);
        if (type == FieldType::SizeStep)
            QCOMPARE(entries(p.control<QComboBox>(b.control)), SizeSteps);
        else if (type == FieldType::FontFace)
            QCOMPARE(entries(p.control<QComboBox>(b.control)), faces);
    }
}

void HtmlSettingsTest::editingAControlSetsItsField_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("field");
    // Rows are named after the control, so a failure names it and a single control can be run on
    // its own.
    for (const Binding& b : Bindings)
        QTest::newRow(b.control) << QString(b.control) << QString(b.field);
}

// Works in two rounds on one control: an edit that changes the value must reach that field alone
// and mark the document, and an edit that ends on the same value must do neither. MarkClean()
// separates the rounds.
void HtmlSettingsTest::editingAControlSetsItsField() {
    QFETCH(QString, control);
    QFETCH(QString, field);
    Program p;
    p.Start("Mine", IniText(DistinctValues(1, InstalledFontFaces())));
    p.ShowForm();
    QWidget* widget = p.control<QWidget>(qPrintable(control));
    Reveal(widget);
    const FieldType type = FieldTypes().at(field.toStdString());
    const auto before = Fields(p.ws().document.Settings());
    // Loading the file and showing the form must not count as an edit, or the check after the edit
    // would prove nothing.
    QVERIFY(!p.ws().document.IsModified());

    // An edit that changes the value: the field takes it, nothing else changes.
    std::string expected;
    QColor shown;
    switch (type) {
    case FieldType::Text: {
        auto* edit = static_cast<QLineEdit*>(widget);
        // Selects the stored text so that the typed one replaces it instead of being added to it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        Type(edit, QString::fromUtf8("Café 中.gif")); // any character
        // The record holds UTF-8, so é is the two bytes C3 A9 and 中 the three bytes E4 B8 AD.
        expected = "Caf\xC3\xA9 \xE4\xB8\xAD.gif";
        break;
    }
    case FieldType::WidthUnit:
    case FieldType::SizeStep:
    case FieldType::FontFace: {
        auto* list = static_cast<QComboBox*>(widget);
        const int from = list->currentIndex();
        QVERIFY(from >= 0);
        // Takes the next entry, or the one before if the last is chosen. The width unit starts at
        // 1 of two entries here, so it moves up to 0.
        const int to = from + 1 < list->count() ? from + 1 : from - 1;
        QTest::keyClick(list, to > from ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(list->currentIndex(), to);
        // Font fields store the name of the face, the other lists the position.
        expected =
            type == FieldType::FontFace ? list->itemText(to).toStdString() : std::to_string(to);
        break;
    }
    case FieldType::Colour: {
        const ColourPick pick = RightClick(widget, QColor(0x12, 0x34, 0x56));
        QVERIFY(pick.opened);
        // Red 0x12 is the lowest byte, so the stored number reads in the reverse order of the
        // colour's parts.
        expected = std::to_string(0x563412);
        QCOMPARE(ShownColour(widget), QColor(0x12, 0x34, 0x56));
        break;
    }
    }
    // Comparing the whole record, with only this field replaced, also catches an edit that spills
    // into a neighbouring field.
    auto after = before;
    after[field.toStdString()] = expected;
    QCOMPARE(Fields(p.ws().document.Settings()), after);
    QVERIFY(p.ws().document.IsModified());

    // An edit that leaves the value as it is does not count as a change.
    p.ws().document.MarkClean();
    switch (type) {
    case FieldType::Text:
        // The same text pasted over itself.
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        // Pasting replaces the selection with the same characters, so the control sees an edit
        // although the value ends up equal.
        QGuiApplication::clipboard()->setText(QString::fromUtf8("Café 中.gif"));
        QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(static_cast<QLineEdit*>(widget)->text(), QString::fromUtf8("Café 中.gif"));
        break;
    case FieldType::WidthUnit:
    case FieldType::SizeStep:
    case FieldType::FontFace: {
        auto* list = static_cast<QComboBox*>(widget);
        // The list emits activated even when the same entry is picked again. Counting it proves
        // that the pick took place and that the document stayed clean for the right reason.
        QSignalSpy activated(list, &QComboBox::activated);
        list->showPopup();
        QTest::keyClick(list->view(), Qt::Key_Return); // picks the entry already chosen
        QCOMPARE(activated.size(), 1);
        break;
    }
    case FieldType::Colour:
        QVERIFY(RightClick(widget, QColor(0x12, 0x34, 0x56)).opened);
        break;
    }
    QCOMPARE(Fields(p.ws().document.Settings()), after);
    QVERIFY(!p.ws().document.IsModified());
}

void HtmlSettingsTest::controlsShowTheLoadedFile_data() {
    QTest::addColumn<int>("seed"); // 0: no choices and the window colour
    QTest::addColumn<bool>("loadWhileHidden");
    // Seed 0 selects EmptyValues() in the test; any other seed goes to DistinctValues().
    QTest::newRow("start-up") << 1 << false;
    QTest::newRow("start-up, no choices, window colour") << 0 << false;
    QTest::newRow("Load while hidden") << 2 << true;
    QTest::newRow("Load while hidden, no choices, window colour") << 0 << true;
}

void HtmlSettingsTest::controlsShowTheLoadedFile() {
    QFETCH(int, seed);
    QFETCH(bool, loadWhileHidden);
    const std::vector<std::string> faces = InstalledFontFaces();
    const auto stored = seed ? DistinctValues(seed, faces) : EmptyValues();

    Program p;
    // This branch shows the form directly after start-up. The rest of the test covers a form that
    // is hidden while the file is loaded again.
    if (!loadWhileHidden) {
        p.Start("Mine", IniText(stored));
        p.ShowForm();
        VerifyControlsShow(p, stored);
        return;
    }

    // The dialog has shown another file's values; the file on disk changes and is loaded again.
    const auto first = DistinctValues(1, faces);
    p.Start("Mine", IniText(first));
    // Showing the dialog once fills its controls with the first values, so stale ones would be
    // noticed after the reload.
    p.PageSetup([&] { VerifyControlsShow(p, first); });
    if (QTest::currentTestFailed())
        return;
    // Overwrites the files on disk behind the running program; only the Load action below brings
    // the new values in.
    p.AddLinksFile("Mine", IniText(stored));
    p.main().findChild<QAction*>("Load1")->trigger();
    // Nothing was edited, so loading must not ask whether to save.
    QVERIFY(p.prompts.log.empty());
    QVERIFY(!p.form().isVisible());
    p.PageSetup([&] { VerifyControlsShow(p, stored); });
}

// Follows one colour dialog across several fields: a confirmed colour becomes the one the next
// dialog opens on, a cancelled one does not. The order of the steps matters, because each relies
// on the red confirmed first.
void HtmlSettingsTest::colourDialogConfirmCancelAndLastColour() {
    const auto stored = DistinctValues(1, InstalledFontFaces());
    Program p;
    p.Start("Mine", IniText(stored));
    const ColourValue catBackground = std::stoi(stored.at("CatFrame.BGCol"));
    p.PageSetup([&] {
        // Confirmed: the field takes pure red; the dialog opened on black, its first use.
        auto* mainTitle = p.control<QLineEdit>("mskLnkMainTC");
        ColourPick pick = RightClick(mainTitle, QColor(Qt::red));
        QVERIFY(pick.opened);
        QCOMPARE(pick.name, QString("dlgColor"));
        QCOMPARE(pick.openedOn, QColor(Qt::black));
        QVERIFY(!pick.menuShown);
        QCOMPARE(p.ws().document.Settings().LnkFrame.MainTC, 255);
        QCOMPARE(ShownColour(mainTitle), QColor(Qt::red));
        QCOMPARE(PaintedColour(mainTitle), QColor(Qt::red));
        QVERIFY(p.ws().document.IsModified());

        // Cancelled: another field opens on red, not on its own colour, and keeps its colour.
        auto* catBack = p.control<QLineEdit>("mskCatBGCol");
        pick = RightClick(catBack, std::nullopt);
        QVERIFY(pick.opened);
        QCOMPARE(pick.openedOn, QColor(Qt::red));
        QVERIFY(!pick.menuShown);
        QCOMPARE(p.ws().document.Settings().CatFrame.BGCol, catBackground);
        QCOMPARE(ShownColour(catBack), ExpectedColour(catBackground));

        // Space or Enter on a field opens the dialog as well.
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
            auto* linkColour = p.control<QLineEdit>("mskCatLnkCol");
            bool opened = false;
            QTimer::singleShot(0, linkColour, [&] {
                if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
                    opened = true;
                    dialog->reject();
                }
            });
            // Returns only after the dialog has been rejected by the queued lambda, so `opened` is
            // settled on the next line.
            QTest::keyClick(linkColour, key);
            QVERIFY(opened);
        }

        // A cancelled dialog does not change the colour the next one opens on.
        auto* addressDesc = p.control<QLineEdit>("mskLnkAdDC");
        pick = RightClick(addressDesc, std::nullopt);
        QCOMPARE(pick.openedOn, QColor(Qt::red));
        QVERIFY(p.form().isVisible());
    });
    if (QTest::currentTestFailed())
        return;

    p.main().findChild<QAction*>("Save1")->trigger();
    QVERIFY(p.prompts.log.empty());
    QVERIFY(p.Ini("Mine").find("\r\nMainTC=255\r\n") != std::string::npos);
    // Both frames have a BGCol key, but DistinctValues() gives them different colours, so this
    // line can only come from the category frame.
    QVERIFY(p.Ini("Mine").find("\r\nBGCol=" + std::to_string(catBackground) + "\r\n") !=
            std::string::npos);
}

// The three showings build on each other: each one leaves a choice of tabs that the next must find
// again.
void HtmlSettingsTest::tabsAreKeptAndOnlyFinishOrCloseEndsTheDialog() {
    Program p;
    p.Start("Mine", IniText(DistinctValues(1, InstalledFontFaces())));
    QTabWidget* frames = p.tabs("Category Frame");
    QTabWidget* entries = p.tabs("Main Link");
    QVERIFY(frames && entries);
    auto* finish = p.control<QPushButton>("BitBtn1");

    // First showing: the links frame's address links. Esc leaves the dialog open.
    bool shown = false;
    p.PageSetup([&] {
        // Copied to an outer variable so that the check after PageSetup() also fails if the steps
        // inside were not run at all.
        shown = p.form().isVisible() && QApplication::activeModalWidget() == &p.form();
        QCOMPARE(frames->tabText(frames->currentIndex()), QString("Links Frame"));
        QCOMPARE(entries->tabText(entries->currentIndex()), QString("Address Link"));
        // Esc is sent both to a field and to the form itself, as either could be the one that
        // handles it.
        QTest::keyClick(p.control<QLineEdit>("mskLnkAdImg"), Qt::Key_Escape);
        QTest::keyClick(&p.form(), Qt::Key_Escape);
        QVERIFY(p.form().isVisible());
        // Position 1 is "Minor Link" and, on the next line, 0 is "Category Frame"; both differ
        // from the tabs the dialog opened on.
        entries->setCurrentIndex(1);
        frames->setCurrentIndex(0);
        QTest::mouseClick(finish, Qt::LeftButton);
        QVERIFY(!p.form().isVisible());
    });
    QVERIFY(shown);
    QVERIFY(!p.form().isVisible());

    // Later showings open on the tabs last chosen; the frame's close button closes it too.
    p.PageSetup([&] {
        QCOMPARE(frames->tabText(frames->currentIndex()), QString("Category Frame"));
        QCOMPARE(entries->tabText(entries->currentIndex()), QString("Minor Link"));
        frames->setCurrentIndex(1);
        entries->setCurrentIndex(0);
        QVERIFY(p.form().close());
        QVERIFY(!p.form().isVisible());
    });
    p.PageSetup([&] {
        QCOMPARE(frames->tabText(frames->currentIndex()), QString("Links Frame"));
        QCOMPARE(entries->tabText(entries->currentIndex()), QString("Main Link"));
        QTest::mouseClick(finish, Qt::LeftButton);
    });
    QVERIFY(!p.form().isVisible());
}

// Makes one edit of each kind, generates without saving and looks for the edits in the pages, then
// saves and looks for them in the Ini file.
void HtmlSettingsTest::generatingUsesUnsavedEditsAndSavingWritesThem() {
    const std::vector<std::string> faces = InstalledFontFaces();
    Program p;
    p.Start("My Links", IniText(DistinctValues(1, faces)));
    // Kept to show later that generating leaves the Ini file byte for byte as it was.
    const std::string savedIni = p.Ini("My Links");
    std::string face;
    p.PageSetup([&] {
        auto* catImage = p.control<QLineEdit>("mskCatBGImg");
        QTest::keyClick(catImage, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(catImage, "edited.jpg");
        auto* width = p.control<QLineEdit>("mskCatWidth");
        QTest::keyClick(width, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(width, "45");
        auto* unit = p.control<QComboBox>("cboCatWidth");
        // Home picks position 0, "%". The stored value was 1, so this is a real change.
        QTest::keyClick(unit, Qt::Key_Home);
        QVERIFY(RightClick(p.control<QLineEdit>("mskLnkMainTC"), QColor(Qt::red)).opened);
        auto* titleFont = p.control<QComboBox>("cboLnkMainTF");
        QTest::keyClick(titleFont, Qt::Key_Home);
        face = titleFont->currentText().toStdString();
        auto* titleSize = p.control<QComboBox>("cboLnkMainTS");
        // End picks the last step, position 10, which the page shows as SIZE=+5 and the file as
        // MainTS=10.
        QTest::keyClick(titleSize, Qt::Key_End);
        QTest::mouseClick(p.control<QPushButton>("BitBtn1"), Qt::LeftButton);
    });
    if (QTest::currentTestFailed())
        return;
    QVERIFY(p.ws().document.IsModified());

    p.prompts.answers = {Prompts::Answer::No};
    p.main().findChild<QAction*>("GeneratePage1")->trigger();
    QCOMPARE(p.prompts.log.size(), std::size_t(2)); // the window question, the closing message
    const std::string frameset = ReadBytes(p.dir.path() + "BookMark Files/My Links.html");
    const std::string categories = ReadBytes(p.dir.path() + "Frame Files/My Links [00].html");
    const std::string links = ReadBytes(p.dir.path() + "Frame Files/My Links [01].html");
    // Joins two edits: the width 45 and the unit "%".
    QVERIFY(frameset.find("<FRAMESET COLS=\"45%,*\">") != std::string::npos);
    QVERIFY(categories.find("BACKGROUND=\"../Gfx/edited.jpg\"") != std::string::npos);
    // The stored 255 has red in its lowest byte, while the page writes red first, so it must read
    // #FF0000.
    QVERIFY(links.find("<FONT FACE=\"" + face + "\" COLOR=\"#FF0000\" SIZE=+5><B>Chess") !=
            std::string::npos);
    QCOMPARE(p.Ini("My Links"), savedIni); // generating saves nothing

    p.main().findChild<QAction*>("Save1")->trigger();
    const std::string ini = p.Ini("My Links");
    for (const std::string& line :
         std::vector<std::string>{"BGImg=edited.jpg", "Width=45", "WType=0", "MainTC=255",
                                  "MainTS=10", "MainTF=" + face})
        QVERIFY2(ini.find("\r\n" + line + "\r\n") != std::string::npos, line.c_str());
    QVERIFY(!p.ws().document.IsModified());
}

// A value far longer than a line edit takes by default is shown whole, and typing at its end
// keeps all of it.
void HtmlSettingsTest::textFieldsShowAndKeepLongValuesWhole() {
    auto values = DistinctValues(1, InstalledFontFaces());
    const auto types = FieldTypes();
    std::map<std::string, std::string> longValues;
    for (const auto& [field, type] : types)
        if (type == FieldType::Text)
            longValues[field] = values[field] = std::string(100000, 'a') + field;
    Program p;
    p.Start("Mine", IniText(values));
    p.ShowForm();
    QCOMPARE(longValues.size(), std::size_t(8));
    for (const Binding& b : Bindings) {
        if (!longValues.count(b.field))
            continue;
        auto* edit = p.control<QLineEdit>(b.control);
        const std::string& value = longValues.at(b.field);
        QCOMPARE(edit->text().toStdString(), value);
        Reveal(edit);
        edit->setFocus();
        // Puts the cursor behind the last character without selecting; with a selection the typed
        // key would replace the text.
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_X);
        QCOMPARE(Fields(p.ws().document.Settings()).at(b.field), value + "x");
    }
    QVERIFY(p.ws().document.IsModified());
}

void HtmlSettingsTest::switchingFilesAfterASettingsEditAsksToSave_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("save");
    QTest::newRow("edited, saved") << true << true;
    QTest::newRow("edited, not saved") << true << false;
    QTest::newRow("not edited") << false << false;
}

void HtmlSettingsTest::switchingFilesAfterASettingsEditAsksToSave() {
    QFETCH(bool, edit);
    QFETCH(bool, save);
    const std::vector<std::string> faces = InstalledFontFaces();
    const auto alpha = DistinctValues(1, faces);
    const auto beta = DistinctValues(2, faces);
    Program p;
    // Lists two files, of which the first, Alpha, is the one open after the start.
    WriteBytes(p.dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Alpha\r\nn2=Beta\r\n");
    p.AddLinksFile("Alpha", IniText(alpha));
    p.AddLinksFile("Beta", IniText(beta));
    p.Start();
    p.PageSetup([&] {
        auto* image = p.control<QLineEdit>("mskCatBGImg");
        if (edit) {
            QTest::keyClick(image, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(image, "edited.jpg");
        }
        QTest::mouseClick(p.control<QPushButton>("BitBtn1"), Qt::LeftButton);
    });
    if (QTest::currentTestFailed())
        return;

    // Open the file list, then pick Beta from it with the keyboard.
    p.prompts.answers = {save ? Prompts::Answer::Yes : Prompts::Answer::No};
    auto* files = p.main().findChild<QComboBox*>("cboFiles");
    QCOMPARE(files->currentText(), QString("Alpha"));
    files->showPopup();
    QTest::keyClick(files->view(), Qt::Key_Down);
    QTest::keyClick(files->view(), Qt::Key_Return);
    // Keeps processing events until the text changes or the time runs out, so the switch need not
    // be finished when the key press returns.
    QTRY_COMPARE(files->currentText(), QString("Beta"));

    const std::vector<std::string> asked =
        edit ? std::vector<std::string>{"confirm: Save Changes to Current File first"}
             : std::vector<std::string>{};
    QCOMPARE(p.prompts.log, asked);
    // The edited name may be on disk only in the row that answered yes; in the others Alpha keeps
    // what it had.
    QCOMPARE(p.Ini("Alpha").find("\r\nBGImg=edited.jpg\r\n") != std::string::npos, save);
    // Held in memory as UTF-8.
    QCOMPARE(Fields(p.ws().document.Settings()).at("CatFrame.BGImg"),
             Windows1252ToUtf8(beta.at("CatFrame.BGImg")));
    QVERIFY(!p.ws().document.IsModified());
}

// The layout list above the tabs: a choice is an undoable edit, saved with the file, and the
// next generation writes the single page alone.
void HtmlSettingsTest::layoutIsChosenSavedAndUndone() {
    Program p;
    p.Start("Mine", IniText(DistinctValues(1, InstalledFontFaces())));
    p.PageSetup([&] {
        auto* list = p.control<QComboBox>("cboLayout");
        QVERIFY(list);
        QVERIFY(!list->isEditable());
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->itemText(0), QString("Frames"));
        QCOMPARE(list->itemText(1), QString("Single Page"));
        QCOMPARE(list->currentIndex(), 0);
        QCOMPARE(TabOf(list), QString()); // above the tabs, whichever is shown
        // End selects the second and last entry, "Single Page".
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(p.ws().document.Settings().Layout, PageLayout::Single);
        QTest::mouseClick(p.control<QPushButton>("BitBtn1"), Qt::LeftButton);
    });
    if (QTest::currentTestFailed())
        return;
    QVERIFY(p.ws().document.IsModified());

    QAction* undo = p.main().findChild<QAction*>("Undo1");
    QAction* redo = p.main().findChild<QAction*>("Redo1");
    // Undo returns to the state that was loaded, so the document must count as unmodified again.
    undo->trigger();
    QCOMPARE(p.ws().document.Settings().Layout, PageLayout::Frames);
    QVERIFY(!p.ws().document.IsModified());
    redo->trigger();
    QCOMPARE(p.ws().document.Settings().Layout, PageLayout::Single);
    p.PageSetup([&] { QCOMPARE(p.control<QComboBox>("cboLayout")->currentIndex(), 1); });

    p.main().findChild<QAction*>("Save1")->trigger();
    const std::string ini = p.Ini("Mine");
    // With the single page chosen, the layout gets a section of its own in front of [Images]. The
    // frames layout leaves no such section, as the end of this test shows.
    QVERIFY(ini.find("\r\n[Page]\r\nLayout=Single\r\n[Images]\r\n") != std::string::npos);
    QVERIFY(!p.ws().document.IsModified());

    p.prompts.answers = {Prompts::Answer::No};
    p.main().findChild<QAction*>("GeneratePage1")->trigger();
    QVERIFY(ReadBytes(p.dir.path() + "BookMark Files/Mine.html").starts_with("<!doctype html>"));
    // The directory has not been created before, so its absence shows that no frame pages were
    // written.
    QVERIFY(!std::filesystem::exists(p.dir.path() + "Frame Files"));

    // Undone and saved again, the file has no layout: it is a frames site again.
    undo->trigger();
    p.main().findChild<QAction*>("Save1")->trigger();
    QVERIFY(p.Ini("Mine").find("Layout") == std::string::npos);
    QVERIFY(p.Ini("Mine").find("[Page]") == std::string::npos);
}

// The e-mail list beside the layout: an undoable edit, stored beside the layout.
void HtmlSettingsTest::emailChoiceIsChosenSavedAndUndone() {
    Program p;
    p.Start("Mine", IniText(DistinctValues(1, InstalledFontFaces())));
    p.PageSetup([&] {
        auto* list = p.control<QComboBox>("cboEmail");
        QVERIFY(list);
        QVERIFY(!list->isEditable());
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->currentIndex(), 0);
        QCOMPARE(TabOf(list), QString());
        // One step down from position 0 is position 1, the Script choice.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(p.ws().document.Settings().Email, EmailDisplay::Script);
        QTest::mouseClick(p.control<QPushButton>("BitBtn1"), Qt::LeftButton);
    });
    if (QTest::currentTestFailed())
        return;
    QVERIFY(p.ws().document.IsModified());
    QAction* undo = p.main().findChild<QAction*>("Undo1");
    undo->trigger();
    QCOMPARE(p.ws().document.Settings().Email, EmailDisplay::Links);
    QVERIFY(!p.ws().document.IsModified());
    p.main().findChild<QAction*>("Redo1")->trigger();
    p.PageSetup([&] { QCOMPARE(p.control<QComboBox>("cboEmail")->currentIndex(), 1); });

    p.main().findChild<QAction*>("Save1")->trigger();
    // The layout is untouched here, so the section holds the e-mail line alone.
    QVERIFY(p.Ini("Mine").find("\r\n[Page]\r\nEmail=Script\r\n[Images]\r\n") != std::string::npos);
    undo->trigger();
    p.main().findChild<QAction*>("Save1")->trigger();
    QVERIFY(p.Ini("Mine").find("[Page]") == std::string::npos);
}

// A left click opens the colour dialog as a right-click does; a double click opens it once.
void HtmlSettingsTest::aClickOrDoubleClickOnAColourFieldOpensTheColourDialog() {
    Program p;
    p.Start("Mine", IniText(DistinctValues(1, InstalledFontFaces())));
    p.PageSetup([&] {
        auto* field = p.control<QLineEdit>("mskLnkMinTC");
        Reveal(field);
        // Lets the page that was just brought to the front settle before the position of the field
        // is measured.
        QCoreApplication::processEvents();
        int opened = 0;
        QColor answer = Qt::green;
        // Each call prepares the answer for one dialog and so has to come before each click.
        // `answer` is read when the dialog is open, so it can be changed between calls.
        const auto answerDialogs = [&] {
            QTimer::singleShot(0, field, [&] {
                if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
                    ++opened;
                    dialog->setCurrentColor(answer);
                    dialog->accept();
                }
            });
        };
        QWindow* window = field->window()->windowHandle();
        const QPoint at = field->mapTo(field->window(), field->rect().center());
        answerDialogs();
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        QCOMPARE(opened, 1);
        // Green is the middle byte. Blue, further down, is the highest of the three and gives
        // 0xFF0000.
        QCOMPARE(p.ws().document.Settings().LnkFrame.MinTC, 0x00FF00);
        QCOMPARE(ShownColour(field), QColor(Qt::green));

        answer = Qt::blue;
        answerDialogs();
        QTest::mouseDClick(window, Qt::LeftButton, {}, at);
        // Handles whatever the double click left in the queue before the dialogs are counted: the
        // total must go from 1 to 2, not to 3.
        QCoreApplication::processEvents();
        QCOMPARE(opened, 2);
        QCOMPARE(p.ws().document.Settings().LnkFrame.MinTC, 0xFF0000);
        QVERIFY(p.form().isVisible());
    });
}

// Browse beside each image name: the image picked is copied into Gfx (a different file of the
// same name there stays), the field and its setting take its name; Cancel changes nothing. The
// dialog starts in Gfx, then where the last image was picked.
void HtmlSettingsTest::browsePicksAnImageIntoGfxAndSetsItsName() {
    Program p;
    p.Start("Mine", IniText(DistinctValues(1, InstalledFontFaces())));
    test::TempDir pictures;
    WriteBytes(pictures.File("sky.png"), "sky picture");
    const std::string gfx = p.dir.path() + "Gfx/";
    std::filesystem::create_directories(gfx);
    WriteBytes(gfx + "sky.png", "an older sky");
    WriteBytes(gfx + "mail.gif", "mail");
    QStringList folders;
    QString answer;
    // Replaces the file picker by one that notes the folder it is given and returns `answer`, so
    // each step below sets `answer` first. Clearing it plays the part of Cancel.
    p.form().SetImageChoice([&](const QString&, const QString& folder, const QString& filter) {
        folders << folder;
        // QVERIFY contains a plain return, which does not compile in a lambda that returns a
        // QString; hence the inner lambda without a result.
        [&] { QVERIFY(filter.contains("*.png") && filter.contains("*.gif")); }();
        return answer;
    });
    p.PageSetup([&] {
        // Every image name has its button, none of the other texts.
        for (const char* field : {"CatBGImg", "CatABImg", "CatLnkImg", "LnkBGImg", "LnkMainImg",
                                  "LnkMinImg", "LnkAdImg"})
            QVERIFY2(p.control<QPushButton>(qPrintable(QString("cmdBrowse") + field)), field);
        QVERIFY(!p.control<QPushButton>("cmdBrowseCatWidth"));

        // A reference into the live settings, so the checks below see what each click did.
        LnkFrameSettings& lnk = p.ws().document.Settings().LnkFrame;
        const std::string before = lnk.AdImg;
        auto* adImage = p.control<QLineEdit>("mskLnkAdImg");
        answer.clear();
        p.control<QPushButton>("cmdBrowseLnkAdImg")->click();
        QCOMPARE(lnk.AdImg, before);

        answer = QString::fromStdString(pictures.File("sky.png"));
        p.control<QPushButton>("cmdBrowseLnkAdImg")->click();
        // Gfx already holds a sky.png with other content, so the copy gets the suffix -2 and both
        // files remain.
        QCOMPARE(lnk.AdImg, std::string("sky-2.png"));
        QCOMPARE(adImage->text(), QString("sky-2.png"));
        QCOMPARE(ReadBytes(gfx + "sky.png"), std::string("an older sky"));
        QCOMPARE(ReadBytes(gfx + "sky-2.png"), std::string("sky picture"));

        // This image already lies in Gfx, so its name is taken over as it is; the listing below
        // shows that no further copy was made.
        answer = QString::fromStdString(gfx + "mail.gif");
        p.control<QPushButton>("cmdBrowseLnkMainImg")->click();
        QCOMPARE(lnk.MainImg, std::string("mail.gif"));
        QCOMPARE(test::ListFolder(gfx),
                 (std::vector<std::string>{"mail.gif", "sky-2.png", "sky.png"}));
        // The cancelled choice did not move the starting folder, so Gfx appears twice. The third
        // dialog starts where sky.png was picked; chopped(1) removes the slash at the end of that
        // path.
        QCOMPARE(folders, (QStringList{QString::fromStdString(gfx), QString::fromStdString(gfx),
                                       QString::fromStdString(pictures.path()).chopped(1)}));

        // A file that cannot be read: its message, and the field as it was.
        answer = QString::fromStdString(pictures.File("gone.png"));
        p.prompts.log.clear();
        p.control<QPushButton>("cmdBrowseCatBGImg")->click();
        QCOMPARE(p.prompts.log, std::vector<std::string>{"message: Cannot open file " +
                                                         pictures.File("gone.png")});
        QVERIFY(p.form().isVisible());
    });
    // One change for Undo per image chosen.
    QCOMPARE(p.action("Undo1")->text(), QString("&Undo Page Setup"));
}

// Reset to Defaults: every control shows the values a links file without settings reads; the
// whole reset is one change that Undo takes back.
void HtmlSettingsTest::resetToDefaultsIsOneChangeForUndo() {
    const auto stored = DistinctValues(1, InstalledFontFaces());
    Program p;
    p.Start("Mine", IniText(stored));
    const std::vector<std::string>& faces = p.ws().fontFaces;
    std::map<std::string, std::string> defaults;
    const PageSettings fresh = DefaultPageSettings(faces);
    ForEachField(fresh, [&](const FieldInfo& info, const auto& field) {
        // Builds the same names as FieldName(), so that VerifyControlsShow() finds its fields in
        // this map.
        const std::string key = std::string(info.section) + "." + std::string(info.key);
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>)
            defaults[key] = field;
        else
            defaults[key] = std::to_string(field);
    });
    p.PageSetup([&] {
        auto* reset = p.control<QPushButton>("cmdResetDefaults");
        QVERIFY(reset);
        QCOMPARE(reset->text(), QString("&Reset to Defaults"));
        reset->click();
        // Runs while the dialog is still open, so the reset has to refresh the controls at once
        // and not only at the next showing.
        VerifyControlsShow(p, defaults);
        QCOMPARE(p.control<QLineEdit>("mskCatBGImg")->text(), QString("back.jpg"));
        QVERIFY(p.ws().document.IsModified());
    });
    if (QTest::currentTestFailed())
        return;
    QAction* undo = p.action("Undo1");
    QCOMPARE(undo->text(), QString("&Undo Reset Page Setup"));
    // A single undo must be enough to reach the unmodified state; a reset recorded field by field
    // would leave the document modified here.
    undo->trigger();
    QVERIFY(!p.ws().document.IsModified());
    p.PageSetup([&] { VerifyControlsShow(p, stored); });
}

// Supplies main() with a QApplication, which widgets need. The include after it is required
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(HtmlSettingsTest)
#include "HtmlSettingsTest.moc"
