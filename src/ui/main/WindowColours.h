#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace quillory {

// Whether a palette is a dark one, as a dark desktop theme gives it: its window is darker than
// the text on it.
bool IsDarkPalette(const QPalette& palette);

// Gives the widget's `role` the fixed colour `light` while the palette it inherits is light, and
// the inherited palette's own colour of that role while it is dark, following every later
// change of the palette (a switch of the desktop's theme, say). A text drawn in navy or black on
// a light window stays legible on a dark one.
void FollowDarkPalette(QWidget* widget, QPalette::ColorRole role, const QColor& light);

} // namespace quillory
