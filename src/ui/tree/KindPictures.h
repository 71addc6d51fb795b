#pragma once

#include "linkcheck/CheckResult.h"

#include <QIcon>
#include <QPixmap>

#include <optional>

namespace quillory {

// The picture list of the tree view: 12 pictures of 16 by 16, one per kind code 0 to 11.
inline constexpr int KindPictureCount = 12;
// The picture of a kind code; a null icon for codes outside the list.
QIcon KindPicture(int kindCode);

// The mark of a link check's result, 16 by 16, for the list of results.
QIcon CheckMarkPicture(CheckOutcome outcome);
// The picture of a kind code with the mark of a result in its lower right corner: how the tree
// shows a link that has been checked.
QIcon MarkedKindPicture(int kindCode, CheckOutcome outcome);

// The picture of a kind code (with the mark of a result, when given) and a second mark, a
// struck-through circle in its upper left corner: how the tree shows an entry kept off the page.
QIcon OffPageKindPicture(int kindCode, std::optional<CheckOutcome> outcome = std::nullopt);

// The toolbar's pictures, each with its own disabled look.
QIcon GeneratePicture();
QIcon SavePicture();

} // namespace quillory
