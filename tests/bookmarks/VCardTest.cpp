// Address books as vCards: the cards other programs write (Outlook's 2.1 with quoted-printable,
// Apple's 3.0 with groups, the 4.0 of CardDAV servers), the 4.0 the export writes and the way
// back, and an import into the address book as one change for Undo.
#include "ImportedRows.h"
#include "TestSupport.h"
#include "TreeHelpers.h"

#include "bookmarks/Formats.h"
#include "bookmarks/Placement.h"
#include "bookmarks/VCard.h"
#include "bookmarks/Writers.h"
#include "document/ImportExport.h"
#include "document/LinksFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace quillory {
namespace {

using K = NodeKind;
using test::ItemRows;
using Rows = std::vector<std::string>;

// Each case goes through format detection and the reader, and comes out as rows of depth, F for a
// folder or B for a bookmark, title, address and, after a dash, the description. A card gives one
// bookmark per address, each with the card's name and notes repeated.
TEST(VCardRead, CardsAsOtherProgramsWriteThem) {
    const struct {
        const char* name;
        // The byte order mark in the last case is a literal of its own: a hex escape takes as many
        // hex digits as follow it, so the B and E of BEGIN would otherwise become part of \xBF.
        std::string file;
        Rows rows;
    } cases[] = {
        {"Outlook's 2.1: quoted-printable with soft line breaks, CHARSET, a bare PREF",
         "BEGIN:VCARD\r\nVERSION:2.1\r\n"
         "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6rg;;Dr.;\r\n"
         "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Dr. J=C3=B6rg M=C3=BCller\r\n"
         "NOTE;ENCODING=QUOTED-PRINTABLE:Met at the fair=0D=0A=\r\n"
         "in Hannover =3D twice\r\n"
         "EMAIL;INTERNET:joerg@work.example\r\n"
         "EMAIL;PREF;INTERNET:joerg@home.example\r\n"
         "END:VCARD\r\n",
         {"0 F Address Book",
          "1 B Dr. J\xC3\xB6rg M\xC3\xBCller <mailto:joerg@home.example> - Met at the fair  "
          "in Hannover = twice",
          "1 B Dr. J\xC3\xB6rg M\xC3\xBCller <mailto:joerg@work.example> - Met at the fair  "
          "in Hannover = twice"}},
        {"a 2.1 card in Windows-1252, its name only in N, a card within it skipped",
         "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=ISO-8859-1:Dupr\xE9;Ren\xE9\n"
         "AGENT:\nBEGIN:VCARD\nVERSION:2.1\nFN:The Agent\nEMAIL:agent@example.org\nEND:VCARD\n"
         "EMAIL;INTERNET:rene@example.fr\nEND:VCARD\n",
         {"0 F Address Book", "1 B Ren\xC3\xA9 Dupr\xC3\xA9 <mailto:rene@example.fr>"}},
        {"Apple's 3.0: groups, TYPE=pref, escapes, folded lines, a photo",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//macOS 14.0//EN\r\n"
         "N:Appleseed;John;;;\r\nFN:John Appleseed\r\nORG:Apple;\r\n"
         "item1.EMAIL;type=INTERNET:john@work.example\r\nitem1.X-ABLabel:_$!<Work>!$_\r\n"
         "item2.EMAIL;type=INTERNET;type=pref:john@home.example\r\n"
         "NOTE:Likes apples\\, pears\\; and\\nplums: a long note that is\r\n"
         "  folded\r\n"
         "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD\r\n"
         " /2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8U\r\n"
         "END:VCARD\r\n",
         {"0 F Address Book",
          "1 B John Appleseed <mailto:john@home.example> - Likes apples, pears; and plums: a "
          "long note that is folded",
          "1 B John Appleseed <mailto:john@work.example> - Likes apples, pears; and plums: a "
          "long note that is folded"}},
        {"4.0 of a CardDAV server: PREF=1, a mailto value, a folding inside a character",
         "\xEF\xBB\xBF"
         "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:4fbe8971\r\n"
         "FN:Bj\xC3\r\n \xB6rk\r\nEMAIL;TYPE=work;PREF=2:bjork@work.example\r\n"
         "EMAIL;TYPE=home;PREF=1:mailto:bjork@home.example\r\nNOTE:One\r\nNOTE:Two\r\n"
         "END:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Only a phone\r\nTEL:+1-555-0100\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:4.0\r\nORG:Acme\\, Inc.\r\nEMAIL:info@acme.example\r\n"
         "END:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL:nobody@example.org\r\nEND:VCARD\r\n",
         {"0 F Address Book", "1 B Bj\xC3\xB6rk <mailto:bjork@home.example> - One Two",
          "1 B Bj\xC3\xB6rk <mailto:bjork@work.example> - One Two",
          "1 B Acme, Inc. <mailto:info@acme.example>",
          "1 B nobody@example.org <mailto:nobody@example.org>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The format is told by the content, with no file name to help; the case that starts with
        // a byte order mark must be recognised too.
        EXPECT_EQ(FormatOf(c.file), ImportFormat::VCard);
        const ImportedBookmarks read = ReadBookmarksFile(c.file);
        EXPECT_FALSE(read.incomplete) << read.problem;
        EXPECT_EQ(ItemRows(read), c.rows);
    }
    // This is the 4.0 file, taken by its index, so a case inserted before it would change what is
    // counted. Of its four cards the one with a phone number alone gives no row above, yet it is
    // counted among the cards and as the one without an address.
    const ImportedBookmarks read = ReadVCards(cases[3].file);
    EXPECT_EQ(read.cards, 4);
    EXPECT_EQ(read.cardsWithoutAddress, 1);
}

// The first card is closed and the second breaks off after its address. Both must come out as
// persons, so a file cut short loses nothing that was read before the cut.
TEST(VCardRead, AFileEndingInsideACardKeepsItAndSaysSo) {
    const ImportedBookmarks read =
        ReadVCards("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada\r\nEMAIL:ada@example.org\r\nEND:VCARD\r\n"
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Alan\r\nEMAIL:alan@example.org\r\n");
    EXPECT_EQ(ItemRows(read), (Rows{"0 F Address Book", "1 B Ada <mailto:ada@example.org>",
                                    "1 B Alan <mailto:alan@example.org>"}));
    // The items alone look like those of a whole file; the flag and its text are what tell a
    // caller that the end was missing.
    EXPECT_TRUE(read.incomplete);
    EXPECT_EQ(read.problem, "The last card has no END:VCARD.");
}

TEST(VCardWrite, OneCardAPersonInVersion4) {
    LinkTree tree;
    // A row is level, text and kind, and a row belongs to the nearest row above it with a lower
    // level. The second person has an empty address and a placeholder description, to show that
    // neither is written.
    test::Build(tree, {{0, "About", K::Category},
                       {0, "Address Book", K::AddressBook},
                       {1, "Ada, Countess; of Lovelace", K::Person},
                       {2, "ada@example.org", K::EmailAddress},
                       {2, "Wrote \\the\\ first program", K::PersonDescription},
                       {1, "No Address", K::Person},
                       {2, "", K::EmailAddress},
                       {2, "no desc", K::PersonDescription}});
    // The category About gives no card. Comma, semicolon and backslash are escaped with a
    // backslash, which the literal doubles once more: four in the source are two in the file, for
    // one in the tree. The person without an address still gets a card with its FN, but no EMAIL
    // or NOTE line.
    EXPECT_EQ(WriteVCards(tree),
              "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ada\\, Countess\\; of Lovelace\r\n"
              "EMAIL:ada@example.org\r\nNOTE:Wrote \\\\the\\\\ first program\r\n"
              "END:VCARD\r\n"
              "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:No Address\r\nEND:VCARD\r\n");
    // The extension counts without regard to case, and so does the format's name on the next line.
    EXPECT_EQ(BookmarksFormatOfPath("/home/me/Contacts.VCF"), BookmarksFormat::VCard);
    EXPECT_EQ(BookmarksFormatNamed("vCard"), BookmarksFormat::VCard);
}

// Long lines fold at 75 octets, a character never cut, and read back as they were.
TEST(VCardWrite, LongLinesFoldBetweenCharacters) {
    std::string name = "Name ";
    // Characters of two and three octets alternate, so the fold limit falls at differing places
    // within them. Sixty rounds of 5 octets and the 5 of \"Name \" make 305, or 308 with \"FN:\"
    // before them.
    for (int i = 0; i < 60; ++i)
        name += "\xC3\xA9\xE2\x82\xAC"; // é€
    const std::string note(300, 'n');
    LinkTree tree;
    test::Build(tree, {{0, "About", K::Category},
                       {0, "Address Book", K::AddressBook},
                       {1, name, K::Person},
                       {2, "long@example.org", K::EmailAddress},
                       {2, note, K::PersonDescription}});
    const std::string file = WriteVCards(tree);
    std::size_t folds = 0;
    // Each round takes one line up to its CR LF and goes on two octets later, past the line end.
    // The condition sets the end, so the loop stops when no further CR LF is found.
    for (std::size_t at = 0, end; (end = file.find("\r\n", at)) != std::string::npos;
         at = end + 2) {
        const std::string_view line = std::string_view(file).substr(at, end - at);
        // The limit counts octets, not characters, and includes the blank that opens a
        // continuation but not the CR LF.
        EXPECT_LE(line.size(), 75u) << line;
        if (line.starts_with(' ')) {
            ++folds;
            // Octets of the form 10xxxxxx continue a UTF-8 character, so none may come first after
            // the fold's blank. Were E2 82 AC cut after E2, the line would go on with 82, and 82 &
            // C0 is 80: the check would fail.
            EXPECT_NE(static_cast<unsigned char>(line[1]) & 0xC0, 0x80) << line;
        }
    }
    // A first line holds 75 octets and each continuation 74 after its blank. The name line of 308
    // and the note line of 305 exceed 75 + 3 * 74 = 297, so each needs at least four folds; six is
    // a loose lower bound which shows that folding took place.
    EXPECT_GE(folds, 6u);
    // Unfolding must drop the line end and exactly one blank; one octet more or less would change
    // the name or the note.
    EXPECT_EQ(ItemRows(ReadVCards(file)),
              (Rows{"0 F Address Book", "1 B " + name + " <mailto:long@example.org> - " + note}));
}

// Exported and imported into a links file with an empty address book, every person comes back
// as it was; imported again, each is in the address book already.
TEST(VCardRoundTrip, PersonsComeBackAsTheyWere) {
    LinkTree tree;
    // The texts hold each character the writer escapes, an address with a non-ASCII letter, and
    // \"No Desc\", which the import has to put back for a person without a note.
    test::Build(tree, {{0, "About", K::Category},
                       {0, "Address Book", K::AddressBook},
                       {1, "Ada, Countess; of Lovelace", K::Person},
                       {2, "ada@example.org", K::EmailAddress},
                       {2, "Wrote \\the\\ first program, in 1843", K::PersonDescription},
                       {1, "Ren\xC3\xA9 Dupr\xC3\xA9", K::Person},
                       {2, "ren\xC3\xA9@example.fr", K::EmailAddress},
                       {2, "No Desc", K::PersonDescription}});
    const std::string file = WriteVCards(tree);
    LinkTree fresh;
    fresh.BuildDefaultTree();
    const Placement placement = PlaceBookmarks(ReadBookmarksFile(file), fresh);
    EXPECT_EQ(ImportReportText(placement.report),
              "Found 2 cards with 2 e-mail addresses.\nInto the address book: 2 persons.");
    // The report above is checked before the change is applied; from here on the fresh tree holds
    // the persons, which the second import below depends on.
    ApplyUnrecorded(PlacementCommand(fresh, placement));
    // The address book is the last top-level node of the default tree, but the second one, after
    // About, in the tree built here.
    EXPECT_EQ(test::Render(fresh.TopLevel(fresh.TopLevelCount() - 1)),
              test::Render(tree.TopLevel(1)));

    // The same file is now placed against a tree that has both addresses, so both are recognised
    // and nothing is added.
    const Placement again = PlaceBookmarks(ReadBookmarksFile(file), fresh);
    EXPECT_EQ(again.report.Added(), 0);
    EXPECT_EQ(ImportReportText(again.report),
              "Found 2 cards with 2 e-mail addresses.\nNothing new for the links file.\n"
              "2 e-mail addresses are in the address book already: left out.");
}

// Into the open links file: the cards' persons at the end of its address book, one change for
// Undo, the closing message the report.
TEST(VCardImport, IntoTheOpenFileIsOneChange) {
    test::TempDir dir;
    Workspace ws;
    test::ScriptedPrompts prompts;
    // The test works on a copy of the sample files, so nothing it does to the workspace touches
    // the originals.
    std::filesystem::copy(QUILLORY_SAMPLE_DIR, dir.path(),
                          std::filesystem::copy_options::recursive);
    ws.programDir = dir.path();
    ws.fontFaces = {"Default"};
    StartUpLoad(ws, prompts);
    // Messages from loading are dropped, so the log compared below holds what the import says and
    // nothing else.
    prompts.log.clear();
    const std::string before = test::Render(ws.document.Tree());
    const std::string path = dir.path() + "contacts.vcf";
    // Three outcomes in one file: a new address, an address the sample's address book has already,
    // and a card with no address at all.
    test::WriteBytes(path, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Grace Hopper\r\n"
                           "EMAIL:grace@example.org\r\nEMAIL:ada@example.org\r\nEND:VCARD\r\n"
                           "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Phone Only\r\nTEL:1\r\nEND:VCARD\r\n");
    EXPECT_TRUE(ImportBookmarksInto(ws, prompts, path));
    // The adjacent literals join into one string, so the log must hold exactly one message. Of the
    // two addresses found, Grace's is added and Ada's is left out; the card with a phone number
    // alone counts among the two cards.
    EXPECT_EQ(prompts.log, Rows{"message: Found 2 cards with 2 e-mail addresses.\n"
                                "Into the address book: 1 person.\n"
                                "1 e-mail address is in the address book already: left out.\n"
                                "1 card without an e-mail address is left out."});
    const LinkTree& tree = ws.document.Tree();
    const LinkNode* book = tree.TopLevel(tree.TopLevelCount() - 1);
    // A fatal check, since the lines below reach into the node's children and make sense for an
    // address book alone.
    ASSERT_EQ(book->Kind(), K::AddressBook);
    const LinkNode* last = book->Child(book->ChildCount() - 1);
    EXPECT_EQ(last->Text(), "Grace Hopper");
    EXPECT_EQ(last->Child(0)->Text(), "grace@example.org");
    // The card has no NOTE, so the person gets the placeholder description.
    EXPECT_EQ(last->Child(1)->Text(), "No Desc");
    EXPECT_EQ(ws.document.Changes().UndoLabel(), "Import Bookmarks");
    // A single Undo has to bring back the whole rendered tree, which shows that the import was
    // recorded as one change.
    ws.document.Undo();
    EXPECT_EQ(test::Render(ws.document.Tree()), before);

    // Cards without an e-mail address add nothing, and say what is missing.
    test::WriteBytes(path, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Phone Only\r\nEND:VCARD\r\n");
    prompts.log.clear();
    // False means that nothing was imported; the user still gets a message, and the tree stays as
    // it was after the Undo.
    EXPECT_FALSE(ImportBookmarksInto(ws, prompts, path));
    EXPECT_EQ(prompts.log,
              Rows{"message: No E-mail Addresses Found in " + path + " - Nothing Imported"});
    EXPECT_EQ(test::Render(ws.document.Tree()), before);
}

// A card gives ten persons at most, each with its name and notes: what a file gives stays in
// proportion to the file; the rest are counted and told.
TEST(VCardRead, ACardGivesTenPersonsAtMost) {
    std::string file =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Many\r\nNOTE:" + std::string(1000, 'n') + "\r\n";
    // Thirteen plain addresses, m0 to m12, and a preferred one at the very end make 14, four above
    // the limit.
    for (int i = 0; i < 13; ++i)
        file += "EMAIL:m" + std::to_string(i) + "@example.org\r\n";
    file += "EMAIL;TYPE=pref:last@example.org\r\nEND:VCARD\r\n";
    const ImportedBookmarks read = ReadVCards(file);
    // Ten persons and the address book folder at index 0 make 11 items; the check is fatal because
    // fixed indexes follow.
    ASSERT_EQ(read.items.size(), 11u);
    EXPECT_EQ(read.items[1].address, "mailto:last@example.org");
    EXPECT_EQ(read.items[10].address, "mailto:m8@example.org");
    EXPECT_EQ(read.leftOut, 4);
    LinkTree tree;
    tree.BuildDefaultTree();
    EXPECT_EQ(ImportReportText(PlaceBookmarks(read, tree).report),
              "Found 1 card with 10 e-mail addresses.\nInto the address book: 10 persons.\n"
              "4 e-mail addresses are left out: a card gives ten persons at most.");
}

// Four inputs that would grow costly if text were copied or searched again for each line: many
// small cards, one long folded value, a long line without a colon, and many notes in one card.
TEST(VCardRead, LargeFilesReadInLinearTime) {
    // The name is split by a soft line break, \"A=\" and then \"B\", and must come out as \"AB\",
    // which is checked below.
    std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;ENCODING=QUOTED-PRINTABLE:A=\r\nB\r\n"
                       "EMAIL:a@example.org\r\nNOTE:" +
                       std::string(200, 'n') + "\r\nEND:VCARD\r\n";
    std::string file;
    for (int i = 0; i < 20000; ++i)
        file += card;
    // One value of megabytes, folded into short lines.
    file += "BEGIN:VCARD\r\nNOTE:";
    for (int i = 0; i < 100000; ++i)
        file += "xxxxxxxxxxxxxxxxxxxx\r\n ";
    file += "\r\nEMAIL:b@example.org\r\nEND:VCARD\r\n";
    // A line without a colon, its continuations each ending as a soft line break would.
    file += "BEGIN:VCARD\r\nX";
    for (int i = 0; i < 100000; ++i)
        file += "\r\n x=";
    file += "\r\nEND:VCARD\r\n";
    // A card of many notes, each short.
    file += "BEGIN:VCARD\r\nFN:Notes\r\nEMAIL:c@example.org\r\n";
    for (int i = 0; i < 100000; ++i)
        file += "NOTE:note\r\n";
    file += "END:VCARD\r\n";
    // The clock starts once the input is built, so the time covers the reading alone.
    const auto start = std::chrono::steady_clock::now();
    const ImportedBookmarks read = ReadVCards(file);
    const auto took = std::chrono::steady_clock::now() - start;
    // The 20000 equal cards and the three special ones; those without a VERSION line count as
    // well.
    EXPECT_EQ(read.cards, 20003);
    // The last item is the card of notes: 100000 times the four letters of \"note\" with one blank
    // between neighbours, so 100000 * 5 - 1 = 499999 octets.
    EXPECT_EQ(read.items.back().description.size(), 100000u * 5 - 1);
    EXPECT_EQ(read.items[1].title, "AB");
    // Sanitizers slow the code down, so the time limit holds for plain builds, while the checks of
    // the content above hold in both.
    if (!test::Sanitized) {
        EXPECT_LT(took, std::chrono::seconds(1));
    }
}

} // namespace
} // namespace quillory
