#pragma once

#include "format/Windows1252.h"
#include "model/LinkTree.h"

#include <functional>
#include <string>
#include <string_view>

namespace quillory {

class AtomicFile;
class IncomingFile;
class LoadKinds;

// The tree file: one line per node in pre-order, Level TABs, the text, CR LF. No kinds, no
// header; the bytes of the texts are written unchanged in a UTF-8 file, and in their
// Windows-1252 form in a Windows-1252 one. Gives false, the file unfinished, at the first text
// that does not fit Windows-1252.
bool WriteTreeFile(const LinkTree& tree, AtomicFile& out, TextCharset charset = TextCharset::Utf8);

// What a read of a tree file found besides the nodes.
struct TreeFileRead {
    bool highBytes = false;  // a byte above 127 is in a line
    bool endedAtNul = false; // a NUL byte ended the text: what follows it was not read
};

// Empties the tree, reads the whole file and builds the tree from it. Throws
// Error("Cannot open file <path>") when the file cannot be read and Error("Invalid level ...")
// for a line more than one level deeper than the one before; the nodes of earlier lines stay.
// The nodes are made open when expanded is true.
TreeFileRead ReadTreeFile(LinkTree& tree, const std::string& path, bool expanded = false);
// The same for a file being read on another thread: the nodes are made as its bytes come in.
// The nodes' kinds, read apart, come from kinds when given: it is asked once the lines are read,
// and may wait until the kinds are ready.
using KindsWhenRead = std::function<LoadKinds*()>;
TreeFileRead ReadTreeFile(LinkTree& tree, IncomingFile& file, const std::string& path,
                          bool expanded, const KindsWhenRead& kinds = {});

// Adds the nodes of a tree file's text to an empty tree; the reading rules of ReadTreeFile.
void ReadTreeText(LinkTree& tree, std::string_view text, bool expanded = false);

} // namespace quillory
