/*
 * Six bundled PNG sizes form the fallback icon, which fromTheme returns only when the theme lacks
 * "quillory".
 */
#include "ui/main/ProgramIcon.h"

#include <array>

namespace quillory {

QIcon ProgramIcon() {
    QIcon own;
    for (const int size : std::array{16, 32, 48, 64, 128, 256})
        own.addFile(QStringLiteral(":/icon/quillory-%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("quillory"), own);
}

} // namespace quillory
