#include "bookmarks/Bookmarks.h"

#include "bookmarks/HtmlScanner.h"
#include "format/Windows1252.h"
#include "model/Entry.h"
#include "model/Error.h"
#include "model/TextRules.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quillory {

namespace {

constexpr std::string_view AddressBookFolder = "Address Book";
constexpr std::string_view LooseCategory = "Other Bookmarks";
constexpr std::string_view FolderSeparator = " / ";
// A category named by its folder path keeps the length a typed category name may have: the last
// folder names that fit. Deeply nested folders then cost the same for each level.
constexpr std::size_t MaxCategoryName = 240;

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
constexpr std::string_view Mailto = "mailto:";

// Builds the tree from what the scanner finds.
class Importer {
public:
    Importer(LinkTree& tree, BookmarksRead& read) : tree_(tree), read_(read) {
        for (int row = 0; row < tree_.TopLevelCount(); ++row)
            if (tree_.TopLevel(row)->Kind() == NodeKind::AddressBook)
                addressBook_ = tree_.TopLevel(row);
    }

    void Run(std::string_view file) {
        HtmlScanner scanner(file);
        while (const auto tag = scanner.Next()) {
            if (tag->name == "H3" && !tag->closing) {
                pendingFolder_ = Text(scanner.TextUntilClosing("H3"));
                described_ = true; // a description here is the folder's: categories have none
            } else if (tag->name == "DL") {
                if (tag->closing)
                    CloseFolder();
                else
                    OpenFolder();
            } else if (tag->name == "A" && !tag->closing) {
                // An attribute's value comes with its references decoded: decoded again, an
                // address holding "&amp;amp;" would come back as "&".
                const auto href = HtmlAttribute(tag->attributes, "HREF");
                const std::string title = Text(scanner.TextUntilClosing("A"));
                if (href)
                    AddBookmark(title, TreeText(*href));
                else
                    last_ = nullptr; // an anchor that leads nowhere is no bookmark
                pendingFolder_.reset();
            } else if (tag->name == "DD" && !tag->closing) {
                const std::string description = Text(scanner.TextUntilTag());
                if (last_ && !described_ && !description.empty())
                    tree_.SetText(lastDescription_, description);
                described_ = true;
            }
        }
        read_.incomplete =
            read_.incomplete || scanner.incomplete || !scanner.sawHeader || !folders_.empty();
    }

private:
    struct Folder {
        std::string path;             // the category it feeds; empty at the top
        LinkNode* minorsOf = nullptr; // set for a folder that holds a bookmark's minor links
        bool addressBook = false;
    };

    // Texts leave the file in UTF-8 with references; nodes hold them as the one rule of texts
    // gives them (TreeText), every other character kept.
    std::string Text(std::string_view raw) { return TreeText(DecodeEntities(raw)); }

    void OpenFolder() {
        Folder folder;
        const Folder* parent = folders_.empty() ? nullptr : &folders_.back();
        if (!parent) {
            // The outermost list is the file's top level, whatever names it.
        } else if (!pendingFolder_) {
            folder = *parent; // a list without a heading continues its parent
        } else if (last_ && parent->minorsOf == nullptr && !parent->addressBook &&
                   last_->Text() == *pendingFolder_) {
            folder.path = parent->path;
            folder.minorsOf = last_;
        } else if (parent->path.empty() && folders_.size() == 1 &&
                   *pendingFolder_ == AddressBookFolder) {
            folder.path = *pendingFolder_;
            folder.addressBook = true;
        } else {
            folder.path = CategoryPath(parent->path, *pendingFolder_);
        }
        folders_.push_back(folder);
        pendingFolder_.reset();
        last_ = nullptr;
    }

    void CloseFolder() {
        if (folders_.empty()) {
            read_.incomplete = true;
            return;
        }
        folders_.pop_back();
        pendingFolder_.reset();
        last_ = nullptr;
    }

    LinkNode* Category(const std::string& path) {
        const std::string name = path.empty() ? std::string(LooseCategory) : path;
        if (const auto found = categories_.find(name); found != categories_.end())
            return found->second;
        LinkNode* category = tree_.InsertBefore(addressBook_, name, NodeKind::Category);
        categories_.emplace(name, category);
        ++read_.categories;
        return category;
    }

    void AddBookmark(std::string title, std::string address) {
        const Folder top;
        const Folder& folder = folders_.empty() ? top : folders_.back();
        if (title.empty())
            title = address;
        if (folder.addressBook && addressBook_ && StartsWithNoCase(address, Mailto)) {
            described_ = false;
            last_ = Entry(addressBook_, title, NodeKind::Person,
                          TreeText(std::string_view(address).substr(Mailto.size())),
                          NodeKind::EmailAddress, NodeKind::PersonDescription);
            return;
        }
        LinkNode* parent = folder.minorsOf ? folder.minorsOf : Category(folder.path);
        described_ = false;
        last_ = Entry(parent, title, NodeKind::LinkTitle, address, NodeKind::LinkAddress,
                      NodeKind::LinkDescription);
    }

    LinkNode* Entry(LinkNode* parent, const std::string& title, NodeKind kind,
                    const std::string& address, NodeKind addressKind, NodeKind descriptionKind) {
        LinkNode* entry = tree_.AddChild(parent, title, kind);
        lastDescription_ =
            AddEntryChildren(tree_, entry, address, addressKind, NoDescText, descriptionKind)
                .description;
        ++read_.bookmarks;
        return entry;
    }

    LinkTree& tree_;
    BookmarksRead& read_;
    LinkNode* addressBook_ = nullptr;
    std::vector<Folder> folders_;
    std::optional<std::string> pendingFolder_;
    LinkNode* last_ = nullptr; // the bookmark a description or a folder of minor links belongs to
    LinkNode* lastDescription_ = nullptr; // the description node of the last bookmark made
    bool described_ = false;
    std::unordered_map<std::string, LinkNode*> categories_;
};

} // namespace

BookmarksRead ReadBookmarks(std::string_view file, LinkTree& tree) {
    BookmarksRead read;
    const std::string text = HtmlFileInUtf8(file);
    Importer(tree, read).Run(text);
    return read;
}

} // namespace quillory
