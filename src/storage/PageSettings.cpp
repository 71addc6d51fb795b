/*
 * Moves page settings between a ProfileFile and memory, and prepares the font names for them.
 * Reading and writing both walk the fields with ForEachField, so they use the same section and key
 * for each; reading also replaces unusable values.
 */
#include "storage/PageSettings.h"

#include "model/TextRules.h"
#include "storage/ProfileFile.h"

#include <algorithm>
#include <type_traits>

namespace quillory {

namespace {

std::int32_t ChoiceCount(FieldType type) {
    return type == FieldType::WidthUnit ? 2 : 11;
}

} // namespace

void ReadPageSettings(const ProfileFile& file, PageSettings& settings,
                      const std::vector<std::string>& installedFaces) {
    ForEachField(settings, [&](const FieldInfo& info, auto& field) {
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>) {
            const std::string value = file.ReadString(info.section, info.key, info.defaultText);
            field =
                info.type == FieldType::FontFace ? SelectFontFace(value, installedFaces) : value;
        } else if (info.type == FieldType::Colour) {
            // The colour already in settings is passed as the default, unlike the other fields,
            // whose defaults come from info.
            field = file.ReadInteger(info.section, info.key, field);
        } else {
            const std::int32_t value = file.ReadInteger(info.section, info.key, info.defaultChoice);
            // A width unit may be 0 or 1 and the other choices 0 to 10, so a stored 2 is kept for
            // those but becomes NoChoice for a width unit.
            field = (value >= 0 && value < ChoiceCount(info.type)) ? value : NoChoice;
        }
    });
}

void WritePageSettings(ProfileFile& file, const PageSettings& settings) {
    ForEachField(settings, [&](const FieldInfo& info, const auto& field) {
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>)
            file.WriteString(info.section, info.key, field);
        else
            file.WriteInteger(info.section, info.key, field);
    });
}

// The match is exact, letter case included; an unknown face gives the first installed one, and an
// empty list gives an empty name.
std::string SelectFontFace(std::string_view face, const std::vector<std::string>& installedFaces) {
    if (installedFaces.empty())
        return {};
    const auto found = std::find(installedFaces.begin(), installedFaces.end(), face);
    return found != installedFaces.end() ? *found : installedFaces.front();
}

std::vector<std::string> FontFaceList(const std::vector<std::string>& families) {
    std::vector<std::string> faces{"Default"};
    // Only neighbours are compared, so repeats must stand together in families to be dropped.
    for (std::size_t i = 0; i < families.size(); ++i)
        if (i == 0 || families[i] != families[i - 1])
            faces.push_back(families[i]);
    std::stable_sort(faces.begin(), faces.end(), [](const std::string& a, const std::string& b) {
        return CompareNames(a, b) < 0;
    });
    return faces;
}

} // namespace quillory
