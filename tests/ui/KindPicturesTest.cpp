#include "ui/tree/KindPictures.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace quillory;

namespace {

// How many pixels of the picture are not fully transparent. A picture whose resource is missing
// renders as an empty pixmap without any error, so this is what shows that it was drawn.
int Covered(const QImage& image) {
    int covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                ++covered;
    return covered;
}

QImage Image(const QIcon& icon, QSize size, QIcon::Mode mode = QIcon::Normal) {
    return icon.pixmap(size, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// WCAG's relative luminance and contrast ratio.
double Luminance(QColor c) {
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double Contrast(QColor a, QColor b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How much of a picture's outline is lost against a background: the share of the pixels on the
// edge of its solid part (mostly opaque, beside a mostly transparent pixel or the border) that
// have no pixel within two steps of them standing out from the background by 3 to 1, as lines and
// shapes of a user interface should.
double LostOutline(const QImage& picture, QColor background) {
    QImage shown(picture.size(), QImage::Format_ARGB32);
    shown.fill(background);
    QPainter(&shown).drawImage(0, 0, picture);
    const int w = picture.width(), h = picture.height();
    const auto solid = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && qAlpha(picture.pixel(x, y)) >= 192;
    };
    const auto stands = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h &&
               Contrast(shown.pixelColor(x, y), background) >= 3.0;
    };
    int edge = 0, lost = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!solid(x, y) ||
                (solid(x - 1, y) && solid(x + 1, y) && solid(x, y - 1) && solid(x, y + 1)))
                continue;
            ++edge;
            bool seen = false;
            for (int dy = -2; dy <= 2 && !seen; ++dy)
                for (int dx = -2; dx <= 2 && !seen; ++dx)
                    seen = stands(x + dx, y + dy);
            lost += !seen;
        }
    return edge == 0 ? 1.0 : double(lost) / edge;
}

} // namespace

class KindPicturesTest : public QObject {
    Q_OBJECT

private slots:
    void everyKindHasItsDrawnPicture() {
        for (int code = 0; code < KindPictureCount; ++code) {
            const QImage image = Image(KindPicture(code), QSize(16, 16));
            QCOMPARE(image.size(), QSize(16, 16));
            QVERIFY2(Covered(image) >= 30, qPrintable(QString("kind %1").arg(code)));
        }
        QVERIFY(KindPicture(-1).isNull());
        QVERIFY(KindPicture(KindPictureCount).isNull());
    }

    void kindsShareOnlyTheirPictures() {
        // An address and an e-mail address show the same hand, and both descriptions a page.
        QCOMPARE(Image(KindPicture(10), QSize(16, 16)), Image(KindPicture(2), QSize(16, 16)));
        QCOMPARE(Image(KindPicture(11), QSize(16, 16)), Image(KindPicture(3), QSize(16, 16)));
        for (int a = 0; a < KindPictureCount; ++a)
            for (int b = a + 1; b < KindPictureCount; ++b)
                if (!(a == 2 && b == 10) && !(a == 3 && b == 11))
                    QVERIFY2(Image(KindPicture(a), QSize(16, 16)) !=
                                 Image(KindPicture(b), QSize(16, 16)),
                             qPrintable(QString("kinds %1 and %2").arg(a).arg(b)));
    }

    // The tree's and the toolbar's pictures keep their outline on a light window and on a dark
    // one (Fusion's, Adwaita's and a black one): on neither does a picture melt into the view.
    void picturesReadOnLightAndDarkBackgrounds_data() {
        QTest::addColumn<QIcon>("icon");
        QTest::addColumn<QSize>("size");
        for (int code = 0; code < KindPictureCount; ++code)
            QTest::addRow("kind %d", code) << KindPicture(code) << QSize(16, 16);
        for (int outcome = 0; outcome < CheckOutcomeCount; ++outcome) {
            const auto result = static_cast<CheckOutcome>(outcome);
            QTest::addRow("mark %d", outcome) << CheckMarkPicture(result) << QSize(16, 16);
            QTest::addRow("link marked %d", outcome)
                << MarkedKindPicture(1, result) << QSize(16, 16);
        }
        QTest::newRow("generate") << GeneratePicture() << QSize(32, 16);
        QTest::newRow("save") << SavePicture() << QSize(16, 16);
    }
    void picturesReadOnLightAndDarkBackgrounds() {
        QFETCH(QIcon, icon);
        QFETCH(QSize, size);
        const QImage picture = Image(icon, size);
        for (const char* background : {"#FFFFFF", "#EFEFEF", "#353535", "#2D2D2D", "#000000"}) {
            const double lost = LostOutline(picture, QColor(background));
            QVERIFY2(lost <= 0.05, qPrintable(QString("on %1, %2% of the outline is lost")
                                                  .arg(background)
                                                  .arg(lost * 100, 0, 'f', 0)));
        }
    }

    void toolbarPicturesHaveAGreyDisabledLook() {
        for (const auto& [icon, size] : {std::pair{GeneratePicture(), QSize(32, 16)},
                                         std::pair{SavePicture(), QSize(16, 16)}}) {
            const QImage normal = Image(icon, size);
            const QImage disabled = Image(icon, size, QIcon::Disabled);
            QCOMPARE(normal.size(), size);
            QVERIFY(Covered(normal) >= size.width() * size.height() / 3);
            QCOMPARE(Covered(disabled), Covered(normal));
            bool coloured = false;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const QRgb n = normal.pixel(x, y);
                    const QRgb d = disabled.pixel(x, y);
                    coloured = coloured || qRed(n) != qBlue(n);
                    if (qAlpha(d) == 255)
                        QVERIFY(qRed(d) == qGreen(d) && qGreen(d) == qBlue(d));
                }
            QVERIFY(coloured);
        }
    }
};

QTEST_MAIN(KindPicturesTest)
#include "KindPicturesTest.moc"
