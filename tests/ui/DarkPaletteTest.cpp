#include "ui/Program.h"

#include "ui/dialogs/About.h"
#include "ui/main/Application.h"
#include "ui/main/MainForm.h"
#include "ui/main/WindowColours.h"
#include "ui/tree/LinkTreeView.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace quillory;
using test::Program;

namespace {

// WCAG's contrast ratio of two colours.
double Contrast(QColor a, QColor b) {
    const auto luminance = [](QColor c) {
        const auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Fusion's own palette, and two dark ones as dark desktop themes give them: a dark Fusion
// palette and Adwaita-dark's colours.
QPalette LightPalette() {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    return fusion->standardPalette();
}
QPalette DarkPalette(QColor window, QColor base, QColor text) {
    QPalette p(window);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                            QPalette::BrightText, QPalette::HighlightedText})
        p.setColor(role, text);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window.lighter(120));
    p.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    p.setColor(QPalette::Link, QColor(0x2A, 0x82, 0xDA));
    p.setColor(QPalette::Disabled, QPalette::WindowText, Qt::gray);
    p.setColor(QPalette::Disabled, QPalette::Text, Qt::gray);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::gray);
    return p;
}

// The strongest contrast with the view's background among the pixels of a row's text (the
// part of the row right of its picture).
double RowTextContrast(LinkTreeView* view, const QModelIndex& index) {
    const QImage shown = view->viewport()->grab().toImage();
    const QRect row = view->visualRect(index);
    const QColor base = view->palette().color(QPalette::Base);
    double best = 1;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left() + view->iconSize().width() + 6; x <= row.right(); ++x)
            if (shown.valid(x, y))
                best = std::max(best, Contrast(shown.pixelColor(x, y), base));
    return best;
}

// The desktop's palette as a change of theme brings it: windows take it on in the events that
// follow.
void SetDesktopPalette(const QPalette& palette) {
    QApplication::setPalette(palette);
    QCoreApplication::processEvents();
}

} // namespace

class DarkPaletteTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QApplication::setPalette(LightPalette()); }

    void aPaletteIsDarkWhenItsWindowIsDarkerThanItsText() {
        QVERIFY(!IsDarkPalette(LightPalette()));
        QVERIFY(IsDarkPalette(
            DarkPalette(QColor(0x35, 0x35, 0x35), QColor(0x2A, 0x2A, 0x2A), Qt::white)));
        QPalette highContrast(Qt::white);
        highContrast.setColor(QPalette::Window, Qt::black);
        highContrast.setColor(QPalette::WindowText, Qt::white);
        QVERIFY(IsDarkPalette(highContrast));
    }

    // On a light palette the window's own colours are the navy and black it was drawn with; on a
    // dark one they follow the palette, and back again when the desktop turns light, while the
    // program runs.
    void ownColoursFollowTheDesktopsPalette_data() {
        QTest::addColumn<QPalette>("dark");
        QTest::newRow("dark Fusion")
            << DarkPalette(QColor(0x35, 0x35, 0x35), QColor(0x2A, 0x2A, 0x2A), Qt::white);
        QTest::newRow("Adwaita-dark") << DarkPalette(
            QColor(0x35, 0x35, 0x35), QColor(0x2D, 0x2D, 0x2D), QColor(0xEE, 0xEE, 0xEC));
    }
    void ownColoursFollowTheDesktopsPalette() {
        QFETCH(QPalette, dark);
        QApplication::setPalette(LightPalette());
        Program p;
        p.Start();
        p.main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.main()));
        auto* label = p.find<QLabel>("Label1");
        AboutForm& about = p.app->aboutForm();
        const QList<QLabel*> aboutLabels = about.findChildren<QLabel*>();
        QCOMPARE(aboutLabels.size(), 3);
        auto* ok = about.findChild<QPushButton*>("BitBtn1");
        const QModelIndex addressBook = p.index("Address Book");

        const auto verifyLight = [&] {
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 128));
            for (QLabel* text : aboutLabels)
                QCOMPARE(text->palette().color(QPalette::WindowText), QColor(Qt::black));
            QCOMPARE(ok->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
            QCOMPARE(p.view()->palette().color(QPalette::Text), QColor(Qt::black));
            QVERIFY(RowTextContrast(p.view(), addressBook) >= 7);
        };
        verifyLight();

        SetDesktopPalette(dark);
        const QPalette shown = p.main().palette();
        QVERIFY(IsDarkPalette(shown));
        const QColor labelText = label->palette().color(QPalette::WindowText);
        QCOMPARE(labelText, dark.color(QPalette::WindowText));
        QVERIFY(Contrast(labelText, label->palette().color(QPalette::Window)) >= 4.5);
        for (QLabel* text : aboutLabels) {
            const QColor colour = text->palette().color(QPalette::WindowText);
            QCOMPARE(colour, dark.color(QPalette::WindowText));
            QVERIFY(Contrast(colour, text->palette().color(QPalette::Window)) >= 4.5);
        }
        QCOMPARE(ok->palette().color(QPalette::ButtonText), dark.color(QPalette::ButtonText));
        QCOMPARE(p.view()->palette().color(QPalette::Text), dark.color(QPalette::Text));
        QCOMPARE(p.view()->palette().color(QPalette::Base), dark.color(QPalette::Base));
        // What the tree draws, not only what its palette says: a node's text reads on the dark
        // background.
        QVERIFY2(RowTextContrast(p.view(), addressBook) >= 7,
                 qPrintable(QString::number(RowTextContrast(p.view(), addressBook))));

        SetDesktopPalette(LightPalette());
        verifyLight();
    }
};

QTEST_MAIN(DarkPaletteTest)
#include "DarkPaletteTest.moc"
