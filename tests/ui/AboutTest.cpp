/*
 * Checks the About box: its fixed look, the ways to close it and where it opens. The look is read
 * from a box that is never shown. The closing tests run the box modally through ExecWhile, which
 * gets control while exec blocks, and the position test shows it without a modal loop. Labels and
 * the button are found by object name, so renaming one in the form fails here.
 */
#include "ui/dialogs/About.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

using quillory::AboutForm;

namespace {

// Runs the box modally and does `act` from inside its event loop; returns the result. If `act`
// leaves the box open, the test's OK click ends it, so a failure cannot hang the run.
int ExecWhile(AboutForm& about, const std::function<void()>& act) {
    // Queued before exec starts, so it fires once the box's own event loop runs. With the box as
    // context the call is dropped if the box is destroyed first. Capturing by reference works
    // because exec keeps this frame alive meanwhile.
    QTimer::singleShot(0, &about, [&] {
        act();
        if (about.isVisible())
            QTest::mouseClick(about.findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    });
    return about.exec();
}

} // namespace

class AboutTest : public QObject {
    Q_OBJECT

private slots:
    void showsProductVersionAndCredit() {
        AboutForm about;
        QCOMPARE(about.objectName(), QString("frmAbout"));
        QCOMPARE(about.windowTitle(), QString("About Quillory v1.0"));
        QVERIFY(about.windowFlags().testFlag(Qt::FramelessWindowHint));
        // Equal minimum and maximum sizes are what keep the box from being resized.
        QCOMPARE(about.minimumSize(), QSize(306, 169));
        QCOMPARE(about.maximumSize(), QSize(306, 169));
        auto* panel = about.findChild<QFrame*>("Panel1");
        QVERIFY(panel);
        QCOMPARE(panel->size(), QSize(305, 169));

        struct Expected {
            const char* name;
            QString text;
            QString family;
            int pixelSize;
        };
        const Expected labels[] = {
            {"ProductName", "Quillory", "Times New Roman", 23},
            {"Version", "Version 1.0a", "Times New Roman", 16},
            {"Credit", "Written by the Quillory developers\nfor everyone who keeps a links page",
             "MS Sans Serif", 12},
        };
        // A label's font() gives the face that was asked for, while QFontInfo gives the one really
        // used. The request is compared exactly, and the face in use need only be an installed
        // one, so the test also passes on machines without these fonts.
        const QStringList installed = QFontDatabase::families();
        for (const Expected& e : labels) {
            auto* label = about.findChild<QLabel*>(e.name);
            // Leaves the test here when the label is missing, before the pointer is used.
            QVERIFY2(label, e.name);
            QCOMPARE(label->text(), e.text);
            QVERIFY(label->alignment().testFlag(Qt::AlignHCenter));
            QCOMPARE(label->font().family(), e.family);
            QVERIFY(label->font().bold());
            QCOMPARE(label->font().pixelSize(), e.pixelSize);
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
            // Whatever the machine has installed stands in for a missing face.
            const QFontInfo shown(label->font());
            QVERIFY2(installed.contains(shown.family()), qPrintable(shown.family()));
            QCOMPARE(shown.pixelSize(), e.pixelSize);
        }

        auto* ok = about.findChild<QPushButton*>("BitBtn1");
        QVERIFY(ok);
        QCOMPARE(ok->text(), QString("OK"));
        QVERIFY(!ok->icon().isNull());
        QVERIFY(ok->isDefault());
        QCOMPARE(ok->font().family(), QString("Comic Sans MS"));
        QVERIFY(ok->font().bold());
        QCOMPARE(ok->font().pixelSize(), 12);
        QCOMPARE(ok->palette().color(QPalette::ButtonText), QColor(0, 0, 0x80));
    }

    void okEnterAndReturnAccept_data() {
        QTest::addColumn<int>("key");
        // Key 0 marks the row that clicks the button instead of pressing a key.
        QTest::newRow("click") << 0;
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void okEnterAndReturnAccept() {
        QFETCH(int, key);
        QWidget main;
        main.show();
        AboutForm about(&main);
        // Both flags start false, so the test fails if the action never runs.
        bool modal = false;
        bool closedByAct = false;
        const int result = ExecWhile(about, [&] {
            // Has to be read while exec is running, since the box is no longer the active modal
            // widget afterwards.
            modal = QApplication::activeModalWidget() == &about;
            if (key == 0)
                QTest::mouseClick(about.findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
            else
                QTest::keyClick(&about, Qt::Key(key));
            // Taken before ExecWhile's own fallback click. That click accepts the box too, so the
            // result alone would not show that the key or click under test closed it.
            closedByAct = !about.isVisible();
        });
        // Checked out here because a failing QVERIFY only returns from the function it stands in,
        // which inside the lambda would let the test carry on.
        QVERIFY(modal);
        QVERIFY(closedByAct);
        QCOMPARE(result, int(QDialog::Accepted));
    }

    void escapeDoesNothing() {
        AboutForm about;
        bool open = false;
        const int result = ExecWhile(about, [&] {
            QTest::keyClick(&about, Qt::Key_Escape);
            open = about.isVisible();
        });
        QVERIFY(open);
        // Escape left the box open, so the fallback click in ExecWhile closed it. Had Escape
        // rejected the box, the result would be Rejected.
        QCOMPARE(result, int(QDialog::Accepted));
    }

    void opensCentredOnTheScreenWhereverTheMainWindowIs() {
        const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
        QWidget main;
        main.resize(300, 200);
        AboutForm about(&main);
        // Two places for the main window: a box centred on its parent would move with it and could
        // not match the screen's centre both times.
        for (const QPoint at : {QPoint(0, 0), QPoint(420, 330)}) {
            main.move(at);
            main.show();
            about.show();
            // Allows for rounding in the integer centres: the horizontal and vertical distances
            // together may come to one pixel.
            QVERIFY((about.frameGeometry().center() - centre).manhattanLength() <= 1);
            // Hidden again so that the next round has to show it anew with the main window
            // elsewhere.
            about.hide();
        }
    }
};

// Supplies main with the QApplication that widgets need. The .moc include has to follow the class,
// as Q_OBJECT is used in a source file here and not in a header.
QTEST_MAIN(AboutTest)
#include "AboutTest.moc"
