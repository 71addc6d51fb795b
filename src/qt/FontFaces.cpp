/*
 * Takes the family names Qt's font database reports, as UTF-8, and returns what FontFaceList makes
 * of them.
 */
#include "qt/FontFaces.h"

#include "format/PageSettings.h"
#include "qt/Charset.h"

#include <QFontDatabase>
#include <QStringList>

namespace quillory {

std::vector<std::string> InstalledFontFaces() {
    std::vector<std::string> families;
    for (const QString& family : QFontDatabase::families())
        families.push_back(ToProgramText(family));
    return FontFaceList(families);
}

} // namespace quillory
