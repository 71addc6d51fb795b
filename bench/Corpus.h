#pragma once

#include <cstddef>
#include <string>

namespace quillory::bench {

// What a synthetic links file holds.
struct CorpusInfo {
    std::size_t nodes = 0;
    std::size_t textBytes = 0; // the node texts alone, without indentation or line ends
    std::size_t links = 0;     // main and minor links
};

inline constexpr const char* CorpusName = "Bench";

// The script of the corpus's texts: Latin keeps the file in Windows-1252 (ASCII throughout);
// Cyrillic marks it UTF-8. Addresses are ASCII in both.
enum class Script { Latin, Cyrillic };

// Writes a program directory at programDir (ending in '/') whose config file lists one links file
// of about `nodes` nodes: categories of main links, a third of them with minor links, and an
// address book. The same size always gives the same bytes.
CorpusInfo WriteCorpus(const std::string& programDir, std::size_t nodes,
                       Script script = Script::Latin);

// The bare HTML list of a links corpus's links, in its program directory.
inline constexpr const char* BareListName = "bare.html";

// The same for a file of exactly `links` main and minor links (and an address book), in
// Windows-1252; beside it, as BareListName, the same links as a bare HTML list: no style, no
// script.
CorpusInfo WriteLinksCorpus(const std::string& programDir, std::size_t links);

// Reads back the counts of a corpus written before.
CorpusInfo ReadCorpusInfo(const std::string& programDir);

} // namespace quillory::bench
