#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class ProfileFile;

// A colour as a signed 32-bit value laid out 0x00BBGGRR (red in the low byte).
using ColourValue = std::int32_t;
// The system's window colour; every colour setting starts as it.
inline constexpr ColourValue WindowColour = static_cast<ColourValue>(0x80000005u);
// A choice index: position in its list, -1 when nothing is chosen.
inline constexpr std::int32_t NoChoice = -1;

enum class FieldType { Text, WidthUnit, SizeStep, Colour, FontFace };

// The texts of the choices, by position.
inline constexpr std::string_view WidthUnitTexts[] = {"%", "pixels"};
inline constexpr std::string_view SizeStepTexts[] = {"-5", "-4", "-3", "-2", "-1", "<default>",
                                                     "+1", "+2", "+3", "+4", "+5"};

// A choice's text; empty for no choice (or a position outside the list).
template <std::size_t N>
constexpr std::string_view ChoiceText(const std::string_view (&texts)[N], std::int32_t choice) {
    return choice >= 0 && static_cast<std::size_t>(choice) < N ? texts[choice] : std::string_view();
}

struct CatFrameSettings {
    std::string BGImg;
    ColourValue BGCol = WindowColour;
    std::string Width;
    std::int32_t WType = NoChoice;
    std::string ABImg;
    std::string LnkImg;
    std::int32_t LnkSize = NoChoice;
    ColourValue LnkCol = WindowColour;
    ColourValue ALnkCol = WindowColour;
    ColourValue VLnkCol = WindowColour;
    std::string LnkFont;
};

struct LnkFrameSettings {
    std::string BGImg;
    ColourValue BGCol = WindowColour;
    ColourValue LnkFCol = WindowColour;
    std::string CatFont;
    std::string MainImg;
    std::int32_t MainTS = NoChoice;
    ColourValue MainTC = WindowColour;
    std::int32_t MainDS = NoChoice;
    ColourValue MainDC = WindowColour;
    std::string MainTF;
    std::string MainDF;
    std::string MinImg;
    std::int32_t MinTS = NoChoice;
    ColourValue MinTC = WindowColour;
    std::int32_t MinDS = NoChoice;
    ColourValue MinDC = WindowColour;
    std::string MinTF;
    std::string MinDF;
    std::string AdImg;
    std::int32_t AdTS = NoChoice;
    ColourValue AdTC = WindowColour;
    std::int32_t AdDS = NoChoice;
    ColourValue AdDC = WindowColour;
    std::string AdTF;
    std::string AdDF;
};

// How the pages of a links file are laid out: the frameset with its two frame pages, or one
// page holding everything.
enum class PageLayout : std::int32_t { Frames = 0, Single = 1 };
// The layouts' texts, by position, as the settings dialog lists them.
inline constexpr std::string_view PageLayoutTexts[] = {"Frames", "Single Page"};

// The layout is kept in a section of its own, and only when it is not Frames: the settings file
// of a frames site stays what it always was.
inline constexpr std::string_view LayoutSection = "Page";
inline constexpr std::string_view LayoutKey = "Layout";
inline constexpr std::string_view SingleLayoutValue = "Single";
// The layout as a field of the document ("Section.Key"), for undoable edits.
inline constexpr std::string_view LayoutFieldKey = "Page.Layout";

// How the address book's e-mail addresses reach the page: as mailto links, as links the page's
// script puts together (the address itself nowhere in the page's source), or not at all.
enum class EmailDisplay : std::int32_t { Links = 0, Script = 1, None = 2 };
// The choices' texts, by position, as the settings dialog lists them.
inline constexpr std::string_view EmailDisplayTexts[] = {"Mail Links", "Links Made by Script",
                                                         "Not Shown"};
// Kept beside the layout, and only when not Links, by these values (the names quillory-cli set
// takes too).
inline constexpr std::string_view EmailKey = "Email";
inline constexpr std::string_view EmailValues[] = {"Links", "Script", "None"};
inline constexpr std::string_view EmailFieldKey = "Page.Email";

// The look of the generated pages of one links file. A default-constructed record holds the
// initial values: empty texts and faces, no choices, the window colour, the frames layout.
struct PageSettings {
    CatFrameSettings CatFrame;
    LnkFrameSettings LnkFrame;
    PageLayout Layout = PageLayout::Frames;
    EmailDisplay Email = EmailDisplay::Links;
};

// How one field is named in the settings file and what a missing key gives.
struct FieldInfo {
    std::string_view section;
    std::string_view key;
    FieldType type;
    std::string_view defaultText; // text and font-face fields
    std::int32_t defaultChoice;   // width-unit and size-step fields
};

inline constexpr std::string_view DefaultFontFace = "MS Sans Serif";

// Calls f(info, field) for the 36 fields in the order they are read and written; field is a
// std::string& for text and font faces, an std::int32_t& for choices and colours.
template <class Settings, class F> void ForEachField(Settings& s, F&& f) {
    using T = FieldType;
    auto& c = s.CatFrame;
    auto& l = s.LnkFrame;
    constexpr std::string_view C = "CatFrame", L = "LnkFrame", Face = DefaultFontFace;
    f(FieldInfo{C, "BGImg", T::Text, "back.jpg", 0}, c.BGImg);
    f(FieldInfo{C, "BGCol", T::Colour, {}, 0}, c.BGCol);
    f(FieldInfo{C, "Width", T::Text, "30", 0}, c.Width);
    f(FieldInfo{C, "WType", T::WidthUnit, {}, 0}, c.WType);
    f(FieldInfo{C, "ABImg", T::Text, "addr.gif", 0}, c.ABImg);
    f(FieldInfo{C, "LnkImg", T::Text, "cat.gif", 0}, c.LnkImg);
    f(FieldInfo{C, "LnkSize", T::SizeStep, {}, 5}, c.LnkSize);
    f(FieldInfo{C, "LnkCol", T::Colour, {}, 0}, c.LnkCol);
    f(FieldInfo{C, "ALnkCol", T::Colour, {}, 0}, c.ALnkCol);
    f(FieldInfo{C, "VLnkCol", T::Colour, {}, 0}, c.VLnkCol);
    f(FieldInfo{C, "LnkFont", T::FontFace, Face, 0}, c.LnkFont);
    f(FieldInfo{L, "BGImg", T::Text, "back.jpg", 0}, l.BGImg);
    f(FieldInfo{L, "BGCol", T::Colour, {}, 0}, l.BGCol);
    f(FieldInfo{L, "LnkFCol", T::Colour, {}, 0}, l.LnkFCol);
    f(FieldInfo{L, "CatFont", T::FontFace, Face, 0}, l.CatFont);
    f(FieldInfo{L, "MainImg", T::Text, "gotomain.gif", 0}, l.MainImg);
    f(FieldInfo{L, "MainTS", T::SizeStep, {}, 5}, l.MainTS);
    f(FieldInfo{L, "MainTC", T::Colour, {}, 0}, l.MainTC);
    f(FieldInfo{L, "MainDS", T::SizeStep, {}, 5}, l.MainDS);
    f(FieldInfo{L, "MainDC", T::Colour, {}, 0}, l.MainDC);
    f(FieldInfo{L, "MainTF", T::FontFace, Face, 0}, l.MainTF);
    f(FieldInfo{L, "MainDF", T::FontFace, Face, 0}, l.MainDF);
    f(FieldInfo{L, "MinImg", T::Text, "gotomin.gif", 0}, l.MinImg);
    f(FieldInfo{L, "MinTS", T::SizeStep, {}, 5}, l.MinTS);
    f(FieldInfo{L, "MinTC", T::Colour, {}, 0}, l.MinTC);
    f(FieldInfo{L, "MinDS", T::SizeStep, {}, 5}, l.MinDS);
    f(FieldInfo{L, "MinDC", T::Colour, {}, 0}, l.MinDC);
    f(FieldInfo{L, "MinTF", T::FontFace, Face, 0}, l.MinTF);
    f(FieldInfo{L, "MinDF", T::FontFace, Face, 0}, l.MinDF);
    f(FieldInfo{L, "AdImg", T::Text, "gotomail.gif", 0}, l.AdImg);
    f(FieldInfo{L, "AdTS", T::SizeStep, {}, 5}, l.AdTS);
    f(FieldInfo{L, "AdTC", T::Colour, {}, 0}, l.AdTC);
    f(FieldInfo{L, "AdDS", T::SizeStep, {}, 5}, l.AdDS);
    f(FieldInfo{L, "AdDC", T::Colour, {}, 0}, l.AdDC);
    f(FieldInfo{L, "AdTF", T::FontFace, Face, 0}, l.AdTF);
    f(FieldInfo{L, "AdDF", T::FontFace, Face, 0}, l.AdDF);
}

// Reads the 36 fields: missing keys give the defaults above, a choice out of its range gives
// NoChoice, a missing colour keeps the value held before, and a face goes through SelectFontFace.
// Texts are one line, as the tree's (OneLine: each control byte a blank, the blanks kept).
// The layout is Single only where the file says so (letter case aside); anything else is Frames.
// The e-mail choice likewise is Script or None where the file says so, anything else Links.
void ReadPageSettings(const ProfileFile& file, PageSettings& settings,
                      const std::vector<std::string>& installedFaces);
// The settings of a links file whose settings file holds none of them: every field its default
// above (a face through SelectFontFace), every colour the window colour, the frames layout and
// e-mail addresses as links.
PageSettings DefaultPageSettings(const std::vector<std::string>& installedFaces);
// Writes the 36 fields, the layout (Single as its key, Frames as no key at all) and the e-mail
// choice (Script or None as its key, Links as no key). A text is
// written one line, whatever it holds: nothing in it can end its key's line.
void WritePageSettings(ProfileFile& file, const PageSettings& settings);

// The face a font-face field takes: `face` when it is in the list (exact match), else its family
// when that is (a face stored with its foundry, "C059 [UKWN]"), else the list's first face, or
// empty for an empty list.
std::string SelectFontFace(std::string_view face, const std::vector<std::string>& installedFaces);

// The list of installed font faces the program offers: "Default" and every family once, by its
// family name (without the foundry in brackets that a list of families adds where two foundries
// have the same family), sorted without regard to letter case.
std::vector<std::string> FontFaceList(const std::vector<std::string>& families);

} // namespace quillory
