/*
 * Turns imported folders and bookmarks into additions to a link tree, and words a report of what
 * became of them. Placer goes over the items once, with a stack of the folders open around each,
 * and fills a Placement and the counts in its report. The Placement is then either made into
 * insert commands for the tree it was worked out against, or loaded as the whole content of a
 * tree. It refers to existing nodes by row and path, so that tree must keep its shape between
 * PlaceBookmarks and PlacementCommand.
 */
#include "bookmarks/Placement.h"

#include "format/TreeLoader.h"
#include "model/Entry.h"
#include "model/Find.h"
#include "model/TextRules.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quillory {

namespace {

// Compared with a folder's title exactly, letter case included, and just for a folder that stands
// in no other.
constexpr std::string_view AddressBookFolder = "Address Book";
// Takes the bookmarks that stand outside any folder. It goes through CategoryIndex like a folder's
// name, so a folder or an existing category of this name shares it.
constexpr std::string_view LooseCategory = "Other Bookmarks";
constexpr std::string_view UntitledFolder = "Untitled Folder";
constexpr std::string_view FolderSeparator = " / ";
constexpr std::string_view Mailto = "mailto:";
constexpr std::string_view Label = "Import Bookmarks";
// A category named by its folder path keeps the length a typed category name may have: the last
// folder names that fit. Deeply nested folders then cost the same for each level.
constexpr std::size_t MaxCategoryName = 240;

// Leading folder names are dropped until the rest fits in 240 bytes. With names of 50 and 147
// bytes in the parent and a folder of 60, the path has 263 bytes; behind the first separator 210
// are left, and these are returned. When no cut at a separator is enough, the folder's own name is
// cut to the limit. A " / " inside a folder's name counts as a separator too.
std::string CategoryPath(std::string_view parent, std::string_view folder) {
    std::string path(parent);
    if (!path.empty())
        path += FolderSeparator;
    path += folder;
    if (path.size() <= MaxCategoryName)
        return path;
    for (std::size_t at = path.find(FolderSeparator); at != std::string::npos;
         at = path.find(FolderSeparator, at + 1)) {
        const std::size_t rest = at + FolderSeparator.size();
        if (path.size() - rest <= MaxCategoryName)
            return Trim(std::string_view(path).substr(rest));
    }
    return Trim(CutBeforeCharacter(
        std::string_view(path).substr(path.size() - std::min(path.size(), folder.size())),
        MaxCategoryName));
}

// The key by which two addresses are the same, as Find Duplicate Addresses has it; nothing for an
// address it leaves out.
std::optional<std::string> DuplicateKey(std::string_view address) {
    AddressKey key = KeyOfAddress(address);
    if (!key.web && key.rest.empty())
        return std::nullopt;
    // The first character keeps a web address and another address apart when the rest of their
    // keys is the same.
    key.rest.insert(key.rest.begin(), key.web ? 'w' : '-');
    return std::move(key.rest);
}

// Works the placement out, item by item, with the folders open around the item on a stack.
class Placer {
public:
    // Keeps references to the tree and the placement, and ReadTree stores pointers to the tree's
    // nodes, so both must outlive the Placer and the tree must not change while it works.
    Placer(const LinkTree& tree, DuplicateLinks duplicates, Placement& out)
        : tree_(tree), out_(out) {
        out_.report.duplicates = duplicates;
        ReadTree();
    }

    // Bookmarks is ImportedBookmarks, whose texts are then taken, or const ImportedBookmarks.
    template <class Bookmarks> void Run(Bookmarks& bookmarks) {
        for (auto& item : bookmarks.items) {
            // A reader gives each item at most one level below the one before it; a deeper one
            // is taken as that.
            const std::size_t depth = static_cast<std::size_t>(std::max(0, item.depth));
            // An item of depth n stands inside n open folders: with three open, an item of depth 1
            // closes two. This comes before the item is handled, since Close also ends the chance
            // of a folder to hold minor links of the last link.
            while (open_.size() > depth)
                Close();
            switch (item.kind) {
            case ImportedItem::Kind::Folder:
                Folder(item);
                break;
            case ImportedItem::Kind::Bookmark:
                Bookmark(item);
                break;
            case ImportedItem::Kind::Separator:
                // A separator leaves last_ as it is, so a folder behind it can still hold the
                // minor links of the link before it.
                ++out_.report.separators;
                break;
            }
            // Done for each item, whatever became of it, so the tags, icons and dates of skipped
            // bookmarks are counted too. It reads no texts, as these may have been moved out by
            // now.
            Count(item);
        }
        // Folders still open at the end of the items are closed here, because Finish needs their
        // counts and the nested_ marks that Close makes.
        while (!open_.empty())
            Close();
        Finish(bookmarks);
    }

private:
    // Where the bookmarks of a folder go.
    enum class Role { Category, Minors, AddressBook };
    // The main link minor links go to: one of this import, one of the tree, or none (they are
    // then main links of the category around).
    struct MainRef {
        // The link is held by its indices and not by a pointer, because the vectors of categories
        // and links grow during the run and may move their elements.
        int category = -1;
        std::size_t link = 0;
        int existing = -1; // into out_.minorsOfExisting
    };
    struct OpenFolder {
        Role role = Role::Category;
        std::string path;  // the category it feeds, or the one around it
        // Stays -1 for an address book folder until a bookmark in it has to become a main link.
        int category = -1; // into out_.categories, once known
        MainRef main;      // for Role::Minors
        // Set for a folder inside another one that feeds a category of its own, for the report's
        // line on folder paths.
        bool nested = false;
        // Counts those left out or skipped as well, so a folder is reported as empty only when the
        // file had no bookmark in it.
        int bookmarks = 0; // bookmarks below it, of any kind
    };
    // The last main link made, for a folder of its title right after it.
    struct Last {
        // True only from a main link to the next bookmark, folder or end of a folder; separators
        // in between do not matter.
        bool valid = false;
        std::string title; // of a link the tree holds already; this import's keep their own
        MainRef main;
    };

    // Returns a reference into the placement or into last_, to be used before either changes.
    const std::string& LastTitle() const {
        if (last_.main.category < 0)
            return last_.title;
        return out_.categories[static_cast<std::size_t>(last_.main.category)]
            .links[last_.main.link]
            .title;
    }

    void ReadTree() {
        // Since emplace keeps the first value of a key, new links join the uppermost of several
        // categories whose names differ in letter case alone. Of several address books the first
        // is taken as well.
        for (int row = 0; row < tree_.TopLevelCount(); ++row) {
            const LinkNode* top = tree_.TopLevel(row);
            if (top->Kind() == NodeKind::AddressBook) {
                if (out_.addressBookRow < 0)
                    out_.addressBookRow = row;
            } else if (top->Kind() == NodeKind::Category && row > 0) {
                // Row 0 is the About node, the program's own.
                existingCategories_.emplace(Folded(top->Text()), row);
            }
        }
        // Links at any level count, main or minor; the map holds the link itself, which is the
        // parent of the address node. E-mail addresses of persons go to a set of their own, so a
        // person is no duplicate of a link and a link none of a person.
        tree_.ForEachInPreOrder([&](const LinkNode* node, int) {
            if (node->Kind() == NodeKind::LinkAddress) {
                if (auto key = DuplicateKey(node->Text()))
                    existingLinks_.emplace(std::move(*key), node->Parent());
            } else if (node->Kind() == NodeKind::EmailAddress) {
                if (auto key = DuplicateKey(node->Text()))
                    existingPersons_.insert(std::move(*key));
            }
        });
    }

    std::u16string Folded(std::string_view text) { return std::u16string(folder_.Fold(text)); }

    void Count(const ImportedItem& item) {
        ImportReport& report = out_.report;
        report.tags += std::max(0, item.tags);
        report.icons += item.icon ? 1 : 0;
        report.dated += item.dated ? 1 : 0;
    }

    // The rule for texts that come into the tree, on a text taken or copied.
    static std::string TreeTextOf(std::string& text) {
        MakeTreeText(text);
        return std::move(text);
    }
    // Chosen when the items are const, and copies. The overload above moves the text out of the
    // item, so each text may be taken once at most.
    static std::string TreeTextOf(const std::string& text) { return TreeText(text); }

    void Folder(const ImportedItem& item) {
        ++out_.report.folders;
        std::string title = TreeText(item.title);
        if (title.empty())
            title = UntitledFolder;
        OpenFolder folder;
        const OpenFolder* parent = open_.empty() ? nullptr : &open_.back();
        const bool inCategory = !parent || parent->role == Role::Category;
        // A folder right after a main link, with exactly its title, holds that link's minor links:
        // the link "Python" and then a folder "Python". The test is left out inside a folder of
        // minor links or an address book folder, so minor links go one level deep.
        if (last_.valid && inCategory && LastTitle() == title) {
            folder.role = Role::Minors;
            // The path and category of the surrounding folder are carried on, so that a folder
            // inside this one is named as if it stood beside the link: "Docs" in the minor links
            // folder "Python" of "Tech" becomes "Tech / Docs".
            folder.path = parent ? parent->path : std::string();
            folder.main = last_.main;
            folder.category = parent ? parent->category : -1;
        } else if (!parent && title == AddressBookFolder) {
            // No category is made yet. The path is kept for bookmarks in here that cannot become
            // persons; they go to a category of this name, made when the first one comes.
            folder.role = Role::AddressBook;
            folder.path = title;
        } else {
            folder.path = CategoryPath(parent ? parent->path : std::string_view(), title);
            folder.nested = parent != nullptr;
            // Its place among the categories is where the folder stands in the file.
            folder.category = CategoryIndex(folder.path);
        }
        open_.push_back(std::move(folder));
        // Comes after the MainRef has been copied into the folder. From here on the link before
        // the folder can get no second folder of minor links.
        last_.valid = false;
    }

    void Close() {
        const OpenFolder folder = std::move(open_.back());
        open_.pop_back();
        if (folder.bookmarks == 0)
            ++out_.report.emptyFolders;
        // Passed on to the folder around, so a folder that holds nothing but a filled folder does
        // not count as empty.
        if (!open_.empty())
            open_.back().bookmarks += folder.bookmarks;
        if (folder.nested && folder.category >= 0)
            nested_.insert(folder.category);
        // The folder that follows a closed one does not stand right after a link, even if the
        // titles agree, so it becomes a category.
        last_.valid = false;
    }

    // The category of that name: one of this import (by its exact name, as the folders give
    // it), else the tree's of the same name (letter case aside), else a new one.
    int CategoryIndex(const std::string& name) {
        // Folders with the same path share one category, so a folder that turns up twice in the
        // file is merged at the place of its first appearance.
        if (const auto found = byName_.find(name); found != byName_.end())
            return found->second;
        int existingRow = -1;
        if (const auto found = existingCategories_.find(Folded(name));
            found != existingCategories_.end())
            existingRow = found->second;
        int index = -1;
        // Names that differ in letter case join the same existing row, so "NEWS" and "news" both
        // end in the one entry for an existing "News". PlacementCommand relies on this: it counts
        // rows from the category's present end for each entry, and two entries for one row would
        // get the same positions. Without an existing category the two names stay two new
        // categories.
        if (existingRow >= 0)
            if (const auto joined = byRow_.find(existingRow); joined != byRow_.end())
                index = joined->second;
        if (index < 0) {
            index = static_cast<int>(out_.categories.size());
            out_.categories.push_back({name, existingRow, {}});
            if (existingRow >= 0)
                byRow_.emplace(existingRow, index);
        }
        byName_.emplace(name, index);
        return index;
    }

    template <class Item> void Bookmark(Item& item) {
        ImportReport& report = out_.report;
        ++report.bookmarks;
        // Counted in the innermost folder alone; Close adds it to the folders around.
        if (!open_.empty())
            ++open_.back().bookmarks;
        std::string address = TreeTextOf(item.address);
        const Role role = open_.empty() ? Role::Category : open_.back().role;
        // Any bookmark ends the chance of the link before it. It is set again below once this one
        // proves to be a main link.
        last_.valid = false;
        // Without an address book in the tree there is no place for persons, and the bookmark goes
        // on as a main link of the category "Address Book".
        if (role == Role::AddressBook && out_.addressBookRow >= 0 &&
            StartsWithNoCase(address, Mailto)) {
            Person(item, address);
            return;
        }
        if (!IsImportableAddress(address)) {
            // The example is the first address left out. It may be empty, when the bookmark has no
            // address, and ImportReportText then names none.
            if (report.leftOut++ == 0)
                report.leftOutExample = address;
            return;
        }
        // A links file new or without links holds none of them: no key to work out.
        const auto key = existingLinks_.empty() ? std::nullopt : DuplicateKey(address);
        // Looks among the tree's own links alone; an address that stands twice in the import is
        // placed twice.
        const auto existing = key ? existingLinks_.find(*key) : existingLinks_.end();
        const bool present = existing != existingLinks_.end();
        // Moves the address away, so the key has to be worked out before. The entry is made even
        // for a link that is skipped below, because its title is needed to recognize a folder of
        // minor links.
        Placement::Entry entry = NewEntry(item, std::move(address));
        if (present)
            ++report.present;
        if (role == Role::Minors) {
            if (present && report.duplicates == DuplicateLinks::Skip)
                return;
            Minors(open_.back().main).push_back(std::move(entry));
            ++report.minorLinks;
            return;
        }
        if (present && report.duplicates == DuplicateLinks::Skip) {
            // Its minor links, should a folder of them follow, go to the link already there.
            const LinkNode* main = existing->second;
            // When the address belongs to a minor link of the tree, last_ stays invalid, and a
            // folder of the same title that follows becomes a category.
            if (main && IsMainLink(main))
                last_ = {true, std::move(entry.title), {-1, 0, ExistingMainIndex(main)}};
            return;
        }
        OpenFolder* folder = open_.empty() ? nullptr : &open_.back();
        // The index is missing for the first bookmark outside any folder and for an address book
        // folder. The category is made only now, so it takes its place in the order here, and the
        // index is kept for the next bookmark.
        int category = folder ? folder->category : loose_;
        if (category < 0) {
            category = CategoryIndex(folder ? folder->path : std::string(LooseCategory));
            if (folder)
                folder->category = category;
            else
                loose_ = category;
        }
        // This reference holds until another category is added, so no call to CategoryIndex may
        // come between here and its last use.
        std::vector<Placement::Entry>& links =
            out_.categories[static_cast<std::size_t>(category)].links;
        // Set before the entry is added, when links.size() is still the index the entry will get.
        // The title stays empty, as LastTitle reads it from the entry.
        last_ = {true, {}, {category, links.size(), -1}};
        links.push_back(std::move(entry));
        ++report.mainLinks;
    }

    template <class Item> void Person(Item& item, const std::string& address) {
        std::string email = TreeText(std::string_view(address).substr(Mailto.size()));
        if (const auto key = DuplicateKey(email); key && existingPersons_.contains(*key)) {
            ++out_.report.present;
            if (out_.report.duplicates == DuplicateLinks::Skip)
                return;
        }
        // The full address, with its "mailto:", becomes the title of a person without one, while
        // the e-mail address is stored without that prefix.
        out_.persons.push_back(NewEntry(item, std::move(email), address));
        ++out_.report.persons;
    }

    // An entry of that address, titled by `untitled` when it has no title of its own (by its
    // address when none is given).
    template <class Item>
    static Placement::Entry NewEntry(Item& item, std::string address,
                                     std::string_view untitled = {}) {
        Placement::Entry entry{
            TreeTextOf(item.title), std::move(address), TreeTextOf(item.description), {}};
        // The address has been moved into the entry by now, so the entry's copy is the one to
        // read.
        if (entry.title.empty())
            entry.title = untitled.empty() ? entry.address : std::string(untitled);
        // An empty description is stored as NoDescText, so no entry has an empty one.
        if (entry.description.empty())
            entry.description = NoDescText;
        return entry;
    }

    std::vector<Placement::Entry>& Minors(const MainRef& main) {
        // An existing link is asked for first, since its MainRef has -1 as category. The reference
        // holds until the vector it points into grows.
        if (main.existing >= 0)
            return out_.minorsOfExisting[static_cast<std::size_t>(main.existing)].second;
        return out_.categories[static_cast<std::size_t>(main.category)].links[main.link].minors;
    }

    int ExistingMainIndex(const LinkNode* main) {
        // The size before the addition is the index the new element gets; a link met again keeps
        // its first index. An element that no minor link reaches is dropped in Finish.
        const auto [found, added] =
            existingMains_.emplace(main, static_cast<int>(out_.minorsOfExisting.size()));
        if (added)
            out_.minorsOfExisting.emplace_back(PathOf(main), std::vector<Placement::Entry>{});
        return found->second;
    }

    // Drops what holds nothing to add and counts what is left.
    template <class Bookmarks> void Finish(Bookmarks& bookmarks) {
        ImportReport& report = out_.report;
        std::vector<Placement::Category> kept;
        // Nested_ holds indices into the full list, so it has to be asked before the categories
        // kept move up. Categories without links come from folders that held only other folders,
        // or bookmarks skipped or placed elsewhere.
        for (std::size_t i = 0; i < out_.categories.size(); ++i) {
            Placement::Category& category = out_.categories[i];
            if (category.links.empty())
                continue;
            ++(category.existingRow >= 0 ? report.joinedCategories : report.newCategories);
            // Counts categories, not folders: two nested folders of the same path are one here.
            // The first one in file order gives the example.
            if (nested_.contains(static_cast<int>(i)) && report.nestedFolders++ == 0)
                report.nestedExample = category.name;
            kept.push_back(std::move(category));
        }
        out_.categories = std::move(kept);
        // The indices in MainRef::existing no longer fit after this, so it waits until all items
        // are placed.
        std::erase_if(out_.minorsOfExisting, [](const auto& main) { return main.second.empty(); });
        report.incomplete = bookmarks.incomplete;
        report.problem = bookmarks.problem;
        report.cards = bookmarks.cards;
        report.cardsWithoutAddress = bookmarks.cardsWithoutAddress;
        // An address book's reader leaves out e-mail addresses, which have a report line of their
        // own, apart from the addresses Bookmark refuses.
        if (bookmarks.cards > 0)
            report.addressesLeftOut = bookmarks.leftOut;
    }

    const LinkTree& tree_;
    Placement& out_;
    CaseFolder folder_;
    std::vector<OpenFolder> open_;
    Last last_;
    int loose_ = -1; // the category of the bookmarks outside any folder
    // Exact name to index in out_.categories, for new and joined categories alike.
    std::unordered_map<std::string, int> byName_;
    // Row of an existing category to the index of the one entry that adds to it.
    std::unordered_map<int, int> byRow_;
    // Indices of categories fed by at least one folder within a folder.
    std::unordered_set<int> nested_;
    std::unordered_map<std::u16string, int> existingCategories_;     // folded name, top-level row
    std::unordered_map<std::string, const LinkNode*> existingLinks_; // the first link of each key
    std::unordered_set<std::string> existingPersons_;
    // Main link of the tree to its index in out_.minorsOfExisting.
    std::unordered_map<const LinkNode*, int> existingMains_;
};

// Writes three rows, the title and one level below it the address and the description, and moves
// the texts out, so an entry can be appended once.
void AppendEntry(Subtree& subtree, int depth, NodeKind kind, NodeKind addressKind,
                 NodeKind descriptionKind, Placement::Entry& entry) {
    subtree.rows.push_back({depth, kind, false, std::move(entry.title)});
    subtree.rows.push_back({depth + 1, addressKind, false, std::move(entry.address)});
    subtree.rows.push_back({depth + 1, descriptionKind, false, std::move(entry.description)});
}

// Minor links are children of the link too and stand after its address and description, at the
// same level as these.
void AppendLink(Subtree& subtree, int depth, Placement::Entry& link) {
    AppendEntry(subtree, depth, NodeKind::LinkTitle, NodeKind::LinkAddress,
                NodeKind::LinkDescription, link);
    for (Placement::Entry& minor : link.minors)
        AppendEntry(subtree, depth + 1, NodeKind::LinkTitle, NodeKind::LinkAddress,
                    NodeKind::LinkDescription, minor);
}

// The rows of a link with its minor links.
std::size_t LinkRows(const Placement::Entry& link) {
    // Three rows for the link and three for each minor link: with two minor links 3 * (1 + 2) = 9.
    // It has to agree with what AppendLink writes.
    return 3 * (1 + link.minors.size());
}

NodePath Path(std::initializer_list<int> rows) {
    return NodePath(rows);
}

std::string Counted(int count, std::string_view one, std::string_view many) {
    // Just 1 takes the singular, so no folders gives "0 folders".
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// "a, b and c".
std::string Listed(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += i + 1 == parts.size() ? " and " : ", ";
        out += parts[i];
    }
    return out;
}

} // namespace

bool IsImportableAddress(std::string_view address) {
    for (const std::string_view scheme : {"http://", "https://", "ftp://", "mailto:"})
        if (StartsWithNoCase(address, scheme) && address.size() > scheme.size())
            return true;
    return false;
}

Placement PlaceBookmarks(const ImportedBookmarks& bookmarks, const LinkTree& tree,
                         DuplicateLinks duplicates) {
    Placement placement;
    // The items are const here, so their texts are copied and the caller's bookmarks stay as they
    // were.
    Placer(tree, duplicates, placement).Run(bookmarks);
    return placement;
}

Placement PlaceBookmarks(ImportedBookmarks&& bookmarks, const LinkTree& tree,
                         DuplicateLinks duplicates) {
    Placement placement;
    // The named parameter is no longer const here, so Run takes the overloads that move the texts
    // out; the caller's bookmarks are used up.
    Placer(tree, duplicates, placement).Run(bookmarks);
    return placement;
}

CommandPtr PlacementCommand(LinkTree& tree, Placement placement) {
    // Every addition at the end of a list first, then the new categories before the address
    // book: each path stands as the tree is when its turn comes, and undone in reverse order.
    std::vector<CommandPtr> parts;
    for (auto& [path, minors] : placement.minorsOfExisting) {
        const LinkNode* main = NodeAtPath(tree, path);
        if (!main)
            continue;
        // Each insert counts on the ones before it having been carried out. A link with two
        // children gets its first minor link at row 2 and the next at row 3. As they go to the
        // end, no path to another node shifts.
        int row = main->ChildCount();
        for (Placement::Entry& minor : minors) {
            Subtree subtree;
            AppendLink(subtree, 0, minor);
            NodePath at = path;
            at.push_back(row++);
            parts.push_back(InsertCommand(tree, std::string(Label), std::move(at), subtree));
        }
    }
    if (placement.addressBookRow >= 0) {
        // Persons are collected only when the tree has an address book, so nothing is lost when
        // this part is passed over.
        int row = tree.TopLevel(placement.addressBookRow)->ChildCount();
        for (Placement::Entry& person : placement.persons) {
            Subtree subtree;
            AppendEntry(subtree, 0, NodeKind::Person, NodeKind::EmailAddress,
                        NodeKind::PersonDescription, person);
            parts.push_back(InsertCommand(tree, std::string(Label),
                                          Path({placement.addressBookRow, row++}), subtree));
        }
    }
    for (Placement::Category& category : placement.categories) {
        if (category.existingRow < 0)
            continue;
        int row = tree.TopLevel(category.existingRow)->ChildCount();
        for (Placement::Entry& link : category.links) {
            Subtree subtree;
            AppendLink(subtree, 0, link);
            parts.push_back(InsertCommand(tree, std::string(Label),
                                          Path({category.existingRow, row++}), subtree));
        }
    }
    // Each new category takes the address book's place and moves it down by one: with the address
    // book at row 5, three categories go to rows 5, 6 and 7, and it ends at row 8. The order of
    // the file is thus kept. Without an address book they go to the end.
    int row = placement.addressBookRow >= 0 ? placement.addressBookRow : tree.TopLevelCount();
    for (Placement::Category& category : placement.categories) {
        if (category.existingRow >= 0)
            continue;
        Subtree subtree;
        // Starts at 1 for the category's own row; one link with two minor links makes 1 + 9 = 10.
        std::size_t rows = 1;
        for (const Placement::Entry& link : category.links)
            rows += LinkRows(link);
        subtree.rows.reserve(rows);
        subtree.rows.push_back({0, NodeKind::Category, false, std::move(category.name)});
        for (Placement::Entry& link : category.links)
            AppendLink(subtree, 1, link);
        parts.push_back(InsertCommand(tree, std::string(Label), Path({row++}), std::move(subtree)));
    }
    // Nothing to add gives no command at all, so the caller has to expect null.
    if (parts.empty())
        return nullptr;
    return GroupCommands(std::string(Label), std::move(parts));
}

// Replaces all the tree holds. Existing rows and the minor links meant for existing links are not
// read, so it suits a placement that joins nothing already in a tree. Every category is written as
// a new one, between the About node and the address book.
void BuildPlacedTree(LinkTree& tree, Placement placement) {
    // Each node as a load gives it: its level, kind and text, in pre-order.
    struct Node {
        std::size_t level;
        NodeKind kind;
        // Points into the placement or the two strings below, which have to stay unchanged until
        // the texts are copied. A temporary passed to add would leave it dangling.
        const std::string* text;
    };
    std::vector<Node> nodes;
    std::size_t bytes = 0;
    const auto add = [&](std::size_t level, NodeKind kind, const std::string& text) {
        nodes.push_back({level, kind, &text});
        bytes += text.size();
    };
    const auto addEntry = [&](std::size_t level, NodeKind kind, NodeKind addressKind,
                              NodeKind descriptionKind, const Placement::Entry& entry) {
        add(level, kind, entry.title);
        add(level + 1, addressKind, entry.address);
        add(level + 1, descriptionKind, entry.description);
    };
    // The About node and the address book as the default tree has them.
    LinkTree fresh;
    fresh.BuildDefaultTree();
    // Copied into named strings because the nodes point at them until the copying below.
    const std::string about(fresh.TopLevel(0)->Text());
    const std::string addressBook(fresh.TopLevel(fresh.TopLevelCount() - 1)->Text());
    add(0, NodeKind::Category, about);
    for (const Placement::Category& category : placement.categories) {
        add(0, NodeKind::Category, category.name);
        for (const Placement::Entry& link : category.links) {
            addEntry(1, NodeKind::LinkTitle, NodeKind::LinkAddress, NodeKind::LinkDescription,
                     link);
            for (const Placement::Entry& minor : link.minors)
                addEntry(2, NodeKind::LinkTitle, NodeKind::LinkAddress, NodeKind::LinkDescription,
                         minor);
        }
    }
    // Written even when there are no persons, so the tree ends with an address book in any case.
    add(0, NodeKind::AddressBook, addressBook);
    for (const Placement::Entry& person : placement.persons)
        addEntry(1, NodeKind::Person, NodeKind::EmailAddress, NodeKind::PersonDescription, person);

    // The texts one after another in one buffer the tree keeps, as a file's bytes are kept.
    tree.Clear();
    std::shared_ptr<char[]> buffer(new char[std::max<std::size_t>(bytes, 1)]);
    // The tree shares ownership of the buffer, so the views given to the loader stay valid after
    // this function returns.
    tree.AdoptText(buffer, bytes);
    TreeLoader loader(tree, true);
    LoadKinds kinds;
    kinds.Reserve(nodes.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const std::string& text = *nodes[i].text;
        // The bytes must be in the buffer before the loader is given a view of them. The texts
        // stand without terminators: with lengths 5 and 3 they begin at 0 and 5, and the next one
        // at 8.
        std::memcpy(buffer.get() + at, text.data(), text.size());
        loader.Add(nodes[i].level, std::string_view(buffer.get() + at, text.size()));
        // The index is the node's number in the order of adding, so each node must be added once
        // and in pre-order.
        kinds.Set(i, KindCode(nodes[i].kind));
        at += text.size();
    }
    loader.Finish(&kinds);
}

namespace {

// The report of an address book's import: cards, e-mail addresses and persons.
std::vector<std::string> AddressBookReportLines(const ImportReport& report) {
    std::vector<std::string> lines;
    lines.push_back("Found " + Counted(report.cards, "card", "cards") + " with " +
                    Counted(report.bookmarks, "e-mail address", "e-mail addresses") + ".");
    // Main links are named only when there are some, as when the tree had no address book to take
    // persons.
    lines.push_back(report.Added() == 0
                        ? std::string("Nothing new for the links file.")
                        : "Into the address book: " + Counted(report.persons, "person", "persons") +
                              (report.mainLinks > 0
                                   ? ", and " + Counted(report.mainLinks, "main link", "main links")
                                   : std::string()) +
                              ".");
    if (report.present > 0)
        lines.push_back(
            (report.present == 1 ? std::string("1 e-mail address is")
                                 : std::to_string(report.present) + " e-mail addresses are") +
            " in the address book already: " +
            (report.duplicates == DuplicateLinks::Skip ? "left out." : "added all the same."));
    if (report.cardsWithoutAddress > 0)
        lines.push_back(report.cardsWithoutAddress == 1
                            ? std::string("1 card without an e-mail address is left out.")
                            : std::to_string(report.cardsWithoutAddress) +
                                  " cards without an e-mail address are left out.");
    if (report.addressesLeftOut > 0)
        lines.push_back((report.addressesLeftOut == 1
                             ? std::string("1 e-mail address is")
                             : std::to_string(report.addressesLeftOut) + " e-mail addresses are") +
                        " left out: a card gives ten persons at most.");
    if (report.incomplete)
        lines.push_back("The file is not a complete vCard file: " +
                        (report.problem.empty() ? std::string() : report.problem + " ") +
                        "What could be read is imported.");
    return lines;
}

} // namespace

std::string ImportReportText(const ImportReport& report) {
    std::vector<std::string> lines;
    // A file with at least one card is reported as an address book, any other as bookmarks.
    if (report.cards > 0)
        lines = AddressBookReportLines(report);
    else {
        lines.push_back("Found " + Counted(report.bookmarks, "bookmark", "bookmarks") + " in " +
                        Counted(report.folders, "folder", "folders") + ".");
        std::vector<std::string> made;
        // New categories and main links are named even when they are 0; the kinds after them only
        // when there are some.
        made.push_back(Counted(report.newCategories, "new category", "new categories"));
        made.push_back(Counted(report.mainLinks, "main link", "main links"));
        if (report.minorLinks > 0)
            made.push_back(Counted(report.minorLinks, "minor link", "minor links"));
        if (report.persons > 0)
            made.push_back(Counted(report.persons, "person", "persons"));
        lines.push_back(report.Added() == 0 ? std::string("Nothing new for the links file.")
                                            : "Into the links file: " + Listed(made) + ".");
        if (report.joinedCategories > 0)
            lines.push_back(report.joinedCategories == 1
                                ? std::string("1 category of the links file takes new links at its "
                                              "end.")
                                : std::to_string(report.joinedCategories) +
                                      " categories of the links file take new links at their end.");
        if (report.nestedFolders > 0)
            lines.push_back(
                (report.nestedFolders == 1
                     ? std::string(
                           "1 folder within a folder becomes a category named by its folder "
                           "path")
                     : std::to_string(report.nestedFolders) +
                           " folders within folders become categories named by their folder "
                           "paths") +
                ", such as \"" + QuoteInMessage(report.nestedExample) + "\".");
        if (report.present > 0)
            lines.push_back(
                (report.present == 1 ? std::string("1 link is")
                                     : std::to_string(report.present) + " links are") +
                " in the links file already: " +
                (report.duplicates == DuplicateLinks::Skip ? "left out." : "added all the same."));
        if (report.leftOut > 0)
            lines.push_back(
                (report.leftOut == 1
                     ? std::string("1 address that is no web or e-mail address is left out")
                     : std::to_string(report.leftOut) +
                           " addresses that are no web or e-mail addresses are left out") +
                (report.leftOutExample.empty()
                     ? std::string(".")
                     : ", such as \"" + QuoteInMessage(report.leftOutExample) + "\"."));
        std::vector<std::string> dropped;
        if (report.emptyFolders > 0)
            dropped.push_back(Counted(report.emptyFolders, "empty folder", "empty folders"));
        if (report.separators > 0)
            dropped.push_back(Counted(report.separators, "separator", "separators"));
        // The verb goes by the sum: one empty folder "is dropped", but one empty folder and one
        // separator "are dropped".
        if (!dropped.empty())
            lines.push_back(Listed(dropped) + (report.emptyFolders + report.separators == 1
                                                   ? " is dropped."
                                                   : " are dropped."));
        std::vector<std::string> unheld;
        if (report.tags > 0)
            unheld.push_back(Counted(report.tags, "tag", "tags"));
        if (report.icons > 0)
            unheld.push_back(Counted(report.icons, "icon", "icons"));
        if (report.dated > 0)
            unheld.push_back(Counted(report.dated, "date", "dates"));
        if (!unheld.empty())
            lines.push_back("A links file holds no tags, icons or dates: " + Listed(unheld) +
                            " are not imported.");
        if (report.incomplete)
            lines.push_back("The file is not a complete bookmarks file: " +
                            (report.problem.empty() ? std::string() : report.problem + " ") +
                            "What could be read is imported.");
    }
    std::string text;
    for (const std::string& line : lines) {
        // The break goes before each line but the first, so the text does not end in one.
        if (!text.empty())
            text += '\n';
        text += line;
    }
    return text;
}

} // namespace quillory
