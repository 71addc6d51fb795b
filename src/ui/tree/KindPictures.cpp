/*
 * Draws the small icons of the link tree, the check results and the toolbar from SVG resources.
 * The tree pictures build on one another: an SVG is rendered for the kind, a check mark is painted
 * over its lower right corner, and a struck circle goes over the upper left of that result. The
 * kind and mark functions keep what they draw in function-local caches, where a null icon means
 * not drawn yet. The toolbar pictures are drawn anew on each call.
 */
#include "ui/tree/KindPictures.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QString>
#include <QSvgRenderer>
#include <array>

namespace quillory {

namespace {

// The pictures' SVG sources in src/ui/pictures, built into the program as Qt resources.
QPixmap Render(const QString& name, QSize size) {
    QPixmap pixmap(size);
    // A new pixmap holds undefined pixels, and the SVG covers just its own shapes, so the rest has
    // to be cleared first.
    pixmap.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/pictures/%1.svg").arg(name));
    QPainter p(&pixmap);
    svg.render(&p);
    return pixmap;
}

// The picture of each kind code; some kinds share one.
constexpr std::array<const char*, KindPictureCount> KindNames = {
    "category",         // 0 category
    "link-title",       // 1 link title
    "hand",             // 2 link address
    "page",             // 3 link description
    "glowing-envelope", // 4
    "pages",            // 5
    "address-book",     // 6 address book
    "person",           // 7
    "open-envelope",    // 8
    "stamped-envelope", // 9 person
    "hand",             // 10 e-mail address
    "page",             // 11 person description
};

// A picture in full colour for the normal state and greyed for the disabled one.
QIcon ToolbarIcon(const QString& name, QSize size) {
    const QPixmap normal = Render(name, size);
    QImage grey = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            const QColor c = grey.pixelColor(x, y);
            // Squeezes brightness into 150 to 235: black becomes 150, mid grey 128 becomes 150 +
            // 42 = 192, white 150 + 85 = 235. Alpha is kept, so the outline stays the same.
            const int g = 150 + qGray(c.rgb()) / 3;
            grey.setPixelColor(x, y, QColor(g, g, g, c.alpha()));
        }
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(grey), QIcon::Disabled);
    return icon;
}

} // namespace

QIcon KindPicture(int kindCode) {
    if (kindCode < 0 || kindCode >= KindPictureCount)
        return {};
    // Filled on first use, since a QPixmap needs the running GUI application. Codes that share a
    // name, such as 2 and 10, still get a slot each.
    static std::array<QIcon, KindPictureCount> cache;
    const auto index = static_cast<std::size_t>(kindCode);
    QIcon& icon = cache[index];
    if (icon.isNull())
        icon = QIcon(Render(QString::fromLatin1(KindNames[index]), QSize(16, 16)));
    return icon;
}

namespace {

// Indexed by the numeric value of CheckOutcome, so the order here has to follow the enum.
constexpr std::array<const char*, CheckOutcomeCount> MarkNames = {
    "check-ok",          "check-redirected", "check-broken",
    "check-unreachable", "check-timeout",    "check-blocked"};
// The mark's size within a marked picture: the kind stays recognisable beside it.
constexpr int MarkSize = 10;

} // namespace

QIcon CheckMarkPicture(CheckOutcome outcome) {
    static std::array<QIcon, CheckOutcomeCount> cache;
    QIcon& icon = cache[static_cast<std::size_t>(outcome)];
    if (icon.isNull())
        icon = QIcon(Render(QString::fromLatin1(MarkNames[static_cast<std::size_t>(outcome)]),
                            QSize(16, 16)));
    return icon;
}

QIcon MarkedKindPicture(int kindCode, CheckOutcome outcome) {
    // A code outside the list has no picture to mark, so the mark stands alone at full size.
    if (kindCode < 0 || kindCode >= KindPictureCount)
        return CheckMarkPicture(outcome);
    static std::array<std::array<QIcon, CheckOutcomeCount>, KindPictureCount> cache;
    QIcon& icon = cache[static_cast<std::size_t>(kindCode)][static_cast<std::size_t>(outcome)];
    if (icon.isNull()) {
        // Painting detaches this copy, so the unmarked icon in KindPicture's cache stays as it
        // was.
        QPixmap pixmap = KindPicture(kindCode).pixmap(16, 16);
        QPainter p(&pixmap);
        const QPixmap mark =
            Render(QString::fromLatin1(MarkNames[static_cast<std::size_t>(outcome)]),
                   QSize(MarkSize, MarkSize));
        // 16 - 10 = 6, so the mark fills pixels 6 to 15 both ways and touches the lower right
        // corner.
        p.drawPixmap(16 - MarkSize, 16 - MarkSize, mark);
        p.end();
        icon = QIcon(pixmap);
    }
    return icon;
}

QIcon OffPageKindPicture(int kindCode, std::optional<CheckOutcome> outcome) {
    constexpr int Unchecked = CheckOutcomeCount;
    // One extra row serves the codes outside the list and one extra column the entries without an
    // outcome: code -1 unchecked lands in the last slot of both.
    static std::array<std::array<QIcon, CheckOutcomeCount + 1>, KindPictureCount + 1> cache;
    const auto kind = static_cast<std::size_t>(
        kindCode >= 0 && kindCode < KindPictureCount ? kindCode : KindPictureCount);
    const auto mark = static_cast<std::size_t>(outcome ? static_cast<int>(*outcome) : Unchecked);
    QIcon& icon = cache[kind][mark];
    if (icon.isNull()) {
        const QIcon base = outcome ? MarkedKindPicture(kindCode, *outcome) : KindPicture(kindCode);
        QPixmap pixmap = base.isNull() ? QPixmap(16, 16) : base.pixmap(16, 16);
        // Happens just for a code outside the list without an outcome; the sign then stands on an
        // empty picture.
        if (base.isNull())
            pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // A no-entry sign: white inside, so that it reads on any picture.
        const QRectF sign(0.75, 0.75, 8.5, 8.5);
        // Half the pen's width lies outside the ellipse, so the ring reaches from 0.75 - 0.75 = 0
        // to 9.25 + 0.75 = 10. Drawn last, it covers the check mark where the two meet.
        p.setPen(QPen(QColor(90, 90, 90), 1.5));
        p.setBrush(Qt::white);
        p.drawEllipse(sign);
        p.drawLine(QPointF(2.5, 2.5), QPointF(7.5, 7.5));
        p.end();
        icon = QIcon(pixmap);
    }
    return icon;
}

QIcon GeneratePicture() {
    return ToolbarIcon(QStringLiteral("generate"), QSize(32, 16));
}

QIcon SavePicture() {
    return ToolbarIcon(QStringLiteral("save"), QSize(16, 16));
}

} // namespace quillory
