/*
 * Judges a typed address after trimming, a link by how it starts and an e-mail address by whether
 * it holds an @. The verdict is an AddressHint, which AddressHintText turns into words for the
 * user; WithWebScheme builds the address with a scheme added.
 */
#include "model/AddressHints.h"

#include "model/TextRules.h"

namespace quillory {

namespace {

bool IsAsciiLetter(char c) {
    // Plain ranges depend on no locale, and the bytes of non-ASCII UTF-8 characters are simply no
    // letters.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// A scheme as URLs have it: a letter, then letters, digits, '+', '-' or '.', then ':'. What
// follows the colon must not be a digit: "example.org:8080" is a host and its port.
bool StartsWithScheme(std::string_view text) {
    if (text.empty() || !IsAsciiLetter(text[0]))
        return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        // "mailto:ann" has a scheme and so has a bare "mailto:", but "localhost:8080" has none.
        if (c == ':')
            return i + 1 >= text.size() || !IsAsciiDigit(text[i + 1]);
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

} // namespace

AddressHint LinkAddressHint(std::string_view address) {
    const std::string text = Trim(address);
    if (text.empty() || StartsWithScheme(text))
        return AddressHint::None;
    // The text is not empty here, so it has a first character. '/' also covers "//host/page".
    switch (text[0]) {
    case '/':
    case '.':
    case '#':
    case '?':
        return AddressHint::None;
    default:
        return AddressHint::NoScheme;
    }
}

AddressHint EmailAddressHint(std::string_view address) {
    const std::string text = Trim(address);
    return text.empty() || text.find('@') != std::string::npos ? AddressHint::None
                                                               : AddressHint::NoAt;
}

std::string AddressHintText(AddressHint hint) {
    switch (hint) {
    case AddressHint::NoScheme:
        return "No https:// or other scheme in front: the page will not link to it.";
    case AddressHint::NoAt:
        return "No @ in this e-mail address: mail to it will go nowhere.";
    case AddressHint::None:
        break;
    }
    return {};
}

std::string WithWebScheme(std::string_view address) {
    const std::string text = Trim(address);
    return (text.starts_with("//") ? "https:" : "https://") + text;
}

} // namespace quillory
