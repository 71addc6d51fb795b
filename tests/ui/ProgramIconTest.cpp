/*
 * Checks which picture ProgramIcon() yields by pointing Qt's process-wide icon theme settings at a
 * temporary folder. The first slot runs while that folder is still empty and compares the icon
 * with the packaged PNG files, size by size. The second writes a small theme into the same folder
 * and expects its picture instead. Qt Test runs the slots in declaration order.
 */
#include "ui/main/ProgramIcon.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillory;

// The window's icon where the desktop's theme has none of the program (run from the build
// folder), and where it has one (installed).
class ProgramIconTest : public QObject {
    Q_OBJECT
private slots:
    void withoutAThemeIconTheProgramsOwnShowsAtEverySize();
    void aThemeIconIsTakenFirst();

private:
    QTemporaryDir themes_;
};

void ProgramIconTest::withoutAThemeIconTheProgramsOwnShowsAtEverySize() {
    QVERIFY(themes_.isValid());
    QIcon::setThemeSearchPaths({themes_.path()});
    QIcon::setThemeName(QStringLiteral("none"));
    const QIcon icon = ProgramIcon();
    QVERIFY(!icon.isNull());
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
                 qPrintable(QString::number(size)));
        // Only the 64-pixel file carries no size in its name: 64 gives quillory.png, 48 gives
        // quillory-48.png.
        const QString file = size == 64 ? QStringLiteral("quillory.png")
                                        : QStringLiteral("quillory-%1.png").arg(size);
        const QImage own(QStringLiteral(QUILLORY_PACKAGING_DIR) + file);
        QVERIFY(!own.isNull());
        // QImage equality also compares the formats, so both sides are brought to one format
        // before their pixels are compared.
        constexpr auto Format = QImage::Format_ARGB32_Premultiplied;
        QCOMPARE(icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(Format),
                 own.convertToFormat(Format));
    }
}

void ProgramIconTest::aThemeIconIsTakenFirst() {
    const QString theme = themes_.filePath(QStringLiteral("Test"));
    QVERIFY(QDir().mkpath(theme + "/32x32/apps"));
    QFile index(theme + "/index.theme");
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Test\nDirectories=32x32/apps\n\n"
                "[32x32/apps]\nSize=32\nType=Fixed\n");
    // Closing writes out the buffered text before Qt reads the theme.
    index.close();
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(theme + "/32x32/apps/quillory.png"));
    QIcon::setThemeSearchPaths({themes_.path()});
    QIcon::setThemeName(QStringLiteral("Test"));

    const QImage shown = ProgramIcon().pixmap(QSize(32, 32), 1.0).toImage();
    QCOMPARE(shown.pixelColor(16, 16), QColor(Qt::red));
}

QTEST_MAIN(ProgramIconTest)
#include "ProgramIconTest.moc"
