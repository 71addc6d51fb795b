/*
 * Moves page settings between a settings file and a PageSettings record. Reading and writing both
 * walk ForEachField, so they share the same keys in the same order, and the defaults come from the
 * same reading code run on an empty file. The layout and the e-mail choice stand outside that
 * table and are handled after it. Font faces are matched against the installed list on reading
 * only; writing stores them as the record holds them.
 */
#include "format/PageSettings.h"

#include "format/ProfileFile.h"
#include "model/TextRules.h"

#include <algorithm>
#include <type_traits>
#include <unordered_set>

namespace quillory {

namespace {

// These counts must match the lengths of WidthUnitTexts and SizeStepTexts. Only those two field
// types get here, as the reader deals with the others before it.
std::int32_t ChoiceCount(FieldType type) {
    return type == FieldType::WidthUnit ? 2 : 11;
}

// A family as a font list names it, without the foundry in brackets that a list of families
// adds where two foundries have the same family: "C059 [UKWN]" is family "C059".
std::string_view FamilyName(std::string_view listed) {
    // In "C059 [UKWN]" the last " [" is at 4, so the first four characters remain. A match at 0 is
    // refused because it would leave an empty name. The result is a view into the argument.
    const std::size_t open = listed.rfind(" [");
    if (open == std::string_view::npos || open == 0 || listed.back() != ']')
        return listed;
    return listed.substr(0, open);
}

} // namespace

void ReadPageSettings(const ProfileFile& file, PageSettings& settings,
                      const std::vector<std::string>& installedFaces) {
    ForEachField(settings, [&](const FieldInfo& info, auto& field) {
        // Decided at compile time, because the lambda is instantiated for both strings and
        // integers and neither body would compile for the other.
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>) {
            const std::string value =
                OneLine(file.ReadString(info.section, info.key, info.defaultText));
            field =
                info.type == FieldType::FontFace ? SelectFontFace(value, installedFaces) : value;
        } else if (info.type == FieldType::Colour) {
            // The field's present value is the fallback, so the caller's record decides what a
            // missing colour becomes.
            field = file.ReadInteger(info.section, info.key, field);
        } else {
            const std::int32_t value = file.ReadInteger(info.section, info.key, info.defaultChoice);
            // A size step of 10 is kept as "+5", while 11 or -3 becomes NoChoice.
            field = (value >= 0 && value < ChoiceCount(info.type)) ? value : NoChoice;
        }
    });
    const auto layout = file.Find(LayoutSection, LayoutKey);
    settings.Layout = layout && SameName(Trim(*layout), SingleLayoutValue) ? PageLayout::Single
                                                                           : PageLayout::Frames;
    // Set first so that a value held before does not survive a missing or unknown key. The search
    // starts at 1 since position 0 is this preset, and the cast needs EmailValues in the order of
    // the enum.
    settings.Email = EmailDisplay::Links;
    if (const auto email = file.Find(LayoutSection, EmailKey))
        for (std::size_t i = 1; i < std::size(EmailValues); ++i)
            if (SameName(Trim(*email), EmailValues[i]))
                settings.Email = static_cast<EmailDisplay>(i);
}

PageSettings DefaultPageSettings(const std::vector<std::string>& installedFaces) {
    PageSettings settings;
    ReadPageSettings(ProfileFile(), settings, installedFaces);
    return settings;
}

void WritePageSettings(ProfileFile& file, const PageSettings& settings) {
    ForEachField(settings, [&](const FieldInfo& info, const auto& field) {
        // Choices and colours are both plain integers. NoChoice goes out as -1, which is out of
        // range on reading and so comes back as NoChoice.
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>)
            file.WriteString(info.section, info.key, OneLine(field));
        else
            file.WriteInteger(info.section, info.key, field);
    });
    // The file may still hold the key from an earlier save; unless it is erased, a change back to
    // Frames would be read as Single again.
    if (settings.Layout == PageLayout::Single)
        file.WriteString(LayoutSection, LayoutKey, SingleLayoutValue);
    else
        file.EraseKey(LayoutSection, LayoutKey);
    if (settings.Email != EmailDisplay::Links)
        file.WriteString(LayoutSection, EmailKey,
                         EmailValues[static_cast<std::size_t>(settings.Email)]);
    else
        file.EraseKey(LayoutSection, EmailKey);
}

std::string SelectFontFace(std::string_view face, const std::vector<std::string>& installedFaces) {
    // Without this, front() below would be called on an empty vector.
    if (installedFaces.empty())
        return {};
    auto found = std::find(installedFaces.begin(), installedFaces.end(), face);
    // A face stored with its foundry is its family.
    if (found == installedFaces.end())
        found = std::find(installedFaces.begin(), installedFaces.end(), FamilyName(face));
    return found != installedFaces.end() ? *found : installedFaces.front();
}

std::vector<std::string> FontFaceList(const std::vector<std::string>& families) {
    constexpr std::string_view Default = "Default";
    std::vector<std::string> faces{std::string(Default)};
    // The views point into the caller's families, which stay put, and not into faces, whose
    // strings can move as it grows. Starting with Default keeps a family of that name from being
    // listed twice.
    std::unordered_set<std::string_view> listed{Default}; // views of the families given
    for (const std::string& family : families) {
        const std::string_view name = FamilyName(family);
        if (!name.empty() && listed.insert(name).second)
            faces.emplace_back(name);
    }
    // "Default" is sorted along with the rest and does not stay in front: with "Arial" installed,
    // "Arial" comes first.
    std::stable_sort(faces.begin(), faces.end(), [](const std::string& a, const std::string& b) {
        return CompareNames(a, b) < 0;
    });
    return faces;
}

} // namespace quillory
