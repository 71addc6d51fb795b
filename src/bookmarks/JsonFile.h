#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// Reading the JSON files browsers keep their bookmarks in, with Qt's JSON parser.

// The largest JSON file the readers take: Qt's parser holds a document in memory of its own, a
// small multiple of the file.
inline constexpr std::size_t MaxJsonFileSize = std::size_t{1} << 30;

// What ParseJsonFile made of a file.
struct JsonFile {
    QJsonDocument document; // null when nothing could be read
    // The file was cut short or not well formed: the document holds what came before the fault.
    bool incomplete = false;
    std::string problem; // why, in the user's words
};

// Parses a JSON file as far as it is well formed. Bytes that are not UTF-8 are read as U+FFFD.
// A file that is cut short, not well formed part-way, or nested deeper than the parser goes
// (Qt's parser stops at 1024 levels) gives the document of what came before the fault, each
// object and array open there closed, and says so in `problem`.
JsonFile ParseJsonFile(std::string_view file);

// A JSON string in UTF-8; Qt gives a lone surrogate escape ("\ud800") as '?' already, so the
// text is well formed.
std::string JsonText(const QJsonValue& value);

// A JSON number or a string holding one (Chromium writes times as strings of digits) is set and
// not zero: the browser recorded a date.
bool JsonDateSet(const QJsonValue& value);

// Visits, in pre-order, the objects of a tree kept as the browsers keep their bookmarks: each
// folder's contents in an array under "children". `visit(object, depth)` is called for each
// object of `children`, which stand at `depth`, and gives whether to go into the object's own
// "children". An explicit stack: the file's nesting never becomes the program's.
template <typename Visit>
void WalkJsonChildren(const QJsonArray& children, int depth, Visit visit) {
    struct Level {
        QJsonArray children;
        qsizetype next = 0;
        int depth = 0;
    };
    std::vector<Level> stack{{children, 0, depth}};
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.children.size()) {
            stack.pop_back();
            continue;
        }
        const QJsonValue child = level.children.at(level.next++);
        if (!child.isObject())
            continue;
        const QJsonObject object = child.toObject();
        const int at = level.depth;
        if (visit(object, at)) {
            const QJsonValue inner = object.value(QLatin1StringView("children"));
            if (inner.isArray())
                stack.push_back({inner.toArray(), 0, at + 1});
        }
    }
}

} // namespace quillory
