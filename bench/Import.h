#pragma once

#include "Cases.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quillory::bench {

// The import case: a bookmarks file of each format the program reads, of the same bookmarks,
// imported as Import Bookmarks does (read, placed, the placement applied to a fresh default
// tree), against the library its reader uses doing only its parsing over the same file.
struct ImportFormatCase {
    std::string_view name;   // the case's name, "import-" before it
    std::string_view label;  // in the table
    std::string_view file;   // the file's name in its folder
    std::string_view parser; // what the parser alone is
};

inline constexpr ImportFormatCase ImportFormats[] = {
    {"html", "HTML bookmarks file", "bookmarks.html", "HtmlScanner, every tag"},
    {"xbel", "XBEL", "bookmarks.xbel", "QXmlStreamReader, every token"},
    {"markdown", "Markdown list", "bookmarks.md", "md4c md_parse, empty callbacks"},
    {"chromium", "Chromium Bookmarks", "Bookmarks", "QJsonDocument::fromJson"},
    {"firefox-json", "Firefox backup .json", "bookmarks.json", "QJsonDocument::fromJson"},
    {"firefox-jsonlz4", "Firefox backup .jsonlz4", "bookmarks.jsonlz4",
     "LZ4 decompression + fromJson"},
    {"places", "Firefox places.sqlite", "places.sqlite",
     "SQLite, read-only, stepping the reader's SELECT"},
};

// The bookmarks files of about `bookmarks` bookmarks (folders of about 50, some nested two deep,
// with descriptions, minor links and an address book) in folder (ending in '/'), one of each
// format, unless it holds them already; gives the number of bookmarks they hold. The same size
// always gives the same bytes.
std::size_t WriteImportFiles(const std::string& folder, std::size_t bookmarks);

// The case "import-FORMAT" in a child process: the import's best time and its parser's alone.
CaseResult RunImportCase(std::string_view format, const std::string& folder, int repeats);

} // namespace quillory::bench
