// Any bytes as a vCard file: the reader gives sound items, every one a person of the address
// book, and the persons an import makes of them come back the same through an export.
#include "ImportedChecks.h"

#include "bookmarks/Placement.h"
#include "bookmarks/VCard.h"
#include "model/Entry.h"
#include "model/TextRules.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using namespace quillory;

// What one person must carry unchanged through import and export. The defaulted comparison covers
// all three texts, and the round trip at the end rests on it.
struct Shown {
    std::string name, email, description;
    bool operator==(const Shown&) const = default;
};

// The persons of the tree's address book as the export sees them.
std::vector<Shown> Persons(const LinkTree& tree) {
    std::vector<Shown> persons;
    const LinkNode* book = tree.TopLevel(tree.TopLevelCount() - 1);
    for (const LinkNode* node = LinkTree::FirstChild(book); node; node = tree.NextSibling(node)) {
        const Person person(node);
        std::string description(person.Description()->Text());
        // Whatever SameName takes for the placeholder becomes one spelling, so variants of it do
        // not count as a difference between two trees.
        if (SameName(description, NoDescText))
            description = NoDescText;
        persons.push_back(
            {std::string(node->Text()), std::string(person.EmailText()), description});
    }
    return persons;
}

// Fills the caller's tree, which the export needs afterwards. DuplicateLinks::Add matters for the
// count check, which expects one person for each imported item, repeated cards included.
std::vector<Shown> Imported(const ImportedBookmarks& read, LinkTree& tree) {
    tree.BuildDefaultTree();
    ApplyUnrecorded(PlacementCommand(tree, PlaceBookmarks(read, tree, DuplicateLinks::Add)));
    return Persons(tree);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const ImportedBookmarks read = ReadVCards(file);
    fuzz::CheckImported(read);
    if (read.cards < 0 || read.cardsWithoutAddress < 0 || read.cardsWithoutAddress > read.cards)
        std::abort();
    for (std::size_t i = 0; i < read.items.size(); ++i) {
        const ImportedItem& item = read.items[i];
        // Item 0 must be the folder, and no later item may be one.
        if ((item.kind == ImportedItem::Kind::Folder) != (i == 0))
            std::abort();
        // Seven is the length of "mailto:", so an address with nothing behind the prefix fails.
        if (i > 0 && (item.depth != 1 || !item.address.starts_with("mailto:") ||
                      item.address.size() == 7 || item.title.empty()))
            std::abort();
        for (const std::string* text : {&item.title, &item.address, &item.description})
            for (const char c : *text)
                if (static_cast<unsigned char>(c) < 0x20 || text->size() > 3 * size + 16)
                    std::abort();
    }

    LinkTree first, second;
    const std::vector<Shown> persons = Imported(read, first);
    // The folder is the one item that is no person: 4 items must give 3 persons. With no items,
    // max yields 1 and no persons are expected.
    if (persons.size() + 1 != std::max<std::size_t>(read.items.size(), 1))
        std::abort();
    const std::string exported = WriteVCards(first);
    if (Imported(ReadVCards(exported), second) != persons)
        std::abort();
    return 0;
}
