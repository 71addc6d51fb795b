#include "ui/tree/KindPictures.h"

#include <QImage>
#include <QTest>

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
