#pragma once

#include <QIcon>

namespace quillory {

// The program's icon: the one the desktop's icon theme has under the program's name (an
// install puts it there), or else the program's own, at every size it is drawn in.
QIcon ProgramIcon();

} // namespace quillory
