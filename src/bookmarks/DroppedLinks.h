#pragma once

#include "model/PasteRules.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The forms in which browsers and other programs hand links over on a drag or through the
// clipboard, read and written. Texts are UTF-8 here; the caller converts text/x-moz-url from and
// to the UTF-16 that browsers write. Every reader goes once over its text, without recursion.

// Whether a word is an address: a scheme ("https:", letters, digits, '+', '-', '.') followed by
// "//" and more, or one of the schemes written without slashes (mailto:, news:, tel:, and those
// that would run a script, so that they are seen and refused rather than taken for a title).
bool LooksLikeAddress(std::string_view word);

// text/x-moz-url: an address and its title on alternate lines.
std::vector<CapturedLink> LinksFromMozUrl(std::string_view text);
// text/uri-list: one address a line, lines starting '#' are comments; CR LF or LF.
std::vector<CapturedLink> LinksFromUriList(std::string_view text);
// text/html: every anchor with an address, its text (markup left out, references decoded,
// blanks run together) as its title, in document order.
std::vector<CapturedLink> LinksFromHtml(std::string_view html);
// Plain text: each line "ADDRESS", "ADDRESS TITLE" or "TITLE <ADDRESS>" is one link; in any other
// line, each word that is an address is a link of its own, without a title.
std::vector<CapturedLink> LinksFromText(std::string_view text);

// The same forms written: uri-list lines end in CR LF; x-moz-url pairs its lines with LF; HTML is
// one anchor a line; plain text is the address alone for one link, else "TITLE <ADDRESS>" lines.
std::string UriListOf(const std::vector<CapturedLink>& links);
std::string MozUrlOf(const std::vector<CapturedLink>& links);
std::string HtmlOf(const std::vector<CapturedLink>& links);
std::string PlainTextOf(const std::vector<CapturedLink>& links);

} // namespace quillory
