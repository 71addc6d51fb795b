/*
 * Runs the program on a small sample tree and checks what happens when an entry is kept off the
 * page. Each test starts a program of its own, selects entries by their text and triggers actions,
 * then reads the result from the node, the tree model, the status bar or the page report. The
 * report is a modal dialog that blocks the code opening it, so the tests queue a zero timer first;
 * its lambda reads and closes the dialog from inside the dialog's event loop.
 */
#include "TestSupport.h"
#include "ui/Program.h"

#include "ui/dialogs/PageReport.h"
#include "ui/main/MainForm.h"
#include "ui/tree/KindPictures.h"
#include "ui/tree/LinkTreeModel.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

using namespace quillory;

namespace {

using K = NodeKind;

// The first number of a row is its level, so Puzzles is a link inside the link Chess. Counted from
// 0 in this list, Chess is row 2 and Puzzles row 5, the numbers the page report prints before
// their names. "No Desc" stands under both Chess and Ada, so the tests look up other texts.
void StartSample(test::Program& p) {
    p.ListFiles({"Mine"});
    p.AddLinksFile("Mine", {{0, "About", K::Category},
                            {0, "Games", K::Category},
                            {1, "Chess", K::LinkTitle},
                            {2, "https://chess.example/", K::LinkAddress},
                            {2, "No Desc", K::LinkDescription},
                            {2, "Puzzles", K::LinkTitle},
                            {3, "https://puzzles.example/", K::LinkAddress},
                            {3, "Daily", K::LinkDescription},
                            {0, "Address Book", K::AddressBook},
                            {1, "Ada", K::Person},
                            {2, "ada@example.org", K::EmailAddress},
                            {2, "No Desc", K::PersonDescription}});
    p.Start();
}

// Renders the icon to pixels, because QIcon has no equality operator.
QImage Picture(test::Program& p, const char* text) {
    return p.model()
        ->data(p.index(text), Qt::DecorationRole)
        .value<QIcon>()
        .pixmap(16, 16)
        .toImage();
}

// A model that gives no brush also reads as black here, since an empty variant turns into a
// default QBrush, whose colour is black.
QColor Foreground(test::Program& p, const char* text) {
    return p.model()->data(p.index(text), Qt::ForegroundRole).value<QBrush>().color();
}

} // namespace

class ShowOnPageTest : public QObject {
    Q_OBJECT
private slots:
    void bothItemsFollowTheSelectedEntry();
    void anEntryKeptOffIsGreyMarkedAndToldWhy();
    void thePageReportShowsWhatThePageHolds();
    void beforePublishingTheReportAsksWhetherToGoOn();
};

// The Options item and the popup item are one command: enabled for a category, a link or a
// person, checked while the entry goes onto the page.
void ShowOnPageTest::bothItemsFollowTheSelectedEntry() {
    test::Program p;
    StartSample(p);
    QAction* options = p.action("ShowOnPage2");
    QAction* popup = p.action("ShowOnPage1");
    QVERIFY(options && popup);
    QVERIFY(options->isCheckable() && popup->isCheckable());
    for (const auto& [text, enabled] :
         {std::pair{"About", false}, std::pair{"Games", true}, std::pair{"Chess", true},
          std::pair{"https://chess.example/", false}, std::pair{"Puzzles", true},
          std::pair{"Address Book", false}, std::pair{"Ada", true}, std::pair{"Daily", false}}) {
        p.select(text);
        QCOMPARE(options->isEnabled(), enabled);
        QCOMPARE(popup->isEnabled(), enabled);
        // The check mark does not depend on the command being enabled: About cannot be switched,
        // yet reads as on the page.
        QVERIFY(options->isChecked() && popup->isChecked());
    }
    p.select("Chess");
    popup->trigger();
    QVERIFY(p.node("Chess")->OffPage());
    QVERIFY(!options->isChecked() && !popup->isChecked());
    QVERIFY(p.modified());
    // Going to Games and back shows that the check mark follows the selected node and is not left
    // over from the trigger.
    p.select("Games");
    QVERIFY(options->isChecked());
    p.select("Chess");
    QVERIFY(!options->isChecked());
    options->trigger();
    QVERIFY(!p.node("Chess")->OffPage());
    QVERIFY(popup->isChecked());
}

void ShowOnPageTest::anEntryKeptOffIsGreyMarkedAndToldWhy() {
    test::Program p;
    StartSample(p);
    // Taken before the change, to compare with the marked picture and again after undo.
    const QImage plain = Picture(p, "Games");
    QCOMPARE(Foreground(p, "Games"), QColor(Qt::black));
    p.select("Games");
    p.action("ShowOnPage2")->trigger();
    QVERIFY(p.node("Games")->OffPage());
    QCOMPARE(p.main().statusBar()->currentMessage(),
             QString("Kept Off the Page (Show on Page is Off)"));

    // The entry and all under it in grey; the mark on the entry's picture only.
    for (const char* text : {"Games", "Chess", "https://chess.example/", "Puzzles", "Daily"})
        QCOMPARE(Foreground(p, text), QColor(0x76, 0x76, 0x76));
    // Ada stands under the Address Book, outside Games, so her row keeps its colour.
    QCOMPARE(Foreground(p, "Ada"), QColor(Qt::black));
    QVERIFY(Picture(p, "Games") != plain);
    QCOMPARE(Picture(p, "Games"),
             OffPageKindPicture(KindCode(K::Category)).pixmap(16, 16).toImage());
    QCOMPARE(Picture(p, "Chess"), KindPicture(KindCode(K::LinkTitle)).pixmap(16, 16).toImage());
    QCOMPARE(p.model()->data(p.index("Games"), Qt::ToolTipRole).toString(),
             QString("Kept Off the Page (Show on Page is Off)"));
    // Puzzles was not switched off itself; its tip names Games, two levels up, as the entry that
    // keeps it off.
    QCOMPARE(p.model()->data(p.index("Puzzles"), Qt::ToolTipRole).toString(),
             QString("Kept Off the Page with \"Games\""));
    p.select("Puzzles");
    QCOMPARE(p.main().statusBar()->currentMessage(), QString("Kept Off the Page with \"Games\""));

    // Undo names the change and takes it back; redo makes it again.
    QAction* undo = p.action("Undo1");
    QCOMPARE(undo->text(), QString("&Undo Keep Off Page"));
    undo->trigger();
    QVERIFY(!p.node("Games")->OffPage());
    QCOMPARE(Foreground(p, "Puzzles"), QColor(Qt::black));
    QCOMPARE(Picture(p, "Games"), plain);
    QVERIFY(p.action("ShowOnPage2")->isChecked());
    // Keeping Games off was the only change, so undoing it leaves the document unmodified.
    QVERIFY(!p.modified());
    p.action("Redo1")->trigger();
    QVERIFY(p.node("Games")->OffPage());
    QVERIFY(!p.action("ShowOnPage2")->isChecked());
}

void ShowOnPageTest::thePageReportShowsWhatThePageHolds() {
    test::Program p;
    StartSample(p);
    p.select("Puzzles");
    p.action("ShowOnPage1")->trigger();
    QString summary, report;
    // Starts as true so that the last check fails if the report never opens.
    bool goOnShown = true;
    QTimer::singleShot(0, [&] {
        if (auto* form = qobject_cast<PageReportForm*>(QApplication::activeModalWidget())) {
            summary = form->SummaryText();
            report = form->ReportText();
            goOnShown = form->findChild<QPushButton*>("cmdGoOn")->isVisible();
            form->findChild<QPushButton*>("cmdClose")->click();
        } else if (QWidget* other = QApplication::activeModalWidget()) {
            // Another modal window must be closed too, or the trigger below would not return; the
            // summary, still empty, then fails its comparison.
            other->close();
        }
    });
    p.action("PageReport1")->trigger();
    QCOMPARE(summary, QString("Some of what the page will hold needs a look before the world "
                              "sees it."));
    // Puzzles counts as a minor link since it lies inside Chess. Games is the one category
    // counted, though About has the same kind.
    QVERIFY2(report.startsWith("On the page: 1 category, 1 main link, 0 minor links, 1 person\n"
                               "Kept off the page: 0 categories, 0 main links, 1 minor link, "
                               "0 persons\n  5\tPuzzles\n"),
             qPrintable(report));
    // Chess alone is listed: the other "No Desc" belongs to a person, and Puzzles has a
    // description.
    QVERIFY2(report.contains("Links without a description (\"No Desc\"): 1\n  2\tChess\n"),
             qPrintable(report));
    QVERIFY(!goOnShown);
}

// Publishing shows the report first: Go On goes on, Cancel (or closing it) stops.
void ShowOnPageTest::beforePublishingTheReportAsksWhetherToGoOn() {
    test::Program p;
    StartSample(p);
    // The empty string stands for leaving the dialog without a button, done by reject().
    for (const char* button : {"cmdGoOn", "cmdClose", ""}) {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<PageReportForm*>(QApplication::activeModalWidget());
            if (!form) {
                if (QWidget* other = QApplication::activeModalWidget())
                    other->close();
                // The flag stays false here, so the check after the call reports that the report
                // did not open.
                return;
            }
            shown = form->findChild<QPushButton*>("cmdGoOn")->isVisible() &&
                    form->findChild<QPushButton*>("cmdClose")->text() == "Cancel";
            if (*button)
                form->findChild<QPushButton*>(button)->click();
            else
                form->reject();
        });
        const bool goOn = p.main().ShowPageReport(true);
        QVERIFY2(shown, button);
        QCOMPARE(goOn, std::string_view(button) == "cmdGoOn");
    }
}

QTEST_MAIN(ShowOnPageTest)
#include "ShowOnPageTest.moc"
