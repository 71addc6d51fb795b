#pragma once

#include "model/History.h"
#include "model/LinkTree.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillory {

// Whether an address is one the link check asks for: http or https, in any letter case.
bool IsWebAddress(std::string_view address);

// The distinct web addresses of the tree's main and minor links, in the order they first appear
// in pre-order. E-mail addresses and other schemes are left out. Linear in the tree's size.
std::vector<std::string> CheckableAddresses(const LinkTree& tree);

// Each address of the tree's main and minor links, with the title of the first link that has it
// in pre-order. Linear in the tree's size.
std::unordered_map<std::string, std::string> FirstLinkTitles(const LinkTree& tree);

// The address node of a link (a link title's first child), or nullptr.
const LinkNode* AddressOfLink(const LinkNode* node);

// The first link title whose address is exactly `address`, or nullptr.
LinkNode* FirstLinkWithAddress(const LinkTree& tree, std::string_view address);

// The command that gives every link whose address is one of the old texts the matching new text,
// labelled "Use New Address" (undone as one); applied, it leaves the selection where it is.
// Nothing when no link has any of the old addresses. New texts pass TreeText, as every text that
// comes into the tree; one that leaves nothing changes no link. `changed`, when given, is set to
// how many links the command gives a new address.
CommandPtr UseNewAddresses(LinkTree& tree,
                           const std::vector<std::pair<std::string, std::string>>& moves,
                           std::size_t* changed = nullptr);
// The same for one link's address node only.
CommandPtr UseNewAddress(LinkTree& tree, const LinkNode* link, const std::string& address);

} // namespace quillory
