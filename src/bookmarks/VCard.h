#pragma once

#include "bookmarks/ImportedBookmarks.h"
#include "model/LinkTree.h"

#include <string>
#include <string_view>

namespace quillory {

// Address books as address books and mail programs exchange them: vCard files (.vcf).

// Whether the bytes begin (after a byte order mark and blank lines) with a card.
bool StartsWithVCard(std::string_view bytes);

// The persons of a vCard file of version 2.1, 3.0 or 4.0, in file order, as the items of an
// import: an "Address Book" folder holding one mailto bookmark for each e-mail address of each
// card, titled by the card's formatted name (FN; else its name, N; else its organisation, ORG;
// else the address) and described by its notes (NOTE). The addresses of a card come
// preferred first, ten at most: the rest are left out and counted (leftOut). Lines folded with a
// blank, quoted-printable values with their soft line breaks, group names ("item1.EMAIL"), escapes
// ("\,", "\n") and a 2.1 card's CHARSET are read as the card means them; text that is not UTF-8 is
// read as Windows-1252. Cards within a card (a 2.1 AGENT) are skipped. A file ending inside a card
// keeps that card and is incomplete. Linear in the file's size.
ImportedBookmarks ReadVCards(std::string_view bytes);

// The address book of the tree as vCard 4.0 (RFC 6350) in UTF-8: one card a person, with FN,
// EMAIL when the person has an address and NOTE when it has a description ("No Desc" is none),
// CRLF line ends and lines folded at 75 octets, never within a character.
std::string WriteVCards(const LinkTree& tree);

} // namespace quillory
