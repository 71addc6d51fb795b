// set: one page setting of a links file given a new value, checked as Page Setup checks it, and
// the links file saved when the value changed.

#include "Commands.h"

#include "document/Document.h"
#include "format/PageSettings.h"
#include "model/TextRules.h"
#include "qt/Charset.h"

#include <algorithm>
#include <charconv>
#include <type_traits>
#include <variant>

namespace quillory::cli {

namespace {

// A setting as show prints it ("Section.Key"), letter case aside: the key the document knows it
// by, its type for the fields of the settings dialog's pages, nothing for no such setting.
struct SettingNamed {
    std::string fieldKey;
    std::optional<FieldType> type; // empty for the layout and the e-mail choice
};

std::optional<SettingNamed> FindSetting(PageSettings& settings, std::string_view given) {
    for (const std::string_view key : {LayoutFieldKey, EmailFieldKey})
        if (SameName(given, key))
            return SettingNamed{std::string(key), std::nullopt};
    std::optional<SettingNamed> found;
    ForEachField(settings, [&](const FieldInfo& info, const auto&) {
        const std::string key = std::string(info.section) + "." + std::string(info.key);
        if (!found && SameName(given, key))
            found = SettingNamed{key, info.type};
    });
    return found;
}

std::optional<std::int32_t> Number(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The position of `given` among the texts (letter case aside), or the position it gives as a
// number, as show prints a choice.
template <std::size_t N>
std::optional<std::int32_t> Choice(const std::string_view (&texts)[N], std::string_view given) {
    for (std::size_t i = 0; i < N; ++i)
        if (SameName(given, texts[i]))
            return static_cast<std::int32_t>(i);
    if (given.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const auto number = Number(given);
    if (number && *number >= 0 && static_cast<std::size_t>(*number) < N)
        return number;
    return std::nullopt;
}

// "#RRGGBB", or the number show prints (0x00BBGGRR); only the colours the colour dialog gives.
std::optional<std::int32_t> Colour(std::string_view given) {
    if (given.size() == 7 && given[0] == '#') {
        std::uint32_t rgb = 0;
        const auto [end, error] = std::from_chars(given.data() + 1, given.data() + 7, rgb, 16);
        if (error != std::errc() || end != given.data() + 7)
            return std::nullopt;
        return static_cast<std::int32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) |
                                         ((rgb & 0xFF) << 16));
    }
    const auto number = Number(given);
    if (number && *number >= 0 && *number <= 0xFFFFFF)
        return number;
    return std::nullopt;
}

// The value as Page Setup would store it, or the message that says what the setting takes.
std::variant<FieldValue, std::string> ValueFor(const SettingNamed& setting,
                                               const std::string& given,
                                               const std::vector<std::string>& faces) {
    const std::string_view value = TrimView(given);
    const std::string refused =
        "Invalid Value " + QuoteInMessage(given) + " for " + setting.fieldKey;
    if (!setting.type) {
        if (setting.fieldKey == LayoutFieldKey) {
            if (SameName(value, "Frames"))
                return FieldValue(std::int32_t{0});
            if (SameName(value, SingleLayoutValue) || SameName(value, PageLayoutTexts[1]))
                return FieldValue(std::int32_t{1});
            return refused + " - use Frames or Single";
        }
        for (std::size_t i = 0; i < std::size(EmailValues); ++i)
            if (SameName(value, EmailValues[i]))
                return FieldValue(static_cast<std::int32_t>(i));
        return refused + " - use Links, Script or None";
    }
    switch (*setting.type) {
    case FieldType::Text:
        return FieldValue(given);
    case FieldType::FontFace: {
        const auto face =
            std::ranges::find_if(faces, [&](const std::string& f) { return SameName(f, value); });
        if (face == faces.end())
            return refused + " - use a font face installed here, as Page Setup lists them";
        return FieldValue(*face);
    }
    case FieldType::WidthUnit:
        if (const auto choice = Choice(WidthUnitTexts, value))
            return FieldValue(*choice);
        return refused + " - use % or pixels (0 or 1)";
    case FieldType::SizeStep:
        if (const auto choice = Choice(SizeStepTexts, value))
            return FieldValue(*choice);
        return refused + " - use a size from -5 to +5 or <default> (0 to 10)";
    case FieldType::Colour:
        if (const auto colour = Colour(value))
            return FieldValue(*colour);
        return refused + " - use a colour as #RRGGBB";
    }
    return refused;
}

} // namespace

int Set(Invocation& call) {
    Workspace& ws = call.ws;
    const std::string name = *call.LinksFileName();
    const std::string key = ToProgramText(call.arguments[1]);
    const std::string given = ToProgramText(call.arguments[2]);
    if (!Load(ws, name))
        return 1;
    const auto setting = FindSetting(ws.document.Settings(), key);
    if (!setting) {
        PrintError("Unknown Setting " + QuoteInMessage(key) +
                   " - use a setting as quillory-cli show prints it, such as Page.Email");
        return 2;
    }
    const auto value = ValueFor(*setting, given, ws.fontFaces);
    if (const auto* refused = std::get_if<std::string>(&value)) {
        PrintError(*refused);
        return 2;
    }
    const FieldValue& entered = std::get<FieldValue>(value);
    const auto before = FieldValueOf(ws.document.Settings(), setting->fieldKey);
    EditField(ws.document, setting->fieldKey, entered);
    if (FieldValueOf(ws.document.Settings(), setting->fieldKey) == before) {
        PrintError("The Setting is Unchanged - Links File Unchanged");
        return 0;
    }
    return SaveUnlessChanged(ws, name) ? 0 : 1;
}

} // namespace quillory::cli
