/*
 * Checks how INI-style settings text is parsed, queried, edited and saved, by comparing results
 * with literal strings byte for byte. Most tests build a ProfileFile from a string, act on it
 * through the read, write or erase calls, and compare Text(), which shows the order, blank lines
 * and comments that survived. Tests of disk behaviour put raw bytes in a TempDir first, then go
 * through Load, Read or Save. The streamed-section tests name one section whose lines go to a
 * callback instead of being kept, and ForEachEntry splits those lines into keys and values. Tests
 * share no state, so they can run in any order.
 */
#include "format/ProfileFile.h"

#include "TestSupport.h"

#include "model/Error.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quillory {
namespace {

namespace fs = std::filesystem;

using test::ListFolder;
using test::TempDir;

// Binary mode keeps the bytes exactly as given: in text mode Windows would turn "\n" into "\r\n"
// and spoil the LF-only cases. The stream is a temporary, so the file is flushed and closed when
// the statement ends, before a test reads it. Existing content is replaced. A failed write is not
// reported here and would show up only in the test's later checks.
void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// --- Integers ---------------------------------------------------------------------------------

struct IntegerCase {
    std::string text;
    // Empty means that the text must be refused as an integer, which is different from an expected
    // 0.
    std::optional<std::int32_t> expected;
};

// Holds no state of its own; it only binds IntegerCase as the parameter type, so that the table
// further down runs as one test per row.
class ProfileIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ProfileIntegerTest, ParsesOrRefuses) {
    const IntegerCase& c = GetParam();
    // Comparing two optionals checks both things at once: whether the text was accepted, and the
    // number it gave.
    EXPECT_EQ(ParseProfileInteger(c.text), c.expected) << '"' << c.text << '"';

    // Through a file, a refused value gives the default.
    const ProfileFile file = ProfileFile::Parse("[S]\r\nk=" + c.text + "\r\n");
    // 77 is not the expected number of any row, so getting it back proves that the default was
    // used. For example "0x100000000" must give 77, while "   12" must give 12 although its blanks
    // come right after the equals sign.
    EXPECT_EQ(file.ReadInteger("S", "k", 77), c.expected.value_or(77)) << '"' << c.text << '"';
}

// Hexadecimal is limited by value and not by digit count: "0x0000000001" has ten digits and is 1,
// while "0x100000000" needs 33 bits and is refused. From 0x80000000 up the pattern turns negative:
// 0x80000005 is 2147483653, less 4294967296 gives -2147483643. Leading blanks are accepted but a
// trailing one is not, and a sign cannot be combined with a hexadecimal prefix.
INSTANTIATE_TEST_SUITE_P(
    ProfileFileIntegers, ProfileIntegerTest,
    ::testing::Values(
        // decimal, signs, leading spaces
        IntegerCase{"0", 0}, IntegerCase{"42", 42}, IntegerCase{"+42", 42}, IntegerCase{"-42", -42},
        IntegerCase{"007", 7}, IntegerCase{"   12", 12}, IntegerCase{"  -3", -3},
        // 32-bit limits
        IntegerCase{"2147483647", 2147483647}, IntegerCase{"-2147483648", INT32_MIN},
        IntegerCase{"2147483648", std::nullopt}, IntegerCase{"-2147483649", std::nullopt},
        IntegerCase{"99999999999999999999", std::nullopt},
        // hexadecimal, read as a 32-bit pattern
        IntegerCase{"0xFF", 255}, IntegerCase{"0Xff", 255}, IntegerCase{"$1f", 31},
        IntegerCase{"0x0", 0}, IntegerCase{"$0", 0}, IntegerCase{"0x7FFFFFFF", INT32_MAX},
        IntegerCase{"0x80000005", -2147483643}, IntegerCase{"$FFFFFFFF", -1},
        IntegerCase{"0x0000000001", 1}, IntegerCase{"0x100000000", std::nullopt},
        IntegerCase{"  0x10", 16},
        // "0x" and "$" alone carry no digits
        IntegerCase{"0x", std::nullopt}, IntegerCase{"$", std::nullopt},
        // junk
        IntegerCase{"", std::nullopt}, IntegerCase{"   ", std::nullopt},
        IntegerCase{"+", std::nullopt}, IntegerCase{"-", std::nullopt},
        IntegerCase{"12abc", std::nullopt}, IntegerCase{"12 ", std::nullopt},
        IntegerCase{"1.5", std::nullopt}, IntegerCase{"0xFG", std::nullopt},
        IntegerCase{"-0x5", std::nullopt}, IntegerCase{"$-5", std::nullopt},
        IntegerCase{"--1", std::nullopt}, IntegerCase{"abc", std::nullopt}));

TEST(ProfileIntegerRead, MissingKeyOrSectionGivesDefault) {
    const ProfileFile file = ProfileFile::Parse("[S]\r\nk=5\r\n");
    EXPECT_EQ(file.ReadInteger("S", "other", -9), -9);
    EXPECT_EQ(file.ReadInteger("T", "k", -9), -9);
    // A default-constructed ProfileFile can be queried at once and behaves like an empty file.
    EXPECT_EQ(ProfileFile().ReadInteger("S", "k", 3), 3);
}

// --- Reading ----------------------------------------------------------------------------------

TEST(ProfileFileRead, DefaultOnlyWhenSectionOrKeyIsMissing) {
    const ProfileFile file = ProfileFile::Parse("[Present]\r\n"
                                                "empty=\r\n"
                                                "value=text\r\n"
                                                "no equals sign\r\n");
    EXPECT_EQ(file.ReadString("Missing", "value", "dflt"), "dflt");
    EXPECT_EQ(file.ReadString("Present", "missing", "dflt"), "dflt");
    // A line without an equals sign defines no key, so asking for its whole text as a name still
    // gives the default.
    EXPECT_EQ(file.ReadString("Present", "no equals sign", "dflt"), "dflt");
    // A key with nothing after the equals sign is present with an empty value. Callers therefore
    // cannot rely on the default to replace a blank setting.
    EXPECT_EQ(file.ReadString("Present", "empty", "dflt"), "");
    EXPECT_EQ(file.ReadString("Present", "value", "dflt"), "text");
}

TEST(ProfileFileRead, NamesMatchWithoutRegardToCaseOfAToZ) {
    // "\xE9" is a single byte, the accented e of the Western Windows code page, so the names here
    // are 8-bit text and not UTF-8. The bracket after it is no hexadecimal digit and so ends the
    // escape.
    const ProfileFile file = ProfileFile::Parse("[LnkFiles]\r\n"
                                                "N1=upper key\r\n"
                                                "[Caf\xE9]\r\n"
                                                "k=accented\r\n");
    EXPECT_EQ(file.ReadString("lnkfiles", "n1", ""), "upper key");
    EXPECT_EQ(file.ReadString("LNKFILES", "N1", ""), "upper key");
    // The plain letters fold while the byte E9 is equal on both sides, so the names match.
    EXPECT_EQ(file.ReadString("CAF\xE9", "K", ""), "accented");
    // Only a to z fold: an accented letter in the other case is another name.
    EXPECT_EQ(file.ReadString("CAF\xC9", "k", "none"), "none");
}

TEST(ProfileFileRead, FirstSectionAndFirstKeyOfANameCount) {
    // With case ignored, "K" repeats "k" and "[s]" repeats "[S]", which makes both of them
    // duplicates.
    const ProfileFile file = ProfileFile::Parse("[S]\r\n"
                                                "k=first\r\n"
                                                "K=second\r\n"
                                                "[s]\r\n"
                                                "k=other section\r\n"
                                                "only=in second\r\n");
    EXPECT_EQ(file.ReadString("S", "k", ""), "first");
    // The lookup stops at the first section of the name even when the key is not in it; sections
    // of the same name are not merged.
    EXPECT_EQ(file.ReadString("S", "only", "dflt"), "dflt");
}

TEST(ProfileFileRead, LfOnlyAndCrLfFilesReadAlike) {
    const std::string crlf = "[A]\r\nx=1\r\ny=two words\r\n[B]\r\nz=\r\n";
    // Differs from the other text in two ways: its lines end in LF alone, and the last line has no
    // end at all.
    const std::string lf = "[A]\nx=1\ny=two words\n[B]\nz=";
    for (const std::string& text : {crlf, lf}) {
        const ProfileFile file = ProfileFile::Parse(text);
        EXPECT_EQ(file.ReadInteger("A", "x", 0), 1);
        EXPECT_EQ(file.ReadString("A", "y", ""), "two words");
        EXPECT_EQ(file.ReadString("B", "z", "dflt"), "");
        // Text() ends its lines with CR LF whatever was read, and supplies the missing last line
        // end, so both inputs come out as the same bytes.
        EXPECT_EQ(file.Text(), crlf);
    }
}

// A UTF-8 byte order mark at the start of the file is read as nothing, and none is written; the
// same bytes anywhere else are text.
TEST(ProfileFileRead, AByteOrderMarkAtTheStartIsReadAsNothing) {
    const std::string bom = "\xEF\xBB\xBF";
    const ProfileFile file = ProfileFile::Parse(bom + "[CatFrame]\r\nBGImg=" + bom + "x\r\n");
    // The mark inside the value is not at the start of the file, so it stays part of the value.
    EXPECT_EQ(file.ReadString("CatFrame", "BGImg", "dflt"), bom + "x");
    EXPECT_EQ(file.Text(), "[CatFrame]\r\nBGImg=" + bom + "x\r\n");
    EXPECT_EQ(ProfileFile::Parse(bom).Text(), "");
    EXPECT_EQ(ProfileFile::Parse(bom + "; top\r\n").Text(), "; top\r\n");
    // Marks upon marks are nothing too: written back, none would start the file.
    EXPECT_EQ(ProfileFile::Parse(bom + bom + "[A]\r\n").Text(), "[A]\r\n");
    // Even a blank line ahead of the mark is enough to make it ordinary text, which must then be
    // written back.
    EXPECT_EQ(ProfileFile::Parse("\r\n" + bom + "[A]\r\n").Text(), "\r\n" + bom + "[A]\r\n");

    // Read from the disk, with the streamed section first.
    TempDir dir;
    const std::string path = dir.File("bom.Ini");
    // The mark stands directly before the header of the streamed section. Unless it is dropped
    // before headers are recognised, "[Images]" would not be found and nothing would be handed
    // over.
    PutFile(path, bom + "[Images]\r\nIm0=3\r\n[CatFrame]\r\nBGCol=255\r\n");
    std::vector<std::string> handed;
    const std::optional<ProfileFile> read =
        ProfileFile::Read(path, "Images", [&](std::string_view lines) {
            ProfileFile::ForEachEntry(lines, [&](std::string_view key, std::string_view value) {
                // Key and value arrive as views, so they are copied into a string that does not
                // depend on how long the callback's text lives.
                handed.push_back(std::string(key) + "=" + std::string(value));
            });
        });
    ASSERT_TRUE(read);
    EXPECT_EQ(handed, std::vector<std::string>{"Im0=3"});
    EXPECT_EQ(read->Text(), "[CatFrame]\r\nBGCol=255\r\n");
    // Replaces the same file, this time with LF line ends and no streamed section, to cover the
    // plain Load path as well.
    PutFile(path, bom + "[CatFrame]\nBGCol=255\n");
    EXPECT_EQ(ProfileFile::Load(path).ReadInteger("CatFrame", "BGCol", 0), 255);
}

TEST(ProfileFileRead, MissingFileReadsAsEmpty) {
    TempDir dir;
    // Load turns an absent file into an empty ProfileFile, whereas Read reports it with an empty
    // optional, as the test of reading in pieces checks.
    const ProfileFile file = ProfileFile::Load(dir.File("absent.Ini"));
    EXPECT_EQ(file.ReadString("S", "k", "dflt"), "dflt");
    EXPECT_EQ(file.Text(), "");
    EXPECT_TRUE(ListFolder(dir.path()).empty()); // reading creates nothing
}

// A file read from the disk a piece at a time reads as its whole text parses: a streamed section
// far longer than a piece, with lines that hold a '[' and still open no section, a kept line
// longer than a piece, a CR LF at a piece's end, and a last line without its end.
TEST(ProfileFileRead, AFileReadInPiecesReadsAsItsWholeText) {
    TempDir dir;
    std::string text = "Top=1\r\n[Images]\r\n";
    // These entries come to 658,890 bytes. Values run from 0 to 11, so line lengths vary and line
    // ends do not fall at regular offsets.
    for (int k = 0; k < 60000; ++k)
        text += "Im" + std::to_string(k) + "=" + std::to_string(k % 12) + "\r\n";
    // Four odd lines: a bracketed value, a line that is no entry, a key with blanks on both sides,
    // and a value followed by two CRs. Only the CR next to the LF belongs to the line end; the
    // other stays in the value.
    text += "Im60000=[x]\r\nno entry\r\n\t Im60001 = 4\r\nIm60002=[y\r\r\n";
    // The repeated Images section must be neither handed over nor kept, so its Im0=99 may appear
    // in no result.
    text += "[Long]\r\nValue=" + std::string(700000, 'v') + "\r\n[Images]\r\nIm0=99\r\n";
    text += "[Last]\nEnd=no line end";
    const std::string path = dir.File("big.Ini");
    PutFile(path, text);

    std::vector<std::pair<std::string, std::string>> whole, pieces;
    // Builds a visitor that appends to the given vector by reference, so the parsed text and the
    // file are collected by the same code. The vector has to outlive the visitor, which holds here
    // because both are declared before it.
    const auto into = [](auto& entries) {
        return [&entries](std::string_view lines) {
            ProfileFile::ForEachEntry(lines, [&](std::string_view key, std::string_view value) {
                entries.emplace_back(key, value);
            });
        };
    };
    // The parse from memory is the yardstick: the file read in pieces must give the same kept text
    // and the same entries.
    const ProfileFile parsed = ProfileFile::Parse(text, "Images", into(whole));
    const std::optional<ProfileFile> read = ProfileFile::Read(path, "Images", into(pieces));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Text(), parsed.Text());
    EXPECT_EQ(read->ReadString("Last", "End", ""), "no line end");
    EXPECT_EQ(read->ReadString("Long", "Value", "").size(), 700000u);
    // 60000 numbered entries plus Im60000, Im60001 and Im60002; the line "no entry" adds none.
    // This is an ASSERT because the checks below index up to 60002 and would run past the end of a
    // shorter vector.
    ASSERT_EQ(pieces.size(), 60003u);
    EXPECT_EQ(pieces, whole);
    using Entry = std::pair<std::string, std::string>;
    EXPECT_EQ(pieces[60000], Entry("Im60000", "[x]"));
    EXPECT_EQ(pieces[60001], Entry("Im60001", " 4"));
    EXPECT_EQ(pieces[60002], Entry("Im60002", "[y\r")); // as a kept line's value would be
    EXPECT_FALSE(ProfileFile::Read(dir.File("absent.Ini")));

    // The pieces themselves: whole lines each, and all the bytes in order.
    std::string joined;
    bool wholeLines = true;
    ASSERT_TRUE(ReadFileInLines(path, [&](std::string_view piece) {
        // Looks at the end of the previous piece when the next one arrives, so the last piece is
        // exempt. It has to be, since the text ends without a line end.
        if (!joined.empty() && joined.back() != '\n')
            wholeLines = false;
        joined += piece;
    }));
    EXPECT_TRUE(wholeLines);
    EXPECT_EQ(joined, text);
}

// --- Values round trip ------------------------------------------------------------------------

TEST(ProfileFileValues, RoundTripByteForByteThroughTheDisk) {
    // A value is everything after the first equals sign, untrimmed: the line "v3=a=b=c" must read
    // back as "a=b=c". Brackets and semicolons have a meaning only at the start of a line, and
    // here the key comes first.
    const std::vector<std::string> values = {
        "",
        "  two leading blanks",
        "\tleading tab and trailing blanks  ",
        "a=b=c",
        "[not a section]",
        ";not a comment",
        "8-bit \xE9\xFF\x80 bytes",
        std::string(5000, 'x') + "end", // far beyond 1023 characters, read back whole
    };
    TempDir dir;
    const std::string path = dir.File("values.Ini");
    ProfileFile file;
    for (std::size_t i = 0; i < values.size(); ++i)
        file.WriteString("Values", "v" + std::to_string(i), values[i]);
    file.Save(path);

    const ProfileFile read = ProfileFile::Load(path);
    // The default "missing" tells a lost key from the stored empty value v0; with an empty default
    // that loss would go unnoticed.
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(read.ReadString("Values", "v" + std::to_string(i), "missing"), values[i])
            << "value " << i;
}

TEST(ProfileFileValues, IntegersAreWrittenInDecimal) {
    ProfileFile file;
    // The bit pattern 0x80000005 is written as the negative number -2147483643, not as 2147483653
    // or in hexadecimal. Reading accepts that decimal form again, so the pattern survives a save
    // and a load.
    file.WriteInteger("S", "neg", static_cast<std::int32_t>(0x80000005u));
    file.WriteInteger("S", "min", INT32_MIN);
    file.WriteInteger("S", "pos", 255);
    file.WriteInteger("S", "none", -1);
    EXPECT_EQ(file.Text(), "[S]\r\n"
                           "neg=-2147483643\r\n"
                           "min=-2147483648\r\n"
                           "pos=255\r\n"
                           "none=-1\r\n");
}

// --- Writing ----------------------------------------------------------------------------------

constexpr const char* Sample = "; written by hand\r\n"
                               "\r\n"
                               "[First]\r\n"
                               "a=1\r\n"
                               "; keep me\r\n"
                               "b=2\r\n"
                               "\r\n"
                               "[Second]\r\n"
                               "c=3\r\n";

TEST(ProfileFileWrite, UntouchedFileIsWrittenBackAsRead) {
    // Sample already has CR LF throughout and ends with a line end, so normalising changes nothing
    // and exact equality can be asked for.
    EXPECT_EQ(ProfileFile::Parse(Sample).Text(), Sample);
}

TEST(ProfileFileWrite, ReplacesAnExistingKeyInPlace) {
    ProfileFile file = ProfileFile::Parse(Sample);
    // The name is given in lower case on purpose: the section is found all the same, and its
    // header keeps the spelling "[First]".
    file.WriteString("first", "a", "one");
    EXPECT_EQ(file.Text(), "; written by hand\r\n"
                           "\r\n"
                           "[First]\r\n"
                           "a=one\r\n"
                           "; keep me\r\n"
                           "b=2\r\n"
                           "\r\n"
                           "[Second]\r\n"
                           "c=3\r\n");
}

TEST(ProfileFileWrite, NewKeyGoesToTheEndOfItsSection) {
    ProfileFile file = ProfileFile::Parse(Sample);
    // The new line goes in before the blank line that closes the section, so the gap between First
    // and Second stays where it was.
    file.WriteString("First", "new", "v");
    file.WriteString("Second", "d", "4");
    EXPECT_EQ(file.Text(), "; written by hand\r\n"
                           "\r\n"
                           "[First]\r\n"
                           "a=1\r\n"
                           "; keep me\r\n"
                           "b=2\r\n"
                           "new=v\r\n"
                           "\r\n"
                           "[Second]\r\n"
                           "c=3\r\n"
                           "d=4\r\n");
}

TEST(ProfileFileWrite, MissingSectionIsCreated) {
    ProfileFile file = ProfileFile::Parse(Sample);
    file.WriteString("Third", "e", "5");
    // The section is appended at the very end, with no blank line put in front of it.
    EXPECT_EQ(file.Text(), std::string(Sample) + "[Third]\r\ne=5\r\n");
    EXPECT_EQ(file.ReadString("Third", "e", ""), "5");
}

TEST(ProfileFileWrite, EraseSectionRemovesItWithItsEntries) {
    // Adds a second section whose name differs only in case. Both have to go; if only the first
    // went, later reads would find the second one.
    ProfileFile file = ProfileFile::Parse(std::string(Sample) + "[first]\r\nx=9\r\n");
    file.EraseSection("FIRST");
    // The blank line after "b=2" belongs to the erased section and goes with it. The comment and
    // blank line ahead of "[First]" belong to no section and stay.
    EXPECT_EQ(file.Text(), "; written by hand\r\n"
                           "\r\n"
                           "[Second]\r\n"
                           "c=3\r\n");
    EXPECT_EQ(file.ReadString("First", "a", "gone"), "gone");

    file.EraseSection("Absent"); // no error
    EXPECT_EQ(file.ReadString("Second", "c", ""), "3");
}

TEST(ProfileFileWrite, EraseKeyRemovesItsSectionOnlyWhenNothingElseIsLeft) {
    // In B the key is written "K" and only a blank line follows it. Blank lines do not count as
    // content, so erasing "k" from "b" takes away the header and the blank line too.
    const std::string text = "[A]\r\nk=1\r\nother=2\r\n[B]\r\nK=1\r\n\r\n[Empty]\r\n[C]\r\nc=3\r\n";
    const std::pair<std::string, std::string> cases[] = {
        {"A", "[A]\r\nother=2\r\n[B]\r\nK=1\r\n\r\n[Empty]\r\n[C]\r\nc=3\r\n"},
        {"b", "[A]\r\nk=1\r\nother=2\r\n[Empty]\r\n[C]\r\nc=3\r\n"},
        {"Empty", text}, // no such key: the empty section stays
        {"C", text},
        {"Missing", text}};
    // A second section of the name loses the key too: it would be read once the first is gone.
    ProfileFile twice = ProfileFile::Parse("[A]\r\nk=1\r\n[a]\r\nK=2\r\nz=3\r\n");
    twice.EraseKey("A", "k");
    // The first section held nothing but the key and disappears; the second loses "K=2" but keeps
    // its header because "z=3" is left.
    EXPECT_EQ(twice.Text(), "[a]\r\nz=3\r\n");
    for (const auto& [section, expected] : cases) {
        // Parsed afresh for each case, so that one erasure cannot affect the next.
        ProfileFile file = ProfileFile::Parse(text);
        file.EraseKey(section, "k");
        EXPECT_EQ(file.Text(), expected) << section;
    }
}

TEST(ProfileFileWrite, SaveWritesCrLfAndKeepsEverythingElse) {
    TempDir dir;
    const std::string path = dir.File("settings.Ini");
    PutFile(path, "; comment\n[Keep]\nx=1\n\n[Change]\ny=old\n");
    ProfileFile file = ProfileFile::Load(path);
    file.WriteString("Change", "y", "new");
    file.Save(path);

    // Checked on the raw file and not through Load, since parsing would hide which line ends were
    // written.
    EXPECT_EQ(ReadWholeFile(path), "; comment\r\n[Keep]\r\nx=1\r\n\r\n[Change]\r\ny=new\r\n");
    EXPECT_EQ(ListFolder(dir.path()),
              std::vector<std::string>{"settings.Ini"}); // no temporary left
}

TEST(ProfileFileWrite, SaveWhereTheFolderIsMissingFails) {
    TempDir dir;
    // Gives two different ways to fail: a parent folder that does not exist, and a parent that is
    // a regular file.
    PutFile(dir.File("plain"), "a regular file standing where a folder should be");
    ProfileFile file;
    file.WriteString("S", "k", "v");
    for (const std::string& path :
         {dir.File("missing/Quillory.Cfg"), dir.File("plain/Quillory.Cfg")}) {
        try {
            file.Save(path);
            // Reached only if Save returns normally. It records the failure without leaving the
            // loop, so the other path is still tried.
            ADD_FAILURE() << "no error for " << path;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
        }
    }
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"plain"}); // no temporary left
}

// --- The streamed section ---------------------------------------------------------------------

TEST(ProfileFileStreamed, EntriesOfTheFirstSectionAreHandedOverNotKept) {
    const std::string text = "[CatFrame]\r\n"
                             "BGCol=255\r\n"
                             "[images]\r\n"
                             "Im0=0\r\n"
                             " Im1 =6\r\n"
                             "a line without equals\r\n"
                             "Im2= 1\r\n"
                             "[LnkFrame]\r\n"
                             "AdTS=3\r\n"
                             "[Images]\r\n"
                             "Im9=9\r\n";
    std::vector<std::pair<std::string, std::string>> handed;
    // The name asked for is "Images" while the first header reads "[images]", so the streamed
    // section is matched without regard to case as well.
    const ProfileFile file = ProfileFile::Parse(text, "Images", [&](std::string_view lines) {
        ProfileFile::ForEachEntry(lines, [&](std::string_view key, std::string_view value) {
            handed.emplace_back(key, value);
        });
    });

    // Blanks around a key are trimmed but those of a value are kept: " Im1 =6" gives "Im1" and
    // "6", and "Im2= 1" gives "Im2" and " 1". Im9 is absent because it stands in the second
    // section of the name.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Im0", "0"}, {"Im1", "6"}, {"Im2", " 1"}};
    EXPECT_EQ(handed, expected);
    // Neither section of that name is kept; the other sections are, whole.
    EXPECT_EQ(file.Text(), "[CatFrame]\r\nBGCol=255\r\n[LnkFrame]\r\nAdTS=3\r\n");
    // Handing entries over does not store them, so a caller that needs them later has to collect
    // them in its visitor.
    EXPECT_EQ(file.ReadString("Images", "Im0", "gone"), "gone");
    EXPECT_EQ(file.ReadInteger("LnkFrame", "AdTS", 0), 3);
}

TEST(ProfileFileStreamed, WithoutAVisitorTheSectionIsDropped) {
    const ProfileFile file = ProfileFile::Parse("[Images]\r\nIm0=1\r\n[Keep]\r\nk=v\r\n", "Images");
    EXPECT_EQ(file.Text(), "[Keep]\r\nk=v\r\n");
}

// A streamed section no one reads is passed over: whatever follows it, in whatever form a
// section header takes, is kept whole, and a '[' inside its entries opens nothing; alike from a
// text and from a file read in pieces.
TEST(ProfileFileStreamed, WhatFollowsASectionPassedOverIsKept) {
    std::string longSection = "[Images]\r\n";
    // Every thousandth entry, 60 in all, has a bracket that is never closed, so a search for the
    // next '[' meets many false headers before the real one.
    for (int k = 0; k < 60000; ++k)
        longSection += "Im" + std::to_string(k) + (k % 1000 == 0 ? "=[x\r\n" : "=1\r\n");
    // The kept text is what must remain after the streamed sections are dropped. In the first case
    // "Im1=x[Keep]" is an entry, because its bracket does not open the line, while " \t[Keep] " is
    // a header and is kept with its blanks.
    const struct {
        const char* name;
        std::string text, kept;
    } cases[] = {
        {"brackets in entries, a header after blanks",
         "[Images]\r\nIm0=[1]\r\nIm1=x[Keep]\r\n \t[Keep] \r\nk=v\r\n", " \t[Keep] \r\nk=v\r\n"},
        {"twice, between other sections",
         "; top\r\n[A]\r\na=1\r\n[Images]\r\nIm0=1\r\n[B]\r\nb=[2]\r\n[images]\r\nIm1=2\r\n"
         "[C]\r\nc=3",
         "; top\r\n[A]\r\na=1\r\n[B]\r\nb=[2]\r\n[C]\r\nc=3\r\n"},
        {"lines ended by LF alone", "[Images]\nIm0=1\n[Keep]\nk=v\n", "[Keep]\r\nk=v\r\n"},
        {"last, with an unclosed bracket", "[Keep]\r\nk=v\r\n[Images]\r\nIm0=1 [x\r\nIm1=2",
         "[Keep]\r\nk=v\r\n"},
        {"longer than a piece", "[A]\r\n" + longSection + "[Keep]\r\nk=v\r\n" + longSection,
         "[A]\r\n[Keep]\r\nk=v\r\n"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // Adds the case name to failure messages, which would otherwise not say which round of the
        // loop failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProfileFile::Parse(c.text, "Images").Text(), c.kept);
        // The same file name is used in each round, which works because PutFile replaces the
        // content left by the previous case.
        PutFile(dir.File("streamed.Ini"), c.text);
        EXPECT_EQ(ProfileFile::Load(dir.File("streamed.Ini"), "Images").Text(), c.kept);
    }
}

} // namespace
} // namespace quillory
