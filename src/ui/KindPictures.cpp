/*
 * Draws the tree's and the toolbar's pictures in code instead of loading image files. Each picture
 * is a Draw function that Paint runs on a transparent pixmap, and the small helpers for pages,
 * envelopes, hands and chains are shared between pictures. KindPicture looks its drawing up by
 * kind code and caches the icon, while the toolbar functions build a new icon with a greyed copy
 * on each call. Within a drawing, later shapes cover earlier ones, so the order of calls matters.
 */
#include "ui/KindPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <array>
#include <functional>

namespace quillory {

namespace {

using Draw = std::function<void(QPainter&)>;

QPixmap Paint(QSize size, const Draw& draw) {
    QPixmap pixmap(size);
    // A new QPixmap holds undefined pixels, so it must be cleared before drawing; transparency
    // lets the widget's background show around the shape.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return pixmap;
}

// A sheet of paper with a folded corner and, optionally, lines of text.
void Page(QPainter& p, QRectF r, bool text) {
    QPainterPath sheet;
    // The outline runs clockwise and cuts the top right corner by 3 units; closeSubpath adds the
    // left edge.
    sheet.moveTo(r.topLeft());
    sheet.lineTo(r.right() - 3, r.top());
    sheet.lineTo(r.right(), r.top() + 3);
    sheet.lineTo(r.bottomRight());
    sheet.lineTo(r.bottomLeft());
    sheet.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    if (text) {
        p.setPen(QPen(QColor(40, 70, 140), 1));
        // Lines start 4 units down and stop short of the bottom edge. A sheet with top 1.5 and
        // height 13 has its bottom at 14.5, so lines fall at 5.5, 8, 10.5 and 13.
        for (qreal y = r.top() + 4; y < r.bottom() - 1; y += 2.5)
            p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
    }
}

void Envelope(QPainter& p, QRectF r, QColor paper, bool open) {
    p.setPen(QPen(QColor(110, 80, 30), 1));
    p.setBrush(paper);
    p.drawRect(r);
    // The open flap rises 4 units above r, so the caller must leave that room: with its top at
    // 7.5, the tip is at 3.5. The closed flap stays inside r, its tip one unit below the centre.
    if (open) {
        p.drawLine(r.topLeft(), QPointF(r.center().x(), r.top() - 4));
        p.drawLine(QPointF(r.center().x(), r.top() - 4), r.topRight());
    } else {
        p.drawLine(r.topLeft(), QPointF(r.center().x(), r.center().y() + 1));
        p.drawLine(QPointF(r.center().x(), r.center().y() + 1), r.topRight());
    }
}

void Hand(QPainter& p) {
    // A hand pointing right: palm, a long index finger and the folded fingers beneath.
    p.setPen(QPen(QColor(120, 70, 30), 1));
    p.setBrush(QColor(250, 214, 165));
    p.drawRoundedRect(QRectF(1.5, 5.5, 7, 8), 2, 2);
    p.drawRoundedRect(QRectF(6.5, 5.5, 8.5, 2.5), 1.2, 1.2);
    // Each finger starts where the one above ends, at 8.2, 10 and 11.8, and the last ends at 13.6,
    // level with the palm.
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(6.5, 8.2 + i * 1.8, 3.5, 1.8), 0.8, 0.8);
    p.setBrush(QColor(60, 100, 170));
    p.drawRect(QRectF(0.5, 6.5, 1.5, 6));
}

void Chain(QPainter& p, QPointF at) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(30, 110, 60), 1.6));
    p.drawRoundedRect(QRectF(at.x(), at.y(), 6, 3.5), 1.7, 1.7);
    p.drawRoundedRect(QRectF(at.x() + 4, at.y() + 2, 6, 3.5), 1.7, 1.7);
}

// The position in this array is the kind code, so entries must not be reordered. The table is
// built once, on the first call.
const std::array<Draw, KindPictureCount>& KindDrawings() {
    static const std::array<Draw, KindPictureCount> drawings = {
        // 0 category: a dashed frame around a dark bar
        [](QPainter& p) {
            p.setPen(QPen(QColor(60, 60, 60), 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(1.5, 3.5, 13, 9));
            p.fillRect(QRectF(4, 6.5, 8, 3), QColor(30, 45, 90));
        },
        // 1 link title: chain links over a page
        [](QPainter& p) {
            Page(p, QRectF(2.5, 1.5, 10, 13), true);
            Chain(p, QPointF(4, 9));
        },
        // 2 link address: a pointing hand
        [](QPainter& p) { Hand(p); },
        // 3 link description: a page of text
        [](QPainter& p) { Page(p, QRectF(3.5, 1.5, 9, 13), true); },
        // 4 a glowing envelope
        [](QPainter& p) {
            p.setPen(Qt::NoPen);
            // An alpha of 160 lets the background shine through the glow; the envelope drawn next
            // covers its middle.
            p.setBrush(QColor(255, 220, 80, 160));
            p.drawEllipse(QRectF(0, 1, 16, 14));
            Envelope(p, QRectF(2.5, 4.5, 11, 7), QColor(255, 250, 230), false);
        },
        // 5 a stack of pages
        [](QPainter& p) {
            // Drawn from back to front, each sheet 2 units further left and down. Only the front
            // one gets text, as it hides most of the others.
            Page(p, QRectF(5.5, 0.5, 9, 11), false);
            Page(p, QRectF(3.5, 2.5, 9, 11), false);
            Page(p, QRectF(1.5, 4.5, 9, 11), true);
        },
        // 6 address book: a blue book
        [](QPainter& p) {
            p.setPen(QPen(QColor(20, 40, 110), 1));
            p.setBrush(QColor(50, 100, 200));
            p.drawRoundedRect(QRectF(3.5, 1.5, 10, 13), 1, 1);
            p.fillRect(QRectF(4, 2, 2, 12), QColor(25, 55, 130));
            p.fillRect(QRectF(7, 5, 5, 2), Qt::white);
            p.fillRect(QRectF(12.5, 3, 1.5, 10), QColor(240, 240, 230));
        },
        // 7 a person's silhouette
        [](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(70, 70, 80));
            p.drawEllipse(QRectF(5, 1.5, 6, 6));
            p.drawRoundedRect(QRectF(2.5, 8.5, 11, 7), 4, 4);
        },
        // 8 an open envelope with a letter
        [](QPainter& p) {
            // The letter comes first so that the envelope's filled body, from 7.5 down, hides its
            // lower end and it seems to stick out.
            Page(p, QRectF(4.5, 1.5, 7, 8), true);
            Envelope(p, QRectF(2.5, 7.5, 11, 7), QColor(255, 250, 230), true);
        },
        // 9 person: an envelope with a stamp
        [](QPainter& p) {
            Envelope(p, QRectF(1.5, 3.5, 13, 9), QColor(255, 250, 230), false);
            p.setPen(QPen(QColor(150, 20, 20), 0.8));
            p.setBrush(QColor(220, 50, 50));
            p.drawRect(QRectF(10.5, 4.5, 3, 3));
        },
        // 10 e-mail address: a pointing hand
        [](QPainter& p) { Hand(p); },
        // 11 person description: a page of text
        [](QPainter& p) { Page(p, QRectF(3.5, 1.5, 9, 13), true); },
    };
    return drawings;
}

// A picture in full colour for the normal state and greyed for the disabled one.
QIcon ToolbarIcon(QSize size, const Draw& draw) {
    const QPixmap normal = Paint(size, draw);
    QImage grey = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            const QColor c = grey.pixelColor(x, y);
            // Squeezes the brightness into a pale, low-contrast range: black becomes 150 and white
            // 235. The alpha is kept, so the transparent background stays transparent.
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
    // A null entry means not drawn yet. Drawing on demand also keeps pixmaps from being made
    // before the QGuiApplication they need exists.
    static std::array<QIcon, KindPictureCount> cache;
    QIcon& icon = cache[static_cast<std::size_t>(kindCode)];
    if (icon.isNull())
        icon = QIcon(Paint(QSize(16, 16), KindDrawings()[static_cast<std::size_t>(kindCode)]));
    return icon;
}

QIcon GeneratePicture() {
    // A globe beside a page: pages for the web.
    return ToolbarIcon(QSize(32, 16), [](QPainter& p) {
        Page(p, QRectF(1.5, 1.5, 10, 13), true);
        p.setPen(QPen(QColor(20, 70, 140), 1.2));
        p.setBrush(QColor(120, 180, 240));
        const QRectF globe(15.5, 1.5, 13, 13);
        p.drawEllipse(globe);
        p.setBrush(Qt::NoBrush);
        // The meridian shares the globe's centre, x = 22, and the equator below runs through its
        // middle at y = 8.
        p.drawEllipse(QRectF(19.5, 1.5, 5, 13));
        p.drawLine(QPointF(15.5, 8), QPointF(28.5, 8));
    });
}

QIcon SavePicture() {
    // A diskette.
    return ToolbarIcon(QSize(16, 16), [](QPainter& p) {
        p.setPen(QPen(QColor(20, 30, 70), 1));
        p.setBrush(QColor(40, 70, 150));
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
        p.fillRect(QRectF(4, 2, 8, 5), QColor(235, 235, 235));
        // The body's own blue makes this patch look like a hole in the light shutter.
        p.fillRect(QRectF(9, 3, 2, 3), QColor(40, 70, 150));
        p.fillRect(QRectF(4, 9.5, 8, 5), QColor(250, 250, 250));
    });
}

} // namespace quillory
