#include "bookmarks/ChromiumBookmarks.h"

#include "bookmarks/JsonFile.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <vector>

namespace quillory {

namespace {

using namespace Qt::Literals::StringLiterals;

// The roots in the order the browsers show them; the bar is the toolbar.
constexpr std::array<std::string_view, 3> KnownRoots = {"bookmark_bar", "other", "synced"};

std::string Description(const QJsonObject& node) {
    const QJsonObject meta = node.value("meta_info"_L1).toObject();
    for (const QLatin1StringView key : {"Description"_L1, "description"_L1})
        if (const QJsonValue value = meta.value(key); value.isString())
            return JsonText(value);
    return {};
}

// Walks the folders without recursion (WalkJsonChildren): the file's nesting never becomes the
// program's.
class Walker {
public:
    explicit Walker(ImportedBookmarks& read) : read_(read) {}

    void Root(const QJsonObject& root, bool toolbar) {
        if (Add(root, 0, toolbar))
            WalkJsonChildren(
                root.value("children"_L1).toArray(), 1,
                [this](const QJsonObject& node, int depth) { return Add(node, depth, false); });
    }

private:
    // Adds the node's item; whether it is a folder whose children follow.
    bool Add(const QJsonObject& node, int depth, bool toolbar) {
        const QString type = node.value("type"_L1).toString();
        const QJsonValue children = node.value("children"_L1);
        const bool folder = type == "folder"_L1 || (type.isEmpty() && children.isArray());
        if (!folder && type != "url"_L1 && !(type.isEmpty() && node.contains("url"_L1)))
            return false; // a kind of node this reader does not know
        ImportedItem item;
        item.kind = folder ? ImportedItem::Kind::Folder : ImportedItem::Kind::Bookmark;
        item.depth = depth;
        item.title = JsonText(node.value("name"_L1));
        item.toolbar = toolbar;
        item.dated = JsonDateSet(node.value("date_added"_L1));
        if (!folder) {
            item.address = JsonText(node.value("url"_L1));
            item.description = Description(node);
        }
        read_.items.push_back(std::move(item));
        return folder;
    }

    ImportedBookmarks& read_;
};

} // namespace

ImportedBookmarks ReadChromiumBookmarks(std::string_view file) {
    ImportedBookmarks read;
    JsonFile json = ParseJsonFile(file);
    read.incomplete = json.incomplete;
    read.problem = std::move(json.problem);
    const QJsonValue roots = json.document.object().value("roots"_L1);
    if (!roots.isObject()) {
        if (!read.incomplete) {
            read.incomplete = true;
            read.problem = "The file is not a Chromium bookmarks file: it has no \"roots\"";
        }
        return read;
    }
    Walker walker(read);
    const QJsonObject rootObject = roots.toObject();
    for (const std::string_view name : KnownRoots) {
        const QJsonValue root = rootObject.value(QLatin1StringView(name.data(), name.size()));
        if (root.isObject())
            walker.Root(root.toObject(), name == "bookmark_bar");
    }
    // Roots a browser of the family adds beyond those (the keys come sorted).
    for (auto it = rootObject.begin(); it != rootObject.end(); ++it) {
        const std::string key = it.key().toStdString();
        if (std::find(KnownRoots.begin(), KnownRoots.end(), key) == KnownRoots.end() &&
            it.value().isObject() && it.value().toObject().value("type"_L1) == "folder"_L1)
            walker.Root(it.value().toObject(), false);
    }
    return read;
}

} // namespace quillory
