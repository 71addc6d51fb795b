#pragma once

#include <string>
#include <string_view>

namespace quillory {

// The texts a web page gives a link made from its address alone: its title and description, in
// UTF-8, each one line by the tree's rule (TreeText) with its runs of blanks made one; empty
// when the page has none.
struct PageTexts {
    std::string title;
    std::string description;
    bool operator==(const PageTexts&) const = default;
};

// Reads a page's head: the title from og:title, else <title>; the description from
// og:description, else <meta name="description">. The page is read in the character set its
// server names (`charset`, from the answer's Content-Type), else the one its byte order mark or a
// META tag declares, else UTF-8, or Windows-1252 when it is not valid UTF-8. Scripts and styles
// are passed over, and the reading ends at <body>. Linear in the page's size.
PageTexts ReadPageTexts(std::string_view page, std::string_view charset = {});

// The charset parameter of a Content-Type header ("text/html; charset=ISO-8859-1"), unquoted;
// empty when there is none.
std::string CharsetOfContentType(std::string_view contentType);

} // namespace quillory
