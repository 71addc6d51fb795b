#pragma once

#include <QIcon>
#include <QPixmap>

namespace quillory {

// The picture list of the tree view: 12 pictures of 16 by 16, one per kind code 0 to 11.
inline constexpr int KindPictureCount = 12;
// The picture of a kind code; a null icon for codes outside the list.
QIcon KindPicture(int kindCode);

// The toolbar's pictures, each with its own disabled look.
QIcon GeneratePicture();
QIcon SavePicture();

} // namespace quillory
