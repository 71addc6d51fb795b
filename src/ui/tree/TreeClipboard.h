#pragma once

#include "model/PasteRules.h"

#include <QString>

class QMimeData;

namespace quillory {

class LinkNode;

// The forms in which entries leave the tree and come into it, through the clipboard and drags.

// The program's own form (PasteRules.h): the entry whole, for another links file.
inline constexpr auto EntryMimeType = "application/x-quillory-subtree";

// Puts the entry in every form it leaves in: the program's own, and text/uri-list,
// text/x-moz-url (UTF-16, as Firefox writes it), text/html and plain text for browsers and
// e-mail, each with every link of the entry's subtree.
void PutEntryForms(QMimeData& data, const LinkNode* entry);

// Whether data holds a form the tree takes links or entries from.
bool HoldsEntryForms(const QMimeData* data);

// What data brings, from the first form that gives anything: the program's own form (when it
// is well made), then text/x-moz-url, _NETSCAPE_URL, text/html, text/uri-list and plain text.
IncomingEntries EntriesFromMimeData(const QMimeData* data);

// What the status bar says after a drop or a paste of `offered` entries of this shape, of which
// `added` were added (none: there was no place for them) and `refused` links left out.
QString CaptureMessage(EntryShape shape, int offered, int added, int refused);

} // namespace quillory
