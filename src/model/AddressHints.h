#pragma once

#include <string>
#include <string_view>

namespace quillory {

// What the window tells the user, under the field, about an address typed for a link or a
// person that a page would link nowhere with. Only a hint: every address is still taken as the
// user gives it.
enum class AddressHint {
    None,
    NoScheme, // a link's address without "https:" or another scheme in front
    NoAt,     // an e-mail address without an @
};

// A link's address, trimmed: NoScheme when it neither starts with a scheme ("https:", "ftp:",
// "mailto:", ...; a host followed by a port, "localhost:8080", is no scheme) nor is an address
// within the site ("/page", "./page", "#part", "?query").
AddressHint LinkAddressHint(std::string_view address);
// An e-mail address, trimmed: NoAt when it holds no @.
AddressHint EmailAddressHint(std::string_view address);
// The hint's words; empty for None.
std::string AddressHintText(AddressHint hint);
// The address with "https://" in front (only "https:" before one that starts with "//"), trimmed.
std::string WithWebScheme(std::string_view address);

} // namespace quillory
