/*
 * Checks the category, link and e-mail entry dialogs, and the commands that open them, by acting
 * on a running program as a user would. A test builds a Program on its own directory, finds
 * widgets by object name, sends them keys and clicks, and compares the texts, the focus or the
 * link tree that results. Opening a modal dialog blocks the caller, so WhileOpen queues the test's
 * steps on a timer before the dialog opens and ends the dialog if those steps did not. Functions
 * ending in _data supply the rows that their namesakes read with QFETCH. The clipboard is shared
 * by the whole process, so a test that pastes sets it first.
 */
#include "TestSupport.h"
#include "TreeHelpers.h"
#include "ui/Program.h"

#include "platform/Paths.h"
#include "ui/dialogs/AddCategory.h"
#include "ui/dialogs/AddEmail.h"
#include "ui/dialogs/AddLink.h"
#include "ui/dialogs/AddressHint.h"
#include "ui/main/Application.h"
#include "ui/main/MainForm.h"
#include "ui/tree/LinkTreeModel.h"
#include "ui/tree/LinkTreeView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <functional>

using namespace quillory;
using test::WriteBytes;

namespace {

using test::Row;

// The number in a row is the depth of the node, and a row belongs to the nearest row above it with
// a smaller depth. Positions matter as well as contents: one test puts rows in at index 9, just
// before Address Book, and another replaces the text at index 4, the description of Chess. Adding
// or moving rows here means adjusting both, and the node count in the delete test.
const std::vector<Row> Sample = {
    {0, "About", NodeKind::Category},
    {0, "Games", NodeKind::Category},
    {1, "Chess", NodeKind::LinkTitle},
    {2, "chess.example", NodeKind::LinkAddress},
    {2, "Board games", NodeKind::LinkDescription},
    {2, "Openings", NodeKind::LinkTitle},
    {3, "openings.example", NodeKind::LinkAddress},
    {3, "First moves", NodeKind::LinkDescription},
    {0, "Music", NodeKind::Category},
    {0, "Address Book", NodeKind::AddressBook},
    {1, "Ann Lee", NodeKind::Person},
    {2, "ann@example.org", NodeKind::EmailAddress},
    {2, "Friend", NodeKind::PersonDescription},
};

// One topic per context number the dialogs ask for.
const char* const HelpFile = "<html><body>"
                             "<h2><a name=\"context-5\"></a>Contents</h2><p>Start here.</p>"
                             "<h2><a name=\"context-60\"></a>Add Category</h2><p>Names.</p>"
                             "<h2><a name=\"context-70\"></a>Add Link</h2><p>Links.</p>"
                             "<h2><a name=\"context-80\"></a>Add to Address Book</h2><p>People.</p>"
                             "</body></html>";

// The running program on a program directory of its own, started on one links file.
struct Program : test::Program {
    // The help file, the list of files and the links file are all written before Start, so that
    // the program finds them when it comes up. The name given to ListFiles and to AddLinksFile has
    // to be the same one.
    explicit Program(const std::vector<Row>& rows = Sample) {
        WriteBytes(dir.File("Quillory.hlp"), HelpFile);
        ListFiles({"Mine"});
        AddLinksFile("Mine", rows);
        Start();
    }

    // A name other than the first two gives the e-mail form, so a misspelt name is not reported
    // here. The forms belong to the application object; callers use the pointer while the Program
    // lives and do not delete it.
    EntryDialog* dialog(const QString& name) {
        if (name == "frmCategory")
            return &app->categoryForm();
        if (name == "frmLink")
            return &app->linkForm();
        return &app->emailForm();
    }
};

// "Games(Chess(chess.example Board games))": a node's text with its subtree.
QString Render(const LinkNode* n) {
    // Every byte becomes one character here, which suits ASCII texts. The tree holds UTF-8, so a
    // Cyrillic letter would come out as two characters; tests with such texts compare the bytes of
    // the node instead.
    return QString::fromLatin1(test::Render(n));
}

// The texts of the top-level nodes are joined by a bar, as in "About|Games|Music|Address Book", so
// a single comparison covers both their names and their order.
QString TopLevel(const LinkTree& tree) {
    return QString::fromLatin1(test::TopLevel(tree));
}

// The search goes through all levels below the parent and gives null when no child has both this
// name and the type T. Names repeat between dialogs, txtName being in two of them, so the parent
// decides which one is found.
template <class T = QWidget> T* Child(QWidget* parent, const QString& name) {
    return parent->findChild<T*>(name);
}

// Types into a widget key by key: '\n' is the Enter key, '\b' Backspace.
void Type(QWidget* widget, const QString& keys) {
    // The events go straight to the given widget, whatever has the focus, so fields of a dialog
    // that is not shown can be typed into as well. The loop goes by UTF-16 units: a character made
    // of two units would arrive as two separate key presses.
    for (const QChar c : keys) {
        if (c == '\n') {
            QTest::keyClick(widget, Qt::Key_Return);
        } else if (c == '\b') {
            QTest::keyClick(widget, Qt::Key_Backspace);
        } else if (c.unicode() < 0x80) {
            QTest::keyClicks(widget, QString(c));
        } else {
            // QTest knows keys for ASCII only; a Latin-1 letter's key code is its capital.
            const auto key = static_cast<int>(c.toUpper().unicode());
            // For é, U+00E9, the key code is that of É, U+00C9, while the event's text stays é,
            // and the text is what the field inserts. sendEvent handles the event before it
            // returns, so both events can live on the stack.
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &press);
            QApplication::sendEvent(widget, &release);
        }
    }
}

// Runs `start`, which is to open `dialog` modally, and `inside` while the dialog is open. A
// dialog that `inside` leaves open is cancelled, so that a failed check cannot hang the test.
struct Modal {
    bool opened = false;   // the dialog came up as the modal window
    bool leftOpen = false; // and `inside` did not end it
};
// The order matters: the timer is started first, then start() blocks in the dialog's own event
// loop, and that loop fires the timer and so runs inside(). If start() returns without having run
// an event loop, the timer is destroyed unfired and opened stays false, which the caller has to
// check.
Modal WhileOpen(QDialog* dialog, const std::function<void()>& start,
                const std::function<void()>& inside) {
    Modal modal;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Some other modal window may have come up in place of the expected dialog. It is closed
        // without running inside(), because start() could not return while that window stayed
        // open.
        QWidget* active = QApplication::activeModalWidget();
        modal.opened = active == dialog && dialog->isVisible();
        if (!modal.opened) {
            if (active)
                active->close();
            return;
        }
        // A check that fails within inside() returns from that function alone, not from the test.
        // Control comes back here, the dialog is found still open, and the lines below end it.
        inside();
        // This is read before reject(), which hides the dialog and would make the answer false in
        // every case.
        modal.leftOpen = dialog->isVisible();
        if (modal.leftOpen)
            dialog->reject();
    });
    // A delay of zero means the first pass of the event loop that start() enters, when the dialog
    // is already the active modal window.
    timer.start(0);
    start();
    return modal;
}

// Shows the dialog modally, as the program does, and gives its result.
int Exec(QDialog* dialog, const std::function<void()>& inside, Modal* modal = nullptr) {
    // The starting value equals neither QDialog::Rejected, 0, nor QDialog::Accepted, 1, so a
    // result that was not set cannot pass for either. A dialog that inside() leaves open is
    // rejected by WhileOpen and so gives 0.
    int result = -1;
    const Modal m = WhileOpen(
        dialog, [&] { result = dialog->exec(); }, inside);
    // Callers that need to know whether the dialog opened, or was still open afterwards, pass a
    // Modal; the others go by the result alone.
    if (modal)
        *modal = m;
    return result;
}

// Shared by the tests that need nothing more than the name of the dialog. The names are the ones
// that Program::dialog tells apart.
void AddDialogRows() {
    QTest::addColumn<QString>("dialog");
    QTest::newRow("category") << "frmCategory";
    QTest::newRow("link") << "frmLink";
    QTest::newRow("email") << "frmEmail";
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name with
// _data added, so the two have to be renamed together. The class has no fields: each test makes
// its own Program, and the order of the slots carries no meaning. The first group works on the
// dialogs themselves, the second on the commands of the main window.
class EntryDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void dialogsAreLaidOutWithTheirNamesAndCaptions_data();
    void dialogsAreLaidOutWithTheirNamesAndCaptions();
    void fieldsFitTheirFontAndShowTypedTextInNormalWeight_data();
    void fieldsFitTheirFontAndShowTypedTextInNormalWeight();
    void dialogsOpenCentredOnTheScreen_data();
    void dialogsOpenCentredOnTheScreen();
    void categoryNameTakesTypedSymbolsAsSpaces_data();
    void categoryNameTakesTypedSymbolsAsSpaces();
    void pastedCategoryNameIsNotFiltered();
    void addNeedsEveryRequiredField_data();
    void addNeedsEveryRequiredField();
    void fieldsTakeAtMost240Characters_data();
    void fieldsTakeAtMost240Characters();
    void memoCountsALineBreakAsTwo_data();
    void memoCountsALineBreakAsTwo();
    void focusStartsInTheFirstFieldAndTabFollowsTheOrder_data();
    void focusStartsInTheFirstFieldAndTabFollowsTheOrder();
    void onlyAddEndsWithOkAndEnterEndsNothing_data();
    void onlyAddEndsWithOkAndEnterEndsNothing();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void pasteIntoAMemoTakesWhatFits_data();
    void pasteIntoAMemoTakesWhatFits();
    void helpLeavesTheDialogOpen_data();
    void helpLeavesTheDialogOpen();

    void addCommandsBuildTheTreeFromTypedEntries();
    void aCharacterOutsideWindows1252MakesTheFileUtf8AtItsNextSave();
    void cancelledAddsChangeNothing();
    void keepRowsLeaveTheCommandsAsTheyWere();
    void deleteAsksAndOnYesSelectsAbout();
    void renameInTheView_data();
    void renameInTheView();
    void renameKeepsALongTextWhole();
    void withNothingSelectedTheCommandsAreOffAndDoNothing();
    void addressHintsSayWhatLinksNowhereAndRefuseNothing();
    void renamingAnAddressHintsUnderTheEditor();
};

// ---- the dialogs ----

void EntryDialogsTest::dialogsAreLaidOutWithTheirNamesAndCaptions_data() {
    // The fields and labels lists go together by position: labels[i] is the caption to the left of
    // fields[i]. An empty label says that the group has no label at all.
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("cancel");
    // The one field of this dialog is named by the title of its group, "Category Name", so no
    // label stands beside it.
    QTest::newRow("category") << "frmCategory"
                              << "Add Category" << QSize(234, 82) << "Category Name"
                              << QStringList{"txtName"} << QStringList{""} << "&Cancel";
    // The Cancel button has no access key in this dialog, while the other two have "&Cancel". The
    // caption is therefore a column of its own, and Add and Help are compared with fixed texts.
    QTest::newRow("link") << "frmLink"
                          << "Add Link" << QSize(347, 184) << "Link Details"
                          << QStringList{"txtTitle", "txtAddress", "memDesc"}
                          << QStringList{"Title:", "Address:", "Description:"} << "Cancel";
    QTest::newRow("email") << "frmEmail"
                           << "Add to Address Book" << QSize(360, 184) << "Email Details"
                           << QStringList{"txtName", "txtEmail", "memDesc"}
                           << QStringList{"Person:", "E-mail Address:", "Description:"}
                           << "&Cancel";
}

void EntryDialogsTest::dialogsAreLaidOutWithTheirNamesAndCaptions() {
    QFETCH(QString, dialog);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    QFETCH(QString, group);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, labels);
    QFETCH(QString, cancel);
    Program p;
    EntryDialog* d = p.dialog(dialog);
    QCOMPARE(d->objectName(), dialog);
    QVERIFY(!d->isVisible()); // created hidden
    QCOMPARE(d->windowTitle(), caption);
    // Shown without exec(), the dialog does not block, so the geometry can be examined from here.
    // It has to be exposed first, since the layout gives the widgets their final places when the
    // window is shown.
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QCOMPARE(d->size(), size);
    // With the minimum and the maximum both equal to the size, the user cannot resize the dialog.
    QCOMPARE(d->minimumSize(), size);
    QCOMPARE(d->maximumSize(), size);
    QVERIFY(!(d->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(d->windowFlags() & Qt::WindowCloseButtonHint);

    auto* box = d->findChild<QGroupBox*>();
    QVERIFY(box);
    QCOMPARE(box->title(), group);
    QVERIFY(box->font().bold());

    // Fields top to bottom, each with its bold label right-aligned to its left.
    int top = -1;
    // The start value of -1 lets the first field stand at y = 0, and each later field has to be
    // strictly lower than the one before it. The search starts from the group box, so a field
    // placed outside the group is not found.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QWidget* field = Child(box, fields[i]);
        QVERIFY2(field, qPrintable(fields[i]));
        QVERIFY(field->y() > top);
        top = field->y();
        // The limit is expected in a validator because maxLength of a line edit counts UTF-16
        // units. A letter with a combining mark would count as two there.
        if (auto* line = qobject_cast<QLineEdit*>(field))
            QVERIFY(line->validator()); // the limit of 240 characters as the user sees them
        else
            QVERIFY(qobject_cast<QPlainTextEdit*>(field));
        QLabel* label = nullptr;
        // The labels are found by the text they show, not by an object name. A label with a wrong
        // caption therefore leaves the pointer null, and the check below reports the caption that
        // was looked for.
        for (QLabel* l : box->findChildren<QLabel*>())
            if (l->text() == labels[i])
                label = l;
        if (labels[i].isEmpty()) {
            QVERIFY(box->findChildren<QLabel*>().isEmpty());
            continue;
        }
        QVERIFY2(label, qPrintable(labels[i]));
        QVERIFY(label->font().bold());
        QVERIFY(label->alignment() & Qt::AlignRight);
        // The label has to end before the field begins. The two checks after this one ask that
        // their vertical extents overlap, which puts them on one line without demanding equal
        // heights or equal tops.
        QVERIFY(label->geometry().right() < field->geometry().left());
        QVERIFY(label->geometry().top() < field->geometry().bottom());
        QVERIFY(label->geometry().bottom() > field->geometry().top());
    }

    // Add, Cancel, Help side by side under the fields; none is a default button.
    const QStringList buttons = {"cmdAdd", "cmdCancel", "cmdHelp"};
    const QStringList captions = {"&Add", cancel, "&Help"};
    int left = -1;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        auto* button = Child<QPushButton>(d, buttons[i]);
        QVERIFY2(button, qPrintable(buttons[i]));
        QCOMPARE(button->text(), captions[i]);
        // In a QDialog the Enter key presses a default button even when the focus is in a field.
        // With both properties off, Enter in a line edit cannot end the dialog, which
        // onlyAddEndsWithOkAndEnterEndsNothing relies on.
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
        // The position is taken in the dialog's coordinates, so the comparison from button to
        // button holds even if the buttons sit in a container of their own.
        const QPoint at = button->mapTo(d, QPoint(0, 0));
        QVERIFY(at.x() > left);
        QVERIFY(at.y() > box->geometry().bottom());
        left = at.x();
    }
    QVERIFY(!Child<QPushButton>(d, "cmdAdd")->icon().isNull());
    d->hide();
}

void EntryDialogsTest::categoryNameTakesTypedSymbolsAsSpaces_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // The replacement is one for one and runs of spaces stay as they are: the ampersand with the
    // blank on either side of it gives three spaces between "Roll" and "v1".
    QTest::newRow("hyphen, ampersand, full stop, underscore") << "Rock-n-Roll & v1.2_x"
                                                              << "Rock n Roll   v1 2 x";
    // These are the 32 printable ASCII characters that are neither letters, digits nor the space,
    // and each gives one space. The raw string literal keeps the quote and the backslash as plain
    // characters.
    QTest::newRow("every symbol") << R"(!"#$%&'()*+,-./:;<=>?@[\]^_`{|}~)" << QString(32, ' ');
    QTest::newRow("letters, digits, spaces") << "Top 40 Hits"
                                             << "Top 40 Hits";
    QTest::newRow("accented letters")
        << QString::fromUtf8("Café Crème") << QString::fromUtf8("Café Crème");
    // Three letters less two Backspaces leave "a", and then "x" follows. A key that edits has to
    // pass through the filter unchanged.
    QTest::newRow("backspace") << "abc\b\bx"
                               << "ax";
}

void EntryDialogsTest::categoryNameTakesTypedSymbolsAsSpaces() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Program p;
    auto* name = Child<QLineEdit>(&p.app->categoryForm(), "txtName");
    Type(name, typed);
    QCOMPARE(name->text(), shown);
    // A symbol typed with Shift held is a symbol all the same.
    name->end(false);
    QTest::keyClick(name, '_', Qt::ShiftModifier);
    QCOMPARE(name->text(), shown + " ");

    // The other dialogs take the same keys as typed.
    QString plain;
    // What an unfiltered field should hold is worked out from the same keys: a Backspace takes off
    // the last character and anything else is appended, so "abc\b\bx" becomes "ax" while symbols
    // stay as typed.
    for (const QChar c : typed)
        if (c == '\b')
            plain.chop(1);
        else
            plain += c;
    // All four single-line fields of the other two dialogs are covered, since replacing symbols in
    // any of them would spoil titles and addresses such as "a.example".
    for (auto [dialog, field] :
         {std::pair{"frmLink", "txtTitle"}, std::pair{"frmLink", "txtAddress"},
          std::pair{"frmEmail", "txtName"}, std::pair{"frmEmail", "txtEmail"}}) {
        auto* edit = Child<QLineEdit>(p.dialog(dialog), field);
        Type(edit, typed);
        QCOMPARE(edit->text(), plain);
    }
}

void EntryDialogsTest::fieldsFitTheirFontAndShowTypedTextInNormalWeight_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("points"); // 0: the dialogs' own font
    QTest::addColumn<QSize>("described");
    const struct {
        const char* dialog;
        QSize described;
    } dialogs[] = {{"frmCategory", QSize(234, 82)},
                   {"frmLink", QSize(347, 184)},
                   {"frmEmail", QSize(360, 184)}};
    // Each dialog comes once with its own font and once at 16 points, six rows in all. The 8
    // serves only the name of the row; the test itself gets 0 and then leaves the font alone.
    for (const auto& [dialog, described] : dialogs)
        for (const int points : {0, 16})
            QTest::addRow("%s at %d points", dialog, points ? points : 8)
                << dialog << points << described;
}

// Every field, label and button stands whole inside its parent, high enough for its text with
// the descenders of g, j, p, q and y, at the dialogs' own font and at a large one; what is typed
// is in the normal weight, under the group's bold caption.
void EntryDialogsTest::fieldsFitTheirFontAndShowTypedTextInNormalWeight() {
    QFETCH(QString, dialog);
    QFETCH(int, points);
    QFETCH(QSize, described);
    Program p;
    EntryDialog* d = p.dialog(dialog);
    // The font is changed before the dialog is shown, so that the layout is made for the large
    // text from the start.
    if (points) {
        QFont large = d->font();
        large.setPointSize(points);
        d->setFont(large);
    }
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    // expandedTo takes the larger value in each direction, so equality means that the dialog is at
    // least as wide and as high as described. A dialog of 400 by 90 against 347 by 184 would
    // expand to 400 by 184 and fail.
    QCOMPARE(d->size().expandedTo(described), d->size());
    if (!points)
        QCOMPARE(d->size(), described);

    const QList<QWidget*> widgets = d->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // Hidden widgets take no part in the layout, so their geometry says nothing, and a
        // separate window is not placed inside its parent.
        if (!w->isVisible() || !w->parentWidget() || w->isWindow())
            continue;
        // The class and the object name are put together for the failure message, since one loop
        // checks all widgets and the line alone would not tell which one failed.
        const QByteArray name =
            w->metaObject()->className() + QByteArray(" ") + w->objectName().toLatin1();
        // geometry() is given in the parent's coordinates, as rect() is for the parent itself, so
        // the two can be compared directly at any level of nesting.
        QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), name);
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) {
            // font() is what was asked for and fontInfo() is what the system found for it. Both
            // are checked because the fields sit in a group with a bold font, which children
            // inherit unless they are given another.
            QVERIFY2(!w->font().bold() && !w->fontInfo().bold(), name);
            if (points)
                QCOMPARE(w->fontInfo().pointSize(), points);
        }
        // A memo may shrink to a few lines, and the group holding it with it.
        const bool fixedHeight = qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w) ||
                                 qobject_cast<QLabel*>(w);
        // Line edits, buttons and labels need the full height they ask for. A group box is held
        // only to its minimum, because the memo inside it can give up height.
        if (fixedHeight || qobject_cast<QGroupBox*>(w)) {
            QVERIFY2(w->height() >= (fixedHeight ? w->sizeHint() : w->minimumSizeHint()).height(),
                     name);
            QVERIFY2(w->width() >= w->minimumSizeHint().width(), name);
        }
    }
    auto* first = d->findChild<QLineEdit*>();
    // Four pixels beyond the font's height, which already includes the descenders, are asked for
    // the frame and margins of the line edit.
    QVERIFY(first->height() >= QFontMetrics(first->font()).height() + 4);
}

void EntryDialogsTest::dialogsOpenCentredOnTheScreen_data() {
    AddDialogRows();
}

void EntryDialogsTest::dialogsOpenCentredOnTheScreen() {
    QFETCH(QString, dialog);
    Program p;
    p.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.main()));
    // The main window goes to the corner so that its centre and that of the screen differ.
    // Otherwise a dialog centred on its parent would pass as well; the last check of this test
    // confirms that the two centres really are apart.
    p.main().move(0, 0);
    EntryDialog* d = p.dialog(dialog);
    const QPoint screenCentre = d->screen()->availableGeometry().center();
    QPoint centre;
    // The frame is measured from inside the open dialog, because it is placed when it is shown and
    // has its window frame only then.
    Exec(d, [&] { centre = d->frameGeometry().center(); });
    // The sum of the horizontal and vertical distances may be 2 pixels, which leaves room for
    // rounding when odd sizes are halved: one pixel off in each direction still passes.
    QVERIFY2((centre - screenCentre).manhattanLength() <= 2,
             qPrintable(QString("centre at %1,%2").arg(centre.x()).arg(centre.y())));
    QVERIFY((p.main().frameGeometry().center() - screenCentre).manhattanLength() > 20);
}

void EntryDialogsTest::pastedCategoryNameIsNotFiltered() {
    Program p;
    AddCategoryForm& form = p.app->categoryForm();
    auto* name = Child<QLineEdit>(&form, "txtName");
    QGuiApplication::clipboard()->setText("R&B - 1.0_x");
    // Pasted text reaches the field as one piece and not as typed characters, so the replacement
    // of symbols does not touch it. The same text typed would have lost its ampersand, hyphen,
    // full stop and underscore.
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(name->text(), QString("R&B - 1.0_x"));
    QVERIFY(form.cmdAdd()->isEnabled());

    // Nothing checks the name again: the command gets it as it stands.
    p.select("About");
    // The command empties the dialog before it shows it, so the name pasted above is gone and is
    // pasted again here. It is used as it stands, and the new category goes in directly after the
    // selected one, About.
    const Modal modal = WhileOpen(
        &form, [&] { p.action("AddCategory1")->trigger(); },
        [&] {
            QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
            QTest::mouseClick(form.cmdAdd(), Qt::LeftButton);
        });
    QVERIFY(modal.opened && !modal.leftOpen);
    QCOMPARE(TopLevel(p.tree()), QString("About|R&B - 1.0_x|Games|Music|Address Book"));
}

void EntryDialogsTest::addNeedsEveryRequiredField_data() {
    // Steps "field:keys"; after each one, whether Add is enabled.
    QTest::addColumn<QString>("dialog");
    // A step is cut at its first colon: the name of the field comes before it and the keys after
    // it, blanks included. Character i of the enabled column is the state after step i, with 1 for
    // on.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("enabled");
    // Three blanks leave Add off, the letter after them turns it on, and deleting that letter
    // turns it off again. A required field counts by what it holds besides blanks.
    QTest::newRow("category: blanks, a letter, deleted")
        << "frmCategory" << QStringList{"txtName:   ", "txtName:a", "txtName:\b"} << "010";
    QTest::newRow("category: one letter, deleted")
        << "frmCategory" << QStringList{"txtName:x", "txtName:\b"} << "10";
    // The title alone and then a blank address give 0 and 0, the "u" gives 1, and the memo leaves
    // it at 1. Deleting the title gives 0, a blank in its place still 0, and the "X" after that
    // blank 1, which makes 0011001.
    QTest::newRow("link: title, blank address, address, memo, no title")
        << "frmLink"
        << QStringList{"txtTitle:T",  "txtAddress:  ", "txtAddress:u", "memDesc:desc\n",
                       "txtTitle:\b", "txtTitle: ",    "txtTitle:X"}
        << "0011001";
    QTest::newRow("link: memo alone, address first")
        << "frmLink" << QStringList{"memDesc:text", "txtAddress:a.example", "txtTitle:t"} << "001";
    // The states are 0 with the person alone, 0 with a blank address, 1 once "a@b" follows, 0
    // after three Backspaces have removed "Ann", and 1 again with "B".
    QTest::newRow("email: person, blank address, address, person deleted")
        << "frmEmail"
        << QStringList{"txtName:Ann", "txtEmail: ", "txtEmail:a@b", "txtName:\b\b\b", "txtName:B"}
        << "00101";
    QTest::newRow("email: memo does not count")
        << "frmEmail" << QStringList{"memDesc:words", "txtEmail:a@b", "txtName:Bo"} << "001";
}

void EntryDialogsTest::addNeedsEveryRequiredField() {
    QFETCH(QString, dialog);
    QFETCH(QStringList, steps);
    QFETCH(QString, enabled);
    Program p;
    EntryDialog* d = p.dialog(dialog);
    d->Clear();
    QVERIFY(!d->cmdAdd()->isEnabled());
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QString field = steps[i].section(':', 0, 0);
        // Child is used with its default type here because a step may name a line edit or a memo,
        // and Type works on either. The state is checked after each step, so Add has to follow the
        // text at once and not when the focus leaves the field.
        Type(Child(d, field), steps[i].section(':', 1));
        QVERIFY2(d->cmdAdd()->isEnabled() == (enabled[i] == '1'), qPrintable(steps[i]));
    }

    // Emptied by the caller, the dialog is ready for its next showing with Add off.
    d->Clear();
    QVERIFY(!d->cmdAdd()->isEnabled());
    for (QLineEdit* edit : d->findChildren<QLineEdit*>())
        QVERIFY(edit->text().isEmpty());
    for (QPlainTextEdit* memo : d->findChildren<QPlainTextEdit*>())
        QVERIFY(memo->toPlainText().isEmpty());
}

void EntryDialogsTest::fieldsTakeAtMost240Characters_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("field");
    QTest::newRow("category name") << "frmCategory"
                                   << "txtName";
    QTest::newRow("title") << "frmLink"
                           << "txtTitle";
    QTest::newRow("address") << "frmLink"
                             << "txtAddress";
    QTest::newRow("link description") << "frmLink"
                                      << "memDesc";
    QTest::newRow("person") << "frmEmail"
                            << "txtName";
    QTest::newRow("e-mail address") << "frmEmail"
                                    << "txtEmail";
    QTest::newRow("person description") << "frmEmail"
                                        << "memDesc";
}

void EntryDialogsTest::fieldsTakeAtMost240Characters() {
    QFETCH(QString, dialog);
    QFETCH(QString, field);
    Program p;
    QWidget* w = Child(p.dialog(dialog), field);
    // Line edits and memos share no function for reading their text, so this picks the right one
    // and the checks below can be the same for both kinds.
    const auto text = [w] {
        if (auto* line = qobject_cast<QLineEdit*>(w))
            return line->text();
        return qobject_cast<QPlainTextEdit*>(w)->toPlainText();
    };
    // After 239 characters there is room for one more, so of "yz" the "y" goes in and the "z" is
    // refused.
    QTest::keyClicks(w, QString(239, 'x'));
    QCOMPARE(text().size(), 239);
    QTest::keyClicks(w, "yz");
    QCOMPARE(text(), QString(239, 'x') + "y");
    // A full field still has to accept a Backspace, and the place that this frees can be used
    // again: "w" takes the place of "y".
    QTest::keyClick(w, Qt::Key_Backspace);
    QTest::keyClicks(w, "w");
    QCOMPARE(text(), QString(239, 'x') + "w");

    // The limit counts characters as the user sees them: a letter with its combining mark is
    // one, and so is an emoji of two UTF-16 units.
    if (auto* line = qobject_cast<QLineEdit*>(w))
        line->clear();
    else
        qobject_cast<QPlainTextEdit*>(w)->clear();
    QString accented;
    // Each round adds a letter and a combining accent, so the text has 478 UTF-16 units but 239
    // characters as counted here. The accent comes as a key press of its own and has to be joined
    // to the letter before it.
    for (int i = 0; i < 239; ++i)
        accented += QString::fromUtf8("e\u0301");
    Type(w, accented);
    const QString emoji = QString::fromUtf8("\U0001F600");
    // The emoji is sent as one key press, because Type would split it into its two halves. It
    // becomes the 240th character, and the "x" after it is refused.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, emoji);
    QApplication::sendEvent(w, &press);
    QCOMPARE(text(), accented + emoji);
    QTest::keyClicks(w, "x");
    QCOMPARE(text(), accented + emoji);
}

void EntryDialogsTest::memoCountsALineBreakAsTwo_data() {
    // What is typed, where the cursor then goes (-1: it stays), what is typed there, what stays.
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("kept");
    const QString x78(78, 'x');
    // In the first row a line break would make 239 into 241, so it is refused, and "a" then fills
    // the last place. In the second, 238 plus a break is exactly 240 and both letters are refused.
    // Three lines of 78 with two breaks count 238, which leaves room for "ab". In the last row the
    // refused break leaves the cursor at 100, where "a" goes in.
    for (const char* dialog : {"frmLink", "frmEmail"}) {
        QTest::addRow("%s: 239 and a line break", dialog)
            << dialog << QString(239, 'x') << -1 << "\nab" << QString(239, 'x') + "a";
        QTest::addRow("%s: 238 and a line break", dialog)
            << dialog << QString(238, 'x') << -1 << "\nab" << QString(238, 'x') + "\n";
        QTest::addRow("%s: three lines", dialog) << dialog << x78 + "\n" + x78 + "\n" + x78 << -1
                                                 << "abc" << x78 + "\n" + x78 + "\n" + x78 + "ab";
        QTest::addRow("%s: a line break in the middle", dialog)
            << dialog << QString(239, 'x') << 100 << "\na"
            << QString(100, 'x') + "a" + QString(139, 'x');
    }
}

void EntryDialogsTest::memoCountsALineBreakAsTwo() {
    QFETCH(QString, dialog);
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, then);
    QFETCH(QString, kept);
    Program p;
    auto* memo = Child<QPlainTextEdit>(p.dialog(dialog), "memDesc");
    Type(memo, before);
    // textCursor() returns a copy, so moving it has no effect on the memo until it is handed back
    // with setTextCursor.
    if (cursor >= 0) {
        QTextCursor at = memo->textCursor();
        at.setPosition(cursor);
        memo->setTextCursor(at);
    }
    Type(memo, then);
    QCOMPARE(memo->toPlainText(), kept);
}

void EntryDialogsTest::focusStartsInTheFirstFieldAndTabFollowsTheOrder_data() {
    // The focus at showing, then after each Tab.
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("addEnabled");
    QTest::addColumn<QStringList>("order");
    // The list closes with the field it began with, which shows that Tab goes round within the
    // dialog. A disabled button takes no focus, so the rows with Add off simply lack cmdAdd.
    QTest::newRow("category, Add on")
        << "frmCategory" << true
        << QStringList{"txtName", "cmdAdd", "cmdCancel", "cmdHelp", "txtName"};
    QTest::newRow("category, Add off")
        << "frmCategory" << false << QStringList{"txtName", "cmdCancel", "cmdHelp", "txtName"};
    QTest::newRow("link, Add on") << "frmLink" << true
                                  << QStringList{"txtTitle",  "txtAddress", "memDesc", "cmdAdd",
                                                 "cmdCancel", "cmdHelp",    "txtTitle"};
    QTest::newRow("link, Add off")
        << "frmLink" << false
        << QStringList{"txtTitle", "txtAddress", "memDesc", "cmdCancel", "cmdHelp", "txtTitle"};
    // This dialog's order is not the one seen on the screen: from the person, Tab goes through the
    // buttons and only then to the memo and the address. The other two dialogs go through their
    // fields first.
    QTest::newRow("email, Add on")
        << "frmEmail" << true << QStringList{"txtName", "cmdAdd",   "cmdCancel", "cmdHelp",
                                             "memDesc", "txtEmail", "txtName"};
    QTest::newRow("email, Add off")
        << "frmEmail" << false
        << QStringList{"txtName", "cmdCancel", "cmdHelp", "memDesc", "txtEmail", "txtName"};
}

void EntryDialogsTest::focusStartsInTheFirstFieldAndTabFollowsTheOrder() {
    QFETCH(QString, dialog);
    QFETCH(bool, addEnabled);
    QFETCH(QStringList, order);
    Program p;
    EntryDialog* d = p.dialog(dialog);
    d->Clear();
    // Text in all the line edits is enough to turn Add on, as the memo is not a required field.
    // With Add off the fields stay empty.
    if (addEnabled)
        for (QLineEdit* edit : d->findChildren<QLineEdit*>())
            edit->setText("text");
    QCOMPARE(d->cmdAdd()->isEnabled(), addEnabled);

    // Twice: a showing starts in the first field wherever the last one ended.
    for (int showing = 0; showing < 2; ++showing) {
        const int result = Exec(d, [&] {
            // The focus arrives with the activation of the window, which may come a little after
            // the dialog opens, so it is waited for and not read just once.
            QTRY_VERIFY(d->focusWidget());
            QCOMPARE(d->focusWidget()->objectName(), order.front());
            for (qsizetype i = 1; i < order.size(); ++i) {
                // The key goes to the widget that has the focus at that moment. When that is the
                // memo, Tab has to move on and not be taken as text, or the next name would not
                // match.
                QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
                QCOMPARE(d->focusWidget()->objectName(), order[i]);
            }
            // Leave the focus off the first field for the next showing.
            QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
            QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
        });
        QCOMPARE(result, int(QDialog::Rejected));
    }
}

void EntryDialogsTest::onlyAddEndsWithOkAndEnterEndsNothing_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("result");
    // Four endings for each of the three dialogs give twelve rows, and Add alone gives Accepted.
    // The one named "frame" calls close(), which is also what the window's close button leads to.
    for (const char* dialog : {"frmCategory", "frmLink", "frmEmail"}) {
        QTest::addRow("%s: Add", dialog) << dialog << "add" << int(QDialog::Accepted);
        QTest::addRow("%s: Cancel", dialog) << dialog << "cancel" << int(QDialog::Rejected);
        QTest::addRow("%s: Esc", dialog) << dialog << "esc" << int(QDialog::Rejected);
        QTest::addRow("%s: frame", dialog) << dialog << "close" << int(QDialog::Rejected);
    }
}

void EntryDialogsTest::onlyAddEndsWithOkAndEnterEndsNothing() {
    QFETCH(QString, dialog);
    QFETCH(QString, ending);
    QFETCH(int, result);
    Program p;
    EntryDialog* d = p.dialog(dialog);
    const QList<QLineEdit*> lines = d->findChildren<QLineEdit*>();
    for (QLineEdit* edit : lines)
        edit->setText("text");
    QVERIFY(d->cmdAdd()->isEnabled());

    Modal modal;
    const int got = Exec(
        d,
        [&] {
            QVERIFY(d->isModal());
            // Return and the Enter of the number pad are different keys in Qt, so both are tried
            // in each line edit. Add is on at this point, so a key that reached it would end the
            // dialog and be noticed.
            for (QLineEdit* edit : lines) {
                edit->setFocus();
                QTest::keyClick(edit, Qt::Key_Return);
                QTest::keyClick(edit, Qt::Key_Enter);
                QVERIFY2(d->isVisible(), qPrintable(edit->objectName()));
            }
            // The category dialog has no memo, and findChild then gives null. In a memo Enter has
            // its usual meaning, so the text becomes a single line break.
            if (auto* memo = d->findChild<QPlainTextEdit*>()) {
                QTest::keyClick(memo, Qt::Key_Return);
                QVERIFY(d->isVisible());
                QCOMPARE(memo->toPlainText(), QString("\n"));
            }
            if (ending == "add")
                QTest::mouseClick(d->cmdAdd(), Qt::LeftButton);
            else if (ending == "cancel")
                QTest::mouseClick(Child<QPushButton>(d, "cmdCancel"), Qt::LeftButton);
            else if (ending == "esc")
                QTest::keyClick(lines.front(), Qt::Key_Escape);
            else
                d->close();
        },
        &modal);
    QVERIFY(modal.opened);
    QVERIFY(!modal.leftOpen);
    QCOMPARE(got, result);
    // The fields keep what was entered until the next caller empties them.
    for (QLineEdit* edit : lines)
        QCOMPARE(edit->text(), QString("text"));
}

void EntryDialogsTest::enterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    // Three dialogs with three buttons and two keys make 18 rows. The key is stored as an int,
    // which is the type of its column.
    for (const char* dialog : {"frmCategory", "frmLink", "frmEmail"})
        for (const char* button : {"cmdAdd", "cmdCancel", "cmdHelp"})
            for (const auto& [keyName, key] :
                 {std::pair{"Return", Qt::Key_Return}, std::pair{"Enter", Qt::Key_Enter}})
                QTest::addRow("%s: %s, %s", dialog, button, keyName)
                    << dialog << button << int(key);
}

// Enter on a focused button presses it: Add ends with OK, Cancel with Cancel, Help shows the
// topic and leaves the dialog open.
void EntryDialogsTest::enterPressesTheFocusedButton() {
    QFETCH(QString, dialog);
    QFETCH(QString, button);
    QFETCH(int, key);
    Program p;
    EntryDialog* d = p.dialog(dialog);
    // The fields are filled so that Add is on, as a disabled button would not react to the key.
    for (QLineEdit* edit : d->findChildren<QLineEdit*>())
        edit->setText("text");
    Modal modal;
    const int result = Exec(
        d,
        [&] {
            auto* pressed = Child<QPushButton>(d, button);
            pressed->setFocus();
            QTest::keyClick(pressed, Qt::Key(key));
        },
        &modal);
    QVERIFY(modal.opened);
    // After Help the dialog is still open, so WhileOpen rejects it. That is why the result
    // expected below is Rejected for cmdHelp as well as for cmdCancel, and why leftOpen is needed
    // to tell the two apart.
    QCOMPARE(modal.leftOpen, button == "cmdHelp");
    QCOMPARE(result, int(button == "cmdAdd" ? QDialog::Accepted : QDialog::Rejected));
    // The help window is absent until a topic is asked for, so its presence shows that Help was
    // pressed, and its absence that the other two buttons do not open it.
    QCOMPARE(p.app->help().Window() != nullptr, button == "cmdHelp");
}

void EntryDialogsTest::pasteIntoAMemoTakesWhatFits_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    const QString a235(235, 'a');
    const QString a237(237, 'a');
    // With 235 characters there, five of the nine pasted letters fit. With 237, "x" makes 238 and
    // the break counts two, which is 240, so "yz" is dropped; the pasted pair of CR and LF is one
    // break and is kept as one. Over a selection the whole text gives way, so 240 of the 300
    // letters fit. A full memo takes nothing.
    for (const char* dialog : {"frmLink", "frmEmail"}) {
        QTest::addRow("%s: letters", dialog)
            << dialog << a235 << false << "bcdefghij" << a235 + "bcdef";
        QTest::addRow("%s: a line break counts two", dialog)
            << dialog << a237 << false << "x\r\nyz" << a237 + "x\n";
        QTest::addRow("%s: all that fits", dialog)
            << dialog << a235 << false << "bcd" << a235 + "bcd";
        QTest::addRow("%s: over a selection", dialog)
            << dialog << a235 << true << QString(300, 'z') << QString(240, 'z');
        QTest::addRow("%s: full", dialog)
            << dialog << QString(240, 'a') << false << "b" << QString(240, 'a');
    }
}

void EntryDialogsTest::pasteIntoAMemoTakesWhatFits() {
    QFETCH(QString, dialog);
    QFETCH(QString, before);
    QFETCH(bool, selectAll);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    Program p;
    auto* memo = Child<QPlainTextEdit>(p.dialog(dialog), "memDesc");
    memo->setPlainText(before);
    // setPlainText leaves the cursor at the start, so it has to be moved to the end for the pasted
    // text to follow the text already there.
    memo->moveCursor(selectAll ? QTextCursor::Start : QTextCursor::End);
    if (selectAll)
        memo->selectAll();
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(memo->toPlainText(), after);
}

void EntryDialogsTest::helpLeavesTheDialogOpen_data() {
    AddDialogRows();
}

void EntryDialogsTest::helpLeavesTheDialogOpen() {
    QFETCH(QString, dialog);
    Program p;
    EntryDialog* d = p.dialog(dialog);
    QVERIFY(!p.app->help().Window());
    const int result = Exec(d, [&] {
        // F1 opens the dialog's topic as its Help button does.
        QTest::keyClick(d->findChildren<QLineEdit*>().front(), Qt::Key_F1);
        QVERIFY(p.app->help().Window());
        // The window that F1 opened is closed here, so that the one found after the click below
        // must come from the Help button.
        p.app->help().Quit();
        for (QLineEdit* edit : d->findChildren<QLineEdit*>())
            QTest::keyClicks(edit, "Kept");
        QTest::mouseClick(Child<QPushButton>(d, "cmdHelp"), Qt::LeftButton);
        QVERIFY(p.app->help().Window());
        QVERIFY(d->isVisible());
        // The help window must not have become modal itself, and the dialog has to go on as the
        // active modal window, with its fields and its Add button unchanged.
        QCOMPARE(QApplication::activeModalWidget(), d);
        for (QLineEdit* edit : d->findChildren<QLineEdit*>())
            QCOMPARE(edit->text(), QString("Kept"));
        QVERIFY(d->cmdAdd()->isEnabled());
        QTest::mouseClick(Child<QPushButton>(d, "cmdCancel"), Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(p.prompts.log.empty());
}

// ---- the commands in the main window ----

void EntryDialogsTest::addCommandsBuildTheTreeFromTypedEntries() {
    // This starts on a small tree with no links, so that all links and persons in the results
    // below come from the dialogs.
    Program p({{0, "About", NodeKind::Category},
               {0, "Games", NodeKind::Category},
               {0, "Address Book", NodeKind::AddressBook}});
    p.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.main()));
    QCOMPARE(p.tree().Selected(), p.tree().NodeAt(0));
    // The four digits stand for Add Category, Add Link, Add Email Address and Delete Item, in this
    // order, with 1 for a command that is on. With About selected one can add a category and
    // nothing else.
    QCOMPARE(p.commands(), QString("1000"));
    LinkTreeModel* model = p.view()->linkModel();

    // Each Add opens its dialog emptied, with Add off, even after an earlier use left text in it.
    const auto add = [&](const char* item, EntryDialog* d, const QStringList& entries) {
        // Text is put into the fields beforehand so that the checks inside the dialog prove that
        // the command empties them.
        for (QLineEdit* edit : d->findChildren<QLineEdit*>())
            edit->setText("left over");
        // Marking the document clean makes modified() below speak for this one addition and not
        // for an earlier one. The selected node and the command states are noted too, because an
        // addition must change neither.
        p.ws().document.MarkClean();
        LinkNode* selected = p.tree().Selected();
        const QString states = p.commands();
        const Modal modal = WhileOpen(
            d, [&] { p.action(item)->trigger(); },
            [&] {
                for (QLineEdit* edit : d->findChildren<QLineEdit*>())
                    QVERIFY(edit->text().isEmpty());
                QVERIFY(!d->cmdAdd()->isEnabled());
                for (const QString& entry : entries)
                    Type(Child(d, entry.section(':', 0, 0)), entry.section(':', 1));
                QTest::mouseClick(d->cmdAdd(), Qt::LeftButton);
            });
        QVERIFY2(modal.opened, item);
        QVERIFY2(!modal.leftOpen, item);
        QVERIFY(p.modified());
        QCOMPARE(p.tree().Selected(), selected);
        QCOMPARE(p.view()->currentIndex(), model->IndexOf(selected));
        QCOMPARE(p.commands(), states);
    };
    // Tells whether every node with children in the subtree is expanded in the view, the root
    // included. NextInSubtree goes from node to node and gives null after the last one, which ends
    // the loop.
    const auto open = [&](const std::string& text) {
        const LinkNode* root = p.node(text);
        for (const LinkNode* n = root; n; n = LinkTree::NextInSubtree(n, root))
            if (n->ChildCount() > 0 && !p.view()->isExpanded(model->IndexOf(n)))
                return false;
        return true;
    };

    // Typing turns the hyphen and the full stop into spaces, and the command drops the blanks at
    // both ends, which leaves "Board Games". The category goes directly after the selected About,
    // so its index over the whole tree is 1.
    add("AddCategory2", &p.app->categoryForm(), {"txtName:  Board-Games. "});
    QCOMPARE(TopLevel(p.tree()), QString("About|Board Games|Games|Address Book"));
    QCOMPARE(p.tree().AbsoluteIndex(p.node("Board Games")), 1);

    p.select("Games");
    QCOMPARE(p.commands(), QString("1101"));
    add("AddCategory1", &p.app->categoryForm(), {"txtName:Music"});
    QCOMPARE(TopLevel(p.tree()), QString("About|Board Games|Games|Music|Address Book"));

    // The title and the address lose the blanks around them. The description was typed over
    // several lines but is stored as one, "first  second", with two spaces between the words.
    // Games is expanded so that the new link can be seen.
    add("AddLink1", &p.app->linkForm(),
        {"txtTitle: Chess ", "txtAddress:chess.example ", "memDesc:  first  \n\n second"});
    QCOMPARE(Render(p.node("Games")), QString("Games(Chess(chess.example first  second))"));
    QVERIFY(open("Games"));

    // Under a link title one can add links but no category. Both links below go to the end of
    // Chess's children in the order they were added, as the selection stays on Chess.
    p.select("Chess");
    QCOMPARE(p.commands(), QString("0101"));
    add("AddLink2", &p.app->linkForm(), {"txtTitle:Openings", "txtAddress:openings.example"});
    // A description made of blanks and line breaks alone counts as empty and becomes "No Desc",
    // just as one that was left out does in the line before.
    add("AddLink1", &p.app->linkForm(),
        {"txtTitle:Endgames", "txtAddress:endgames.example", "memDesc:\n  \n"});
    QCOMPARE(Render(p.node("Games")),
             QString("Games(Chess(chess.example first  second Openings(openings.example No Desc) "
                     "Endgames(endgames.example No Desc)))"));
    QVERIFY(open("Games"));

    // A link that itself stands under another link takes no further links, so it can only be
    // deleted. Its address offers no command at all.
    p.select("Endgames");
    QCOMPARE(p.commands(), QString("0001"));
    p.select("endgames.example");
    QCOMPARE(p.commands(), QString("0000"));

    p.select("Address Book");
    QCOMPARE(p.commands(), QString("0010"));
    // The single line break in the description becomes one space. Both numbered items of the
    // command open the same dialog, and the selection stays on the Address Book between them.
    add("AddEmailAddress2", &p.app->emailForm(),
        {"txtName:Ann Lee", "txtEmail:ann@example.org", "memDesc:Friend\nfrom school"});
    add("AddEmailAddress1", &p.app->emailForm(), {"txtName:Bo", "txtEmail:bo@example.org"});
    QCOMPARE(Render(p.node("Address Book")),
             QString("Address Book(Ann Lee(ann@example.org Friend from school) "
                     "Bo(bo@example.org No Desc))"));
    QVERIFY(open("Address Book"));
    p.select("Bo");
    QCOMPARE(p.commands(), QString("0001"));
    p.select("bo@example.org");
    QCOMPARE(p.commands(), QString("0000"));
}

void EntryDialogsTest::aCharacterOutsideWindows1252MakesTheFileUtf8AtItsNextSave() {
    Program p;
    p.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.main()));
    // The path ends with the full stop, so the endings Ini and Dat can be appended to reach the
    // two files that make up one links file.
    const std::string data = DataFolder(p.dir.path()) + "/Mine.";
    p.select("Games");
    const Modal modal = WhileOpen(
        &p.app->linkForm(), [&] { p.action("AddLink1")->trigger(); },
        [&] {
            Type(Child(&p.app->linkForm(), "txtTitle"), QString::fromUtf8("Шахматы"));
            Type(Child(&p.app->linkForm(), "txtAddress"), "chess.example");
            QTest::mouseClick(p.app->linkForm().cmdAdd(), Qt::LeftButton);
        });
    QVERIFY(modal.opened && !modal.leftOpen);
    // The UTF-8 bytes of the typed title, two for each of its seven letters. The tree and the
    // saved file are both compared with these bytes.
    const std::string title = "\xD0\xA8\xD0\xB0\xD1\x85\xD0\xBC\xD0\xB0\xD1\x82\xD1\x8B";
    QVERIFY(p.node(title));
    // Still Windows-1252 on disk until the save.
    QVERIFY(test::ReadBytes(data + "Ini").find("[Text]") == std::string::npos);

    p.action("Save1")->trigger();
    QVERIFY(p.prompts.log.empty());
    QVERIFY(test::ReadBytes(data + "Ini").find("[Text]\r\nCharset=UTF-8\r\n") != std::string::npos);
    // In the file a node is indented with one tab for each level: the title stands at level 1
    // under Games and its address at level 2.
    QVERIFY(test::ReadBytes(data + "Dat").find("\r\n\t" + title + "\r\n\t\tchess.example\r\n") !=
            std::string::npos);
}

void EntryDialogsTest::cancelledAddsChangeNothing() {
    Program p;
    // One string takes in the names at the top level and the two subtrees with nodes in them, so a
    // change anywhere in the tree shows in a single comparison.
    const QString before =
        TopLevel(p.tree()) + Render(p.node("Games")) + Render(p.node("Address Book"));
    // Each case selects a node for which its command is on. Otherwise the dialog would not open
    // and there would be nothing to cancel.
    const struct {
        const char* select;
        const char* item;
        EntryDialog* dialog;
    } cases[] = {
        {"Music", "AddCategory1", &p.app->categoryForm()},
        {"Chess", "AddLink2", &p.app->linkForm()},
        {"Address Book", "AddEmailAddress1", &p.app->emailForm()},
    };
    for (const auto& c : cases) {
        p.select(c.select);
        const QString states = p.commands();
        for (const char* ending : {"esc", "cancel", "close"}) {
            const Modal modal = WhileOpen(
                c.dialog, [&] { p.action(c.item)->trigger(); },
                [&] {
                    // Every line edit gets a text, so Add would be on. The entries are then
                    // complete, and it is the way of ending that keeps them out of the tree.
                    for (QLineEdit* edit : c.dialog->findChildren<QLineEdit*>())
                        QTest::keyClicks(edit, "Entry");
                    // The ending is a plain character pointer, so it is compared through
                    // std::string. A bare == would compare addresses and not the words.
                    if (ending == std::string("esc"))
                        QTest::keyClick(c.dialog->findChild<QLineEdit*>(), Qt::Key_Escape);
                    else if (ending == std::string("cancel"))
                        QTest::mouseClick(Child<QPushButton>(c.dialog, "cmdCancel"),
                                          Qt::LeftButton);
                    else
                        c.dialog->close();
                });
            QVERIFY2(modal.opened && !modal.leftOpen, c.item);
            QCOMPARE(TopLevel(p.tree()) + Render(p.node("Games")) + Render(p.node("Address Book")),
                     before);
            QVERIFY(!p.modified());
            QCOMPARE(p.tree().Selected(), p.node(c.select));
            QCOMPARE(p.commands(), states);
        }
    }
}

void EntryDialogsTest::keepRowsLeaveTheCommandsAsTheyWere() {
    // Nodes a hand-edited file can hold: a link title at the top level, a kind with no name.
    std::vector<Row> rows = Sample;
    // Index 9 is the place of the Address Book, so "Odd kind" at depth 1 becomes a child of Music,
    // and "Loose title" stands at the top level between Music and the Address Book.
    rows.insert(rows.begin() + 9, {{1, "Odd kind", static_cast<NodeKind>(4)},
                                   {0, "Loose title", NodeKind::LinkTitle}});
    Program p(rows);
    // The order of the steps is part of the test. "Odd kind" shows 1101 after Music but 0001 after
    // Openings, and "Loose title" 0101 after Chess but 0010 after the Address Book: such a node
    // leaves the states of the one selected before it.
    const struct {
        const char* node;
        const char* commands;
    } steps[] = {
        {"Music", "1101"},        {"Odd kind", "1101"},    {"Chess", "0101"},
        {"Loose title", "0101"},  {"Openings", "0001"},    {"Odd kind", "0001"},
        {"Address Book", "0010"}, {"Loose title", "0010"},
    };
    for (const auto& step : steps) {
        p.select(step.node);
        QCOMPARE(p.tree().Selected(), p.node(step.node));
        QVERIFY2(p.commands() == step.commands, step.node);
    }
}

void EntryDialogsTest::deleteAsksAndOnYesSelectsAbout() {
    Program p;
    const QString sure = "confirm: Are you Sure you Want to Delete the ";
    const QString before = Render(p.node("Games"));

    p.select("Chess");
    QCOMPARE(p.commands(), QString("0101"));
    // The answer has to be in place before the command runs, because the question is asked and
    // answered within trigger(). The log then holds the question, in which the name of the node is
    // in capitals.
    p.prompts.answers = {Prompts::Answer::No};
    p.action("DeleteItem2")->trigger();
    QCOMPARE(p.prompts.log,
             std::vector<std::string>{(sure + "Link CHESS And All of its Links").toStdString()});
    QCOMPARE(Render(p.node("Games")), before);
    QCOMPARE(p.tree().Selected(), p.node("Chess"));
    QCOMPARE(p.commands(), QString("0101"));
    QVERIFY(!p.modified());

    // Chess goes with all that is under it: its address and description, then Openings with its
    // own address and description, six nodes in all.
    const int count = p.tree().NodeCount();
    p.prompts.log.clear();
    p.prompts.answers = {Prompts::Answer::Yes};
    p.action("DeleteItem1")->trigger();
    QCOMPARE(p.prompts.log.size(), std::size_t(1));
    QCOMPARE(Render(p.node("Games")), QString("Games"));
    QCOMPARE(p.tree().NodeCount(), count - 6);
    QCOMPARE(p.tree().Selected(), p.tree().NodeAt(0));
    QCOMPARE(p.view()->currentIndex(), p.view()->linkModel()->IndexOf(p.tree().NodeAt(0)));
    QCOMPARE(p.commands(), QString("1000"));
    QVERIFY(p.modified());

    // With About selected Delete Item is off: its items do nothing.
    p.prompts.log.clear();
    p.action("DeleteItem1")->trigger();
    p.action("DeleteItem2")->trigger();
    QVERIFY(p.prompts.log.empty());

    // The deletion of Chess left the document modified. Without this call the last check could not
    // tell whether deleting the person modified it too.
    p.ws().document.MarkClean();
    p.select("Ann Lee");
    QCOMPARE(p.commands(), QString("0001"));
    p.prompts.answers = {Prompts::Answer::Yes};
    p.action("DeleteItem2")->trigger();
    // For a person the question speaks of the e-mail address and does not mention links, though
    // the address and the description under the name are deleted with it.
    QCOMPARE(p.prompts.log,
             std::vector<std::string>{(sure + "Email Address for ANN LEE").toStdString()});
    QCOMPARE(Render(p.node("Address Book")), QString("Address Book"));
    QCOMPARE(p.tree().Selected(), p.tree().NodeAt(0));
    QCOMPARE(p.commands(), QString("1000"));
    QVERIFY(p.modified());
}

void EntryDialogsTest::renameInTheView_data() {
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter");      // otherwise Esc
    QTest::addColumn<QByteArray>("text"); // as the tree holds it, in UTF-8
    QTest::addColumn<bool>("modified");
    // Turns the plain strings into the exact types of the columns, since Qt Test matches the type
    // of each value with that of its column.
    const auto row = [](const char* name, const char* node, const QString& typed, bool enter,
                        const QByteArray& text, bool modified) {
        QTest::newRow(name) << QString(node) << typed << enter << text << modified;
    };
    row("title", "Chess", "  Chess Club ", true, "Chess Club", true);
    // A text that equals the old one, as typed or once the blanks around it are dropped, is no
    // change and leaves the document unmodified.
    row("title, same text", "Chess", "Chess", true, "Chess", false);
    row("title, same text with blanks", "Chess", "  Chess ", true, "Chess", false);
    // A title cannot be emptied: blanks leave the old text in place. A description differs, as the
    // rows further down show: it becomes "No Desc", and that counts as a change.
    row("title to blanks", "Chess", "   ", true, "Chess", false);
    row("title, cancelled", "Chess", "Draughts", false, "Chess", false);
    // The string is in two pieces because a hexadecimal escape takes in all the hexadecimal digits
    // after it, and the "c" of "checs" would be read as one.
    row("accented", "Chess", QString::fromUtf8("\u00C9checs"), true,
        "\xC3\x89"
        "checs",
        true);
    row("outside Windows-1252", "Chess",
        QString::fromUtf8("\u0428\u0430\u0445\u043C\u0430\u0442\u044B"), true,
        "\xD0\xA8\xD0\xB0\xD1\x85\xD0\xBC\xD0\xB0\xD1\x82\xD1\x8B", true);
    row("link description to blanks", "Board games", "  ", true, "No Desc", true);
    row("person description to blanks", "Friend", " ", true, "No Desc", true);
    row("address", "chess.example", "www.chess.example", true, "www.chess.example", true);
    row("category", "Games", "Sport", true, "Sport", true);
    row("person", "Ann Lee", "Ann", true, "Ann", true);
}

void EntryDialogsTest::renameInTheView() {
    QFETCH(QString, node);
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QFETCH(QByteArray, text);
    QFETCH(bool, modified);
    Program p;
    p.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.main()));
    // The node is kept as a pointer because its text is about to change, so it could not be found
    // by its old name afterwards.
    LinkNode* n = p.node(node.toStdString());
    p.select(std::string(n->Text()));
    const QString states = p.commands();

    QTest::keyClick(p.view(), Qt::Key_F2);
    // An item view makes its editor a child of the viewport, so that is where the editor is looked
    // for after F2.
    auto* editor = p.view()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->text(), node);
    // Selecting everything first makes the typed text replace the old one and not add to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    Type(editor, typed);
    QTest::keyClick(editor, enter ? Qt::Key_Return : Qt::Key_Escape);
    QCoreApplication::processEvents(); // the view commits an edit after the key has been handled

    QCOMPARE(n->Text(), text.toStdString());
    // The text is read through the model as well as from the node, to show that the view will draw
    // what the tree now holds.
    QCOMPARE(p.view()->linkModel()->data(p.view()->linkModel()->IndexOf(n)).toString(),
             QString::fromUtf8(text));
    QCOMPARE(p.modified(), modified);
    QCOMPARE(p.tree().Selected(), n);
    QCOMPARE(p.commands(), states);

    // About and the Address Book keep their texts: no editor opens for them.
    for (const char* fixed : {"About", "Address Book"}) {
        p.select(fixed);
        QTest::keyClick(p.view(), Qt::Key_F2);
        QTest::qWait(0);
        // The editor of the rename above may still exist, waiting to be deleted, so the question
        // is whether an editor is visible and not whether there is one.
        const auto editors = p.view()->viewport()->findChildren<QLineEdit*>();
        QVERIFY2(std::none_of(editors.begin(), editors.end(),
                              [](QLineEdit* e) { return e->isVisible(); }),
                 fixed);
        QVERIFY(p.node(fixed));
    }
}

// An edit in place shows the whole text, however long: confirmed as it is, nothing changes;
// a character typed at its end keeps all the rest.
void EntryDialogsTest::renameKeepsALongTextWhole() {
    const std::string text = std::string(100000, 'd') + " end";
    std::vector<Row> rows = Sample;
    // The row holds just a pointer into the string, so text has to outlive the building of the
    // Program from these rows.
    rows[4].text = text.c_str(); // Chess's description
    Program p(rows);
    p.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.main()));
    LinkNode* description = p.node(text);
    QVERIFY(description);
    p.select(text);

    QTest::keyClick(p.view(), Qt::Key_F2);
    auto* editor = p.view()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->text().toStdString(), text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(description->Text(), text);
    QVERIFY(!p.modified());

    // findChild could give back the first editor if it still existed, so its pending deletion is
    // carried out before the second one opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor
    QTest::keyClick(p.view(), Qt::Key_F2);
    editor = p.view()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    // End also drops any selection. With the whole text selected, the typed letter would replace
    // all of it.
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_X);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(description->Text(), text + "x");
    QVERIFY(p.modified());
}

void EntryDialogsTest::withNothingSelectedTheCommandsAreOffAndDoNothing() {
    Program p;
    p.select("Games");
    QCOMPARE(p.commands(), QString("1101"));

    // New leaves the new file's tree without a selected node.
    p.prompts.texts = {"Fresh"};
    // The command asks for the name of the new file and takes the text set above as the answer.
    p.action("New1")->trigger();
    QCOMPARE(TopLevel(p.tree()), QString("About|Address Book"));
    QVERIFY(!p.tree().Selected());
    QCOMPARE(p.commands(), QString("0000"));

    p.select("About");
    QCOMPARE(p.commands(), QString("1000"));
    // The selection is cleared in the tree itself and not through the view, and the command states
    // have to follow it all the same.
    p.tree().SetSelected(nullptr);
    QCOMPARE(p.commands(), QString("0000"));

    // Even items that were left on do nothing while nothing is selected.
    p.prompts.log.clear();
    p.ws().document.MarkClean();
    for (const char* item :
         {"AddCategory1", "AddCategory2", "AddLink1", "AddLink2", "AddEmailAddress1",
          "AddEmailAddress2", "DeleteItem1", "DeleteItem2"}) {
        QAction* action = p.action(item);
        // trigger() does nothing on a disabled action, so the pass with false shows little more
        // than that. The pass with true gets through to the command, which then has to notice for
        // itself that nothing is selected.
        for (const bool enabled : {false, true}) {
            action->setEnabled(enabled);
            QWidget* opened = nullptr;
            QTimer guard;
            guard.setSingleShot(true);
            // If a dialog came up against expectation, trigger() would block in its event loop.
            // The timer closes it there and leaves opened set, which fails the check. With no
            // event loop running, the guard is destroyed at the end of the pass without firing.
            QObject::connect(&guard, &QTimer::timeout, [&] {
                if ((opened = QApplication::activeModalWidget()))
                    opened->close();
            });
            guard.start(0);
            action->trigger();
            QVERIFY2(!opened, item);
        }
    }
    QCOMPARE(TopLevel(p.tree()), QString("About|Address Book"));
    QCOMPARE(p.tree().NodeCount(), 2);
    QVERIFY(!p.tree().Selected());
    QVERIFY(p.prompts.log.empty());
    QVERIFY(!p.modified());
}

// Under the address field: no scheme, with a one-click fix; no @ in an e-mail address. Add stays
// as the required fields make it, and what is typed is added as typed.
void EntryDialogsTest::addressHintsSayWhatLinksNowhereAndRefuseNothing() {
    Program p;
    p.select("Games");
    AddLinkForm& link = p.app->linkForm();
    AddressHintLabel* hint = link.lblAddressHint();
    Modal modal = WhileOpen(
        &link, [&] { p.action("AddLink1")->trigger(); },
        [&] {
            QVERIFY(hint->isHidden());
            Type(link.txtTitle(), "Page");
            Type(link.txtAddress(), "example.org/page");
            QVERIFY(hint->isVisible());
            QCOMPARE(hint->Hint(), AddressHint::NoScheme);
            QVERIFY(hint->text().contains("Add https:// in front?"));
            // An address with a hint is still an address: Add depends on the required fields being
            // filled and not on their form.
            QVERIFY(link.cmdAdd()->isEnabled());
            // The hint's line fits in the window, below the field and above the description.
            QTest::qWait(0);
            QVERIFY(hint->geometry().top() >= link.txtAddress()->geometry().bottom());
            QVERIFY(hint->geometry().bottom() <= link.memDesc()->geometry().top());
            // The hint's text may wrap, so its height is compared with what the text needs at the
            // present width. The memo gives up the room for it but has to stay higher than a
            // single-line field.
            QVERIFY(hint->height() >= hint->heightForWidth(hint->width()));
            QVERIFY(link.memDesc()->height() > link.txtAddress()->height());
            // The signal is emitted directly, as a click on the link in the text would do, so the
            // test need not know where on the label that link is drawn.
            emit hint->linkActivated("add-scheme");
            QCOMPARE(link.txtAddress()->text(), QString("https://example.org/page"));
            QVERIFY(hint->isHidden());
            QTest::qWait(0);
            // Once the hint is hidden the window has its described size again, and the focus is in
            // the address field so that typing can go on.
            QCOMPARE(link.size(), QSize(347, 184));
            QCOMPARE(QApplication::focusWidget(), link.txtAddress());
            QTest::mouseClick(link.cmdAdd(), Qt::LeftButton);
        });
    QVERIFY(modal.opened && !modal.leftOpen);
    QCOMPARE(Render(p.node("Page")), QString("Page(https://example.org/page No Desc)"));

    // Shown again emptied, the dialog has no hint left from before; an address without a scheme
    // goes in as typed.
    modal = WhileOpen(
        &link, [&] { p.action("AddLink1")->trigger(); },
        [&] {
            QVERIFY(hint->isHidden());
            Type(link.txtTitle(), "Plain");
            Type(link.txtAddress(), "plain.example");
            QVERIFY(hint->isVisible());
            QTest::mouseClick(link.cmdAdd(), Qt::LeftButton);
        });
    QVERIFY(modal.opened && !modal.leftOpen);
    QCOMPARE(Render(p.node("Plain")), QString("Plain(plain.example No Desc)"));

    p.select("Address Book");
    AddEmailForm& email = p.app->emailForm();
    modal = WhileOpen(
        &email, [&] { p.action("AddEmailAddress1")->trigger(); },
        [&] {
            Type(email.txtName(), "Bob");
            Type(email.txtEmail(), "bob at library");
            QCOMPARE(email.lblEmailHint()->Hint(), AddressHint::NoAt);
            QVERIFY(email.lblEmailHint()->isVisible());
            // No link in the text means that no fix is offered. A scheme can be put in front of an
            // address, but where an @ belongs cannot be worked out.
            QVERIFY(!email.lblEmailHint()->text().contains("href"));
            // Eleven Backspaces take off " at library" and leave "bob", so the field holds
            // "bob@library" and the hint goes. Eight more then remove "@library", and the first
            // text is typed again, to be added while its hint shows.
            Type(email.txtEmail(), "\b\b\b\b\b\b\b\b\b\b\b@library");
            QVERIFY(email.lblEmailHint()->isHidden());
            Type(email.txtEmail(), "\b\b\b\b\b\b\b\b at library");
            QTest::mouseClick(email.cmdAdd(), Qt::LeftButton);
        });
    QVERIFY(modal.opened && !modal.leftOpen);
    QCOMPARE(Render(p.node("Bob")), QString("Bob(bob at library No Desc)"));
    // The hint takes no place in the tab order.
    QCOMPARE(hint->focusPolicy(), Qt::NoFocus);
}

// F2 on an address: the same hints under the editor, the fix in one click, Enter renames to
// whatever the editor holds.
void EntryDialogsTest::renamingAnAddressHintsUnderTheEditor() {
    Program p;
    p.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.main()));
    // Selects the node with this text, opens its editor with F2 and gives the visible line edit,
    // or null if none opened. The caller has to end the edit and let events run before the next
    // call.
    const auto edit = [&](const char* text) {
        p.select(text);
        QTest::keyClick(p.view(), Qt::Key_F2);
        // The editor of an edit that ended may still wait for its deletion.
        for (auto* line : p.view()->viewport()->findChildren<QLineEdit*>())
            if (line->isVisible())
                return line;
        return static_cast<QLineEdit*>(nullptr);
    };
    // Hints of edits that have ended may still be children of the viewport, so only one that is
    // not hidden counts; null means that no hint shows.
    const auto hintOf = [&]() {
        for (auto* hint : p.view()->viewport()->findChildren<AddressHintLabel*>())
            if (!hint->isHidden())
                return hint;
        return static_cast<AddressHintLabel*>(nullptr);
    };

    // A title is no address: no hint.
    QLineEdit* editor = edit("Openings");
    QVERIFY(editor);
    Type(editor, "x");
    QVERIFY(!hintOf());
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();

    editor = edit("chess.example");
    QVERIFY(editor);
    // The hint is there as soon as the editor opens, before a key is typed, because the stored
    // address already lacks a scheme.
    AddressHintLabel* hint = hintOf();
    QVERIFY(hint);
    QCOMPARE(hint->Hint(), AddressHint::NoScheme);
    QVERIFY(hint->geometry().top() > editor->geometry().top());
    emit hint->linkActivated("add-scheme");
    // The fix changes the text in the editor alone. The node gets it with the Enter key below, as
    // with anything typed.
    QCOMPARE(editor->text(), QString("https://chess.example"));
    QVERIFY(!hintOf());
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The cut at the first space keeps the title and its first child, which is the address, and
    // leaves out the description and the links after it.
    QCOMPARE(Render(p.node("Chess")).section(' ', 0, 0), QString("Chess(https://chess.example"));

    editor = edit("ann@example.org");
    QVERIFY(editor);
    QVERIFY(!hintOf());
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    Type(editor, "ann at example");
    hint = hintOf();
    QVERIFY(hint);
    QCOMPARE(hint->Hint(), AddressHint::NoAt);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The rename went through although the hint was showing, so the node is now found under the
    // text without an @.
    QVERIFY(p.node("ann at example"));
    // The hint goes with its editor.
    QTRY_VERIFY(p.view()->viewport()->findChildren<AddressHintLabel*>().isEmpty());
}

// The macro supplies main() with a QApplication, which widgets need. The moc file is included
// below because a class with Q_OBJECT that is declared in a source file needs its generated code
// in that same file.
QTEST_MAIN(EntryDialogsTest)
#include "EntryDialogsTest.moc"
