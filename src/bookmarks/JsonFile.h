#pragma once

#include <QJsonDocument>
#include <QJsonValue>
#include <QString>

#include <string>
#include <string_view>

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

} // namespace quillory
