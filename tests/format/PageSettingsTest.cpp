/*
 * Checks how page settings pass between a PageSettings object and the text of a profile file, in
 * both directions. The table walked by ForEachField fixes the order, section and key of the 36
 * fields, and several tests lean on a field's position in it. Read parses a text over given
 * settings and Written turns settings into the text of an empty file, so most tests are a Read, a
 * look at the members and a Written. What a missing or unusable value becomes depends on the kind
 * of field: colours keep what they held, texts and choices take a default, and font faces must
 * also be in the list of installed faces.
 */
#include "format/PageSettings.h"

#include "format/ProfileFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace quillory {
namespace {

// Arial stands first and is therefore what an unknown face falls back to, while MS Sans Serif is
// the default for a missing key. Changing the order or removing either changes the expected values
// of the font tests.
const std::vector<std::string> Installed = {"Arial", "Courier New", "MS Sans Serif", "Times"};

// "Section.Key" of every field, in table order.
std::vector<std::string> FieldNames() {
    // Only the table's descriptions are used, so the values of the settings object do not matter.
    std::vector<std::string> names;
    PageSettings s;
    ForEachField(s, [&](const FieldInfo& info, auto&) {
        names.push_back(std::string(info.section) + "." + std::string(info.key));
    });
    return names;
}

// The lines of a profile file's text, CR LF removed.
std::vector<std::string> Lines(const std::string& text) {
    // Expects CR LF after each line, the last one included, as in the texts Written gives:
    // "a\r\nb\r\n" becomes "a" and "b" with no empty entry after them. A CR or LF standing alone
    // does not split a line but stays in it.
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// The settings are taken by value, so the caller's object stays as it was and can be compared or
// used again. They stand for what an earlier load left behind, which matters for the colours.
PageSettings Read(const std::string& text, PageSettings settings = {},
                  const std::vector<std::string>& faces = Installed) {
    ReadPageSettings(ProfileFile::Parse(text), settings, faces);
    return settings;
}

// Starts from an empty profile file, so the text holds only what WritePageSettings puts there.
// Tests about entries that were there before call WritePageSettings themselves on a parsed file.
std::string Written(const PageSettings& settings) {
    ProfileFile file;
    WritePageSettings(file, settings);
    return file.Text();
}

TEST(PageSettingsFields, ThirtySixInTableOrder) {
    const std::vector<std::string> names = FieldNames();
    // Stops the test here if the count is wrong, since front and back below need a list that is
    // not empty.
    ASSERT_EQ(names.size(), 36u);
    EXPECT_EQ(names.front(), "CatFrame.BGImg");
    EXPECT_EQ(names.back(), "LnkFrame.AdDF");
    // "CatFrame." and "LnkFrame." are both nine characters long. Positions 0 to 10 are the eleven
    // fields of the first section and 11 to 35 the twenty-five of the second, without any mixing.
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i].substr(0, 9), i < 11 ? "CatFrame." : "LnkFrame.") << names[i];
}

TEST(PageSettingsFields, InitialValues) {
    PageSettings s;
    // These are the values before any load: empty texts, the window colour, and -1 for a choice
    // not made. They differ from the defaults a load gives, such as 5 for a size.
    ForEachField(s, [](const FieldInfo& info, const auto& field) {
        // The branch is chosen when compiling, because a number cannot be compared with "".
        // Colours and choices are both numbers, so only the type in the table tells them apart.
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>)
            EXPECT_EQ(field, "") << info.key;
        else if (info.type == FieldType::Colour)
            EXPECT_EQ(field, -2147483643) << info.key;
        else
            EXPECT_EQ(field, -1) << info.key;
    });
    // The same colour written in hexadecimal: 0x80000005 is 2147483653, and less 4294967296 that
    // is -2147483643 as a signed 32-bit number.
    EXPECT_EQ(s.CatFrame.BGCol, static_cast<std::int32_t>(0x80000005u));
}

// Every member is stored under its own key: a field bound to the wrong key would still read
// back, but the pages would style the wrong entry.
TEST(PageSettingsFields, EachMemberIsStoredUnderItsOwnKey) {
    PageSettings s;
    auto& c = s.CatFrame;
    auto& l = s.LnkFrame;
    // Texts and faces hold their own name; numbers hold their position in the table.
    c.BGImg = "CatFrame.BGImg";
    c.BGCol = 1;
    c.Width = "CatFrame.Width";
    // Neither this 3 nor the sizes from 16 on are values that reading would accept. The writer
    // puts numbers down as they are, which is what lets a position serve as a marker here.
    c.WType = 3;
    c.ABImg = "CatFrame.ABImg";
    c.LnkImg = "CatFrame.LnkImg";
    c.LnkSize = 6;
    c.LnkCol = 7;
    c.ALnkCol = 8;
    c.VLnkCol = 9;
    c.LnkFont = "CatFrame.LnkFont";
    l.BGImg = "LnkFrame.BGImg";
    l.BGCol = 12;
    l.LnkFCol = 13;
    l.CatFont = "LnkFrame.CatFont";
    l.MainImg = "LnkFrame.MainImg";
    l.MainTS = 16;
    l.MainTC = 17;
    l.MainDS = 18;
    l.MainDC = 19;
    l.MainTF = "LnkFrame.MainTF";
    l.MainDF = "LnkFrame.MainDF";
    l.MinImg = "LnkFrame.MinImg";
    l.MinTS = 23;
    l.MinTC = 24;
    l.MinDS = 25;
    l.MinDC = 26;
    l.MinTF = "LnkFrame.MinTF";
    l.MinDF = "LnkFrame.MinDF";
    l.AdImg = "LnkFrame.AdImg";
    l.AdTS = 30;
    l.AdTC = 31;
    l.AdDS = 32;
    l.AdDC = 33;
    l.AdTF = "LnkFrame.AdTF";
    l.AdDF = "LnkFrame.AdDF";

    const std::vector<std::string> names = FieldNames();
    const std::vector<std::string> lines = Lines(Written(s));
    // Two section headers and 36 fields. Should a line be missing or added, the test ends before
    // the lines and the names are matched up wrongly.
    ASSERT_EQ(lines.size(), 38u);
    std::size_t field = 0;
    for (const std::string& line : lines) {
        if (line == "[CatFrame]" || line == "[LnkFrame]")
            continue;
        const std::string& name = names[field];
        // Drops the nine characters of the section and its point, so "LnkFrame.MainTS" leaves
        // "MainTS".
        const std::string key = name.substr(9);
        // The key must be the one the table has at this position. The test stops at the first
        // mismatch because each later line would then be compared with the wrong name.
        ASSERT_EQ(line.substr(0, key.size() + 1), key + "=");
        const std::string value = line.substr(key.size() + 1);
        // A value of digits only is taken for a position and anything else for a field's name.
        // BGImg and BGCol occur in both sections, and only the full name or the position shows a
        // mix-up there: BGCol must be 1 in the first section and 12 in the second.
        const bool number = !value.empty() && value.find_first_not_of("0123456789") == value.npos;
        EXPECT_EQ(value, number ? std::to_string(field) : name) << name;
        ++field;
    }
}

// The full text a settings file receives: section order, key order, key spelling, defaults.
TEST(PageSettingsRead, FileWithoutTheSectionsGivesTheDefaultsAndKeepsColours) {
    PageSettings before;
    int n = 0;
    // Gives each field a value that can be recognised later: texts become "old " and their key,
    // numbers 1000 plus their position. The counter runs on for texts too, so CatFrame.BGCol gets
    // 1001 and LnkFrame.BGCol 1012.
    ForEachField(before, [&](const FieldInfo& info, auto& field) {
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>)
            field = "old " + std::string(info.key);
        else
            field = 1000 + n;
        ++n;
    });
    const PageSettings after = Read("[Images]\r\nIm0=0\r\nIm1=6\r\n", before);

    // The four-digit numbers are the colours, still holding what they were filled with. No "old"
    // text and no other number above 1000 is left, so texts, faces and choices have all gone to
    // their defaults.
    EXPECT_EQ(Written(after), "[CatFrame]\r\n"
                              "BGImg=back.jpg\r\n"
                              "BGCol=1001\r\n"
                              "Width=30\r\n"
                              "WType=0\r\n"
                              "ABImg=addr.gif\r\n"
                              "LnkImg=cat.gif\r\n"
                              "LnkSize=5\r\n"
                              "LnkCol=1007\r\n"
                              "ALnkCol=1008\r\n"
                              "VLnkCol=1009\r\n"
                              "LnkFont=MS Sans Serif\r\n"
                              "[LnkFrame]\r\n"
                              "BGImg=back.jpg\r\n"
                              "BGCol=1012\r\n"
                              "LnkFCol=1013\r\n"
                              "CatFont=MS Sans Serif\r\n"
                              "MainImg=gotomain.gif\r\n"
                              "MainTS=5\r\n"
                              "MainTC=1017\r\n"
                              "MainDS=5\r\n"
                              "MainDC=1019\r\n"
                              "MainTF=MS Sans Serif\r\n"
                              "MainDF=MS Sans Serif\r\n"
                              "MinImg=gotomin.gif\r\n"
                              "MinTS=5\r\n"
                              "MinTC=1024\r\n"
                              "MinDS=5\r\n"
                              "MinDC=1026\r\n"
                              "MinTF=MS Sans Serif\r\n"
                              "MinDF=MS Sans Serif\r\n"
                              "AdImg=gotomail.gif\r\n"
                              "AdTS=5\r\n"
                              "AdTC=1031\r\n"
                              "AdDS=5\r\n"
                              "AdDC=1033\r\n"
                              "AdTF=MS Sans Serif\r\n"
                              "AdDF=MS Sans Serif\r\n");
}

// Nothing was loaded before, so the value the colours keep is the one a new PageSettings starts
// with. It is written as an ordinary number and not left out.
TEST(PageSettingsRead, FirstLoadKeepsTheWindowColourAndWritesIt) {
    const PageSettings s = Read("");
    EXPECT_EQ(s.CatFrame.BGCol, -2147483643);
    EXPECT_EQ(s.LnkFrame.AdDC, -2147483643);
    // The line ends on both sides make the search match a whole line and not a part of a longer
    // one.
    EXPECT_NE(Written(s).find("\r\nBGCol=-2147483643\r\n"), std::string::npos);
}

TEST(PageSettingsRead, ColourKeepsTheValueOfThePreviousLoad) {
    PageSettings s = Read("[CatFrame]\r\nBGCol=255\r\n[LnkFrame]\r\nMinTC=0\r\n");
    EXPECT_EQ(s.CatFrame.BGCol, 255);
    EXPECT_EQ(s.LnkFrame.MinTC, 0);

    // The second load starts from the result of the first. BGCol is not named and stays 255; MinTC
    // is named and becomes -1, which for a colour is a value like any other and not the mark for
    // no choice.
    s = Read("[CatFrame]\r\nWidth=40\r\n[LnkFrame]\r\nMinTC=-1\r\n", s);
    EXPECT_EQ(s.CatFrame.BGCol, 255);
    EXPECT_EQ(s.CatFrame.Width, "40");
    EXPECT_EQ(s.LnkFrame.MinTC, -1);
}

TEST(PageSettingsRead, ColourValues) {
    struct Case {
        const char* stored;
        std::int32_t expected;
        const char* written;
    };
    // Numbers may be decimal or hexadecimal with 0x or $ in front, and leading blanks are skipped.
    // A value from 0x80000000 up to 32 bits turns negative. 4294967296 is 2 to the power of 32,
    // the first number too large, and counts as no value at all. Whatever the form read, the text
    // written is decimal.
    const Case cases[] = {
        {"0xFF", 255, "255"},
        {"$FF0000", 0xFF0000, "16711680"},
        {"-2147483643", -2147483643, "-2147483643"},
        {"0x80000005", -2147483643, "-2147483643"},
        {"  42", 42, "42"},
        {"", 7, "7"},           // empty: the value held before
        {"red", 7, "7"},        // not a number: the value held before
        {"4294967296", 7, "7"}, // beyond 32 bits
    };
    for (const Case& c : cases) {
        PageSettings before;
        // 7 is neither the initial colour nor one of the stored values, so finding it afterwards
        // means that the old value was kept.
        before.LnkFrame.MainTC = 7;
        const PageSettings s =
            Read(std::string("[LnkFrame]\r\nMainTC=") + c.stored + "\r\n", before);
        EXPECT_EQ(s.LnkFrame.MainTC, c.expected) << c.stored;
        EXPECT_NE(Written(s).find(std::string("\r\nMainTC=") + c.written + "\r\n"),
                  std::string::npos)
            << c.stored;
    }
}

TEST(PageSettingsRead, ChoicesOutOfRangeBecomeNoChoice) {
    struct Case {
        const char* stored;
        std::int32_t widthUnit;
        std::int32_t sizeStep;
    };
    // The width unit allows 0 and 1, the size step 0 to 10. A number outside becomes -1, while a
    // text that is no number gives the default, 0 or 5. "$A" is read as 10, so it is a valid size
    // step but no valid width unit.
    const Case cases[] = {
        {"0", 0, 0},    {"1", 1, 1},    {"2", -1, 2},   {"7", -1, 7},
        {"10", -1, 10}, {"11", -1, -1}, {"-1", -1, -1}, {"-5", -1, -1},
        {"$A", -1, 10}, {"", 0, 5},     {"x", 0, 5}, // not a number: the table's default
    };
    for (const Case& c : cases) {
        // One stored text goes into three keys at once, so that both ranges, and the size step in
        // both sections, are tried with the same input.
        const PageSettings s =
            Read(std::string("[CatFrame]\r\nWType=") + c.stored + "\r\nLnkSize=" + c.stored +
                 "\r\n[LnkFrame]\r\nMainTS=" + c.stored + "\r\n");
        EXPECT_EQ(s.CatFrame.WType, c.widthUnit) << c.stored;
        EXPECT_EQ(s.CatFrame.LnkSize, c.sizeStep) << c.stored;
        EXPECT_EQ(s.LnkFrame.MainTS, c.sizeStep) << c.stored;
    }
}

TEST(PageSettingsRead, NoChoiceIsWrittenBackAsMinusOne) {
    const PageSettings s = Read("[CatFrame]\r\nWType=7\r\n[LnkFrame]\r\nMainTS=-1\r\n");
    // The value no choice is kept in the file and not replaced by the default. The 7 read for
    // WType is gone for good: the next load finds -1.
    const std::string text = Written(s);
    EXPECT_NE(text.find("\r\nWType=-1\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nMainTS=-1\r\n"), std::string::npos);
}

TEST(PageSettingsRead, TextsAreReadWhole) {
    // Long enough to show that a value is not cut at some fixed length.
    const std::string longName(3000, 'i');
    // Blanks around a value belong to it, and the byte E9 passes through as it is. MainImg is left
    // out on purpose: only a missing key brings the default, an empty one does not.
    const PageSettings s = Read("[CatFrame]\r\n"
                                "BGImg=\r\n"
                                "ABImg=  spaced name.gif  \r\n"
                                "LnkImg=" +
                                longName +
                                "\r\n"
                                "[LnkFrame]\r\n"
                                "AdImg=caf\xE9.gif\r\n");
    EXPECT_EQ(s.CatFrame.BGImg, ""); // present but empty: no default
    EXPECT_EQ(s.CatFrame.ABImg, "  spaced name.gif  ");
    EXPECT_EQ(s.CatFrame.LnkImg, longName);
    EXPECT_EQ(s.LnkFrame.AdImg, "caf\xE9.gif");
    EXPECT_EQ(s.LnkFrame.MainImg, "gotomain.gif");
}

// Texts are one line each, as the tree's: a control byte read from a file, or set from anywhere,
// is a blank, and never ends the line of its key in the file written. Blanks stay where they are.
TEST(PageSettingsRead, ControlBytesInTextsAreBlanksReadOrWritten) {
    // The literal is split after \x7f because the c that follows is a hexadecimal digit and would
    // be read as part of the escape. CR, DEL, TAB and 01 each become one blank, and the blanks
    // next to them stay, so there are two before the d and two after it.
    const PageSettings read = Read("[CatFrame]\r\nBGImg= a\rb\x7f"
                                   "c\t d\x01 \r\n[LnkFrame]\r\nMinImg=\x7f\r\n");
    EXPECT_EQ(read.CatFrame.BGImg, " a b c  d  ");
    // A text made of a control byte alone becomes one blank. It is neither empty nor replaced by
    // the default.
    EXPECT_EQ(read.LnkFrame.MinImg, " ");

    PageSettings set;
    // These values would add a section and keys of their own if their line ends reached the file.
    // Each byte becomes one blank, so CR LF leaves two blanks and a lone LF one.
    set.CatFrame.LnkImg = "mine.jpg\r\n[Images]\r\nIm2=0";
    set.LnkFrame.MainTF = "Times\n[x]\nAdTS=1";
    set.CatFrame.Width = "\r30\n";
    const std::vector<std::string> lines = Lines(Written(set));
    // Compares whole lines, so "[Images]" inside the LnkImg value does not count as a section
    // header.
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("LnkImg=mine.jpg  [Images]  Im2=0"));
    EXPECT_TRUE(has("MainTF=Times [x] AdTS=1"));
    EXPECT_TRUE(has("Width= 30 "));
    EXPECT_FALSE(has("[Images]"));
    EXPECT_FALSE(has("[x]"));
    EXPECT_EQ(lines.size(), 38u); // two section headers and the 36 fields
}

TEST(PageSettingsLayout, SingleOnlyWhereTheFileSaysSo) {
    // The section, the key and the value are matched without regard to letter case, and blanks
    // around the value are ignored. The value must otherwise be the whole word, so "Single Page"
    // is not Single, and the key counts only in [Page].
    const std::pair<std::string, PageLayout> cases[] = {
        {"", PageLayout::Frames},
        {"[Page]\r\nLayout=Single\r\n", PageLayout::Single},
        {"[page]\r\nlayout= single \r\n", PageLayout::Single},
        {"[Page]\r\nLayout=Frames\r\n", PageLayout::Frames},
        {"[Page]\r\nLayout=Single Page\r\n", PageLayout::Frames},
        {"[Page]\r\nLayout=\r\n", PageLayout::Frames},
        {"[LnkFrame]\r\nLayout=Single\r\n", PageLayout::Frames}};
    for (const auto& [text, layout] : cases) {
        PageSettings before;
        before.Layout = PageLayout::Single; // a missing key is Frames, whatever came before
        EXPECT_EQ(Read(text, before).Layout, layout) << text;
    }
}

TEST(PageSettingsLayout, OnlyTheSinglePageIsWritten) {
    PageSettings settings = Read("");
    const std::string frames = Written(settings);
    // Frames is shown by the absence of the key, so settings with that layout give a file without
    // a [Page] section.
    EXPECT_EQ(frames.find("Layout"), std::string::npos);
    settings.Layout = PageLayout::Single;
    const std::string single = Written(settings);
    EXPECT_TRUE(single.ends_with("AdDF=MS Sans Serif\r\n[Page]\r\nLayout=Single\r\n")) << single;

    // Back to frames: the key goes, and its section with it, unless something else is in it.
    ProfileFile file = ProfileFile::Parse(single);
    // Written into the parsed file and not a new one, since the point is that an entry already
    // there is taken out.
    settings.Layout = PageLayout::Frames;
    WritePageSettings(file, settings);
    EXPECT_EQ(file.Text(), frames);
    // [Page] is the last section of the text, so the line added at the end falls into it. The
    // section must then stay for the sake of that entry, without Layout.
    file = ProfileFile::Parse(single + "Mine=1\r\n");
    WritePageSettings(file, settings);
    EXPECT_EQ(file.Text(), frames + "[Page]\r\nMine=1\r\n");
}

// The e-mail choice sits beside the layout: read where the file names it, written only when it
// is not Links, and gone again (with a section it alone held) once it is.
TEST(PageSettingsEmail, StoredBesideTheLayoutOnlyWhenNotLinks) {
    const std::pair<std::string, EmailDisplay> cases[] = {
        {"", EmailDisplay::Links},
        {"[Page]\r\nEmail=Script\r\n", EmailDisplay::Script},
        {"[page]\r\nemail= none \r\n", EmailDisplay::None},
        {"[Page]\r\nEmail=Links\r\n", EmailDisplay::Links},
        {"[Page]\r\nEmail=Hidden\r\n", EmailDisplay::Links},
        {"[LnkFrame]\r\nEmail=Script\r\n", EmailDisplay::Links}};
    for (const auto& [text, email] : cases) {
        PageSettings before;
        before.Email = EmailDisplay::None; // a missing key is Links, whatever came before
        EXPECT_EQ(Read(text, before).Email, email) << text;
    }

    PageSettings settings = Read("");
    const std::string links = Written(settings);
    EXPECT_EQ(links.find("Email"), std::string::npos);
    // With both keys set they share one section, Layout before Email. Below, setting both back
    // removes both keys and leaves the section empty, so it goes as well and the text equals the
    // one from the start.
    settings.Layout = PageLayout::Single;
    settings.Email = EmailDisplay::Script;
    const std::string script = Written(settings);
    EXPECT_TRUE(
        script.ends_with("AdDF=MS Sans Serif\r\n[Page]\r\nLayout=Single\r\nEmail=Script\r\n"))
        << script;
    EXPECT_EQ(Read(script).Email, EmailDisplay::Script);
    settings.Email = EmailDisplay::None;
    EXPECT_TRUE(Written(settings).ends_with("[Page]\r\nLayout=Single\r\nEmail=None\r\n"));

    ProfileFile file = ProfileFile::Parse(script);
    settings.Layout = PageLayout::Frames;
    settings.Email = EmailDisplay::Links;
    WritePageSettings(file, settings);
    EXPECT_EQ(file.Text(), links);
}

TEST(PageSettingsFonts, StoredFaceResolvesAgainstTheInstalledList) {
    struct Case {
        const char* line; // the LnkFont entry, or nothing for a missing key
        const char* expected;
    };
    // A face must match an installed one exactly: other letter case or a blank at the end makes it
    // unknown, and an unknown or empty name gives Arial, the first of the list. A missing key is
    // different, as it asks for the default face first.
    const Case cases[] = {
        {"LnkFont=Times", "Times"},
        {"LnkFont=MS Sans Serif", "MS Sans Serif"},
        {"", "MS Sans Serif"}, // missing key: the default face, installed here
        {"LnkFont=Wingdings", "Arial"},
        {"LnkFont=", "Arial"},
        {"LnkFont=ms sans serif", "Arial"},
        {"LnkFont=Times ", "Arial"},
    };
    for (const Case& c : cases) {
        const PageSettings s = Read(std::string("[CatFrame]\r\n") + c.line + "\r\n");
        EXPECT_EQ(s.CatFrame.LnkFont, c.expected) << c.line;
        // The face found is what gets written, so the stored name that was not installed is lost
        // with the next save.
        EXPECT_NE(Written(s).find(std::string("\r\nLnkFont=") + c.expected + "\r\n"),
                  std::string::npos);
    }
}

TEST(PageSettingsFonts, DefaultFaceNotInstalledGivesTheFirstFace) {
    // The list is used in the order given, without sorting: Zapf is taken although Arial would
    // come first by name.
    const PageSettings s = Read("", {}, {"Zapf", "Arial"});
    EXPECT_EQ(s.LnkFrame.CatFont, "Zapf");
}

TEST(PageSettingsFonts, EmptyListGivesEmptyFaces) {
    // With no installed faces there is nothing to fall back to, so even a face named in the file
    // gives an empty text instead of an error.
    const PageSettings s = Read("[CatFrame]\r\nLnkFont=Arial\r\n", {}, {});
    EXPECT_EQ(s.CatFrame.LnkFont, "");
    EXPECT_EQ(s.LnkFrame.AdDF, "");
    EXPECT_EQ(SelectFontFace("", {}), "");
}

TEST(PageSettingsFonts, FaceListAddsDefaultAndSortsWithoutCase) {
    // Repeated names are dropped and Default is put in at its sorted place, between courier and
    // Times. The order ignores letter case, so arial comes before Arial Black.
    EXPECT_EQ(
        FontFaceList({"Times", "arial", "Arial Black", "Arial Black", "courier", "Zapf"}),
        (std::vector<std::string>{"arial", "Arial Black", "courier", "Default", "Times", "Zapf"}));
    EXPECT_EQ(FontFaceList({}), std::vector<std::string>{"Default"});
    // Default is sorted in like the other names: the third letters c, f and j put it after Deco
    // and before DejaVu Sans.
    EXPECT_EQ(FontFaceList({"DejaVu Sans", "Dingbats", "Deco"}),
              (std::vector<std::string>{"Deco", "Default", "DejaVu Sans", "Dingbats"}));
}

// Where two foundries make a family, the list of families names it twice with the foundry in
// brackets; a page can only name the family, once.
TEST(PageSettingsFonts, FaceListNamesEachFamilyOnceWithoutItsFoundry) {
    // Only a bracket that closes at the end and has a name before it is cut off, so "[Odd]" and
    // "Odd [x" stay whole. Names are the same only in the same letter case: the two Arial become
    // one, and arial stays beside it. The bracket sorts after the letters, as it does when they
    // are compared as capitals.
    EXPECT_EQ(FontFaceList({"C059 [UKWN]", "C059 [URW ]", "D050000L [URW ]", "Nimbus Sans [UKWN]",
                            "Arial", "Nimbus Sans [URW ]", "arial", "Arial", "[Odd]", "Odd [x"}),
              (std::vector<std::string>{"Arial", "arial", "C059", "D050000L", "Default",
                                        "Nimbus Sans", "Odd [x", "[Odd]"}));
    // A face stored with its foundry is taken as its family.
    const std::vector<std::string> faces = FontFaceList({"C059 [UKWN]", "C059 [URW ]", "Zapf"});
    EXPECT_EQ(SelectFontFace("C059 [UKWN]", faces), "C059");
    EXPECT_EQ(SelectFontFace("C059", faces), "C059");
    // The foundry is dropped from the stored name as well, even where the list was made from the
    // plain family name.
    EXPECT_EQ(SelectFontFace("Zapf [URW ]", faces), "Zapf");
    // Nimbus is not in the list even without its foundry, so the first face is taken. The list is
    // C059, Default and Zapf.
    EXPECT_EQ(SelectFontFace("Nimbus [URW ]", faces), "C059");
}

} // namespace
} // namespace quillory
