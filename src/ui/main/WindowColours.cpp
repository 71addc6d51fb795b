/*
 * Holds one colour role of a widget at a fixed colour while its surroundings are light, and gives
 * way to the inherited colour while they are dark. A small object installed on the widget as an
 * event filter sets the colour at once and again after a change of palette or parent. It judges by
 * the palette the widget would inherit, because the widget's own palette already carries the
 * colour set here.
 */
#include "ui/main/WindowColours.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace quillory {

namespace {

// The palette the widget would have without a colour of its own: its parent's, or the
// application's for a window.
QPalette InheritedPalette(const QWidget* widget) {
    if (const QWidget* parent = widget->parentWidget(); parent && !widget->isWindow())
        return parent->palette();
    return QApplication::palette(widget);
}

class PaletteFollower : public QObject {
public:
    PaletteFollower(QWidget* widget, QPalette::ColorRole role, const QColor& light)
        : QObject(widget), widget_(widget), role_(role), light_(light) {
        Apply();
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A new parent brings another inherited palette, so it counts like a change of theme.
        if (watched == widget_ && (event->type() == QEvent::PaletteChange ||
                                   event->type() == QEvent::ApplicationPaletteChange ||
                                   event->type() == QEvent::ParentChange))
            Apply();
        // The event goes on to the widget, which has its own work to do on it.
        return false;
    }

private:
    void Apply() {
        const QPalette inherited = InheritedPalette(widget_);
        const bool dark = IsDarkPalette(inherited);
        QPalette palette = widget_->palette();
        bool changed = false;
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const QColor wanted = dark ? inherited.color(group, role_) : light_;
            if (palette.color(group, role_) != wanted) {
                palette.setColor(group, role_, wanted);
                changed = true;
            }
        }
        // Setting the palette sends a change of palette again, which then finds it as wanted.
        if (changed)
            widget_->setPalette(palette);
    }

    QWidget* widget_;
    QPalette::ColorRole role_;
    QColor light_;
};

} // namespace

bool IsDarkPalette(const QPalette& palette) {
    // Equal lightness counts as light.
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

void FollowDarkPalette(QWidget* widget, QPalette::ColorRole role, const QColor& light) {
    // Owned by the widget as its QObject child, and deleted with it.
    new PaletteFollower(widget, role, light);
}

} // namespace quillory
