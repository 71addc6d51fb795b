/*
 * Makes synthetic links files for the benchmarks. A seeded generator picks words, and Builder
 * turns them into one flat list of nodes in file order, with depth held as a level. WriteTree
 * writes that list as a data file with its settings, and BareList renders the same list as HTML.
 * Both rely on Builder's order, and BareList on a title being followed straight by its address and
 * description. Directory names are joined by plain concatenation, so they must end in a slash.
 */
#include "Corpus.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace quillory::bench {

namespace {

// A small fixed generator, so that every run measures the same files.
class Random {
public:
    // The seed must not be 0, for shifts and exclusive ors of 0 give 0 for ever.
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        // Bits 11 to 42 of the state; the cast drops those above.
        return static_cast<std::uint32_t>(state_ >> 11);
    }
    // From lo to hi, both included.
    int Between(int lo, int hi) { return lo + static_cast<int>(Next() % (hi - lo + 1)); }

private:
    std::uint64_t state_;
};

constexpr const char* Words[] = {
    "news",    "music", "garden", "travel",  "photo", "recipes", "open",    "source", "chess",
    "weather", "maps",  "books",  "science", "daily", "video",   "cycling", "family", "school",
    "archive", "forum", "shop",   "radio",   "art",   "history", "home",    "code",   "kitchen",
};

// The same words in Cyrillic, in UTF-8: each letter two bytes.
constexpr const char* CyrillicWords[] = {
    "новости",  "музыка",    "сад",     "путешествия", "фото",  "рецепты", "открытый",
    "исходный", "шахматы",   "погода",  "карты",       "книги", "наука",   "ежедневно",
    "видео",    "велоспорт", "семья",   "школа",       "архив", "форум",   "магазин",
    "радио",    "искусство", "история", "дом",         "код",   "кухня",
};
// Phrase draws an index below the size of Words and may use it in either table, so a shorter
// Cyrillic table would be read past its end.
static_assert(std::size(CyrillicWords) == std::size(Words));

// Draws one number a word whatever the script, so a Latin and a Cyrillic corpus of one size have
// the same shape.
std::string Phrase(Random& r, int count, Script script = Script::Latin) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        const std::size_t word = r.Next() % std::size(Words);
        text += script == Script::Cyrillic ? CyrillicWords[word] : Words[word];
    }
    return text;
}

// The first letter made capital: a to z, and Cyrillic а to я.
std::string Capitalised(std::string text) {
    // Text that starts with anything else, a digit or a capital, comes back as it is. Cyrillic
    // needs two branches because its small letters run over from lead byte D0 to D1: н is D0 BD
    // and becomes D0 9D, ш is D1 88 and becomes D0 A8.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    } else if (text.size() >= 2 && text[0] == '\xD0' && text[1] >= '\xB0' && text[1] <= '\xBF') {
        text[1] = static_cast<char>(text[1] - 0x20); // а to п: U+0430 to U+0410
    } else if (text.size() >= 2 && text[0] == '\xD1' && text[1] >= '\x80' && text[1] <= '\x8F') {
        text[0] = '\xD0'; // р to я: U+0440 to U+0420
        text[1] = static_cast<char>(text[1] + 0x20);
    }
    return text;
}

// The level is the number of tabs before the text in the data file; the kind goes into the
// settings file. 0 is a category, 1 a link's title, 2 its address, 3 its description, 6 the
// address book, 9 a person, 10 an e-mail address and 11 a person's description.
struct Node {
    int level;
    int kind;
    std::string text;
};

// Good for one Build, which moves the nodes out and leaves the link count where it stood.
class Builder {
public:
    // At most maxLinks main and minor links, however many nodes that leaves.
    Builder(std::size_t target, Script script, std::size_t maxLinks = SIZE_MAX)
        : target_(target), script_(script), r_(0x9E3779B97F4A7C15ull ^ target),
          maxLinks_(maxLinks) {}

    std::vector<Node> Build() {
        // Persons make about a twentieth of the file; categories fill the rest.
        const std::size_t persons = target_ / 60 + 1;
        // Three nodes a person, and two for About and the address book. A target of 6000 gives 101
        // persons and leaves 5695 nodes; a target of 3 would go below zero, so min makes it 0 and
        // no category is added.
        const std::size_t forCategories = target_ - std::min(target_, persons * 3 + 2);
        Add(0, 0, "About");
        int category = 0;
        // The node target is tested before a main link, not within it, so one with six minor
        // links, 21 nodes, can pass it by up to 20. The link limit holds exactly, since Link tests
        // it for the minor ones too.
        while (nodes_.size() < forCategories && links_ < maxLinks_) {
            Add(0, 0,
                Capitalised(InScript(2)) + " & " + InScript(1) + " " + std::to_string(++category));
            const int mains = r_.Between(8, 40);
            for (int m = 0; m < mains && nodes_.size() < forCategories && links_ < maxLinks_; ++m)
                Link(1, r_.Next() % 3 == 0 ? r_.Between(1, 6) : 0);
        }
        Add(0, 6, "Address Book");
        for (std::size_t p = 0; p < persons; ++p) {
            const std::string who = Capitalised(InScript(1)) + " " + std::to_string(p);
            Add(1, 9, who);
            Add(2, 10, Phrase(r_, 1) + std::to_string(p) + "@mail.example.org");
            Add(2, 11, r_.Next() % 4 == 0 ? "No Desc" : Capitalised(InScript(r_.Between(2, 8))));
        }
        return std::move(nodes_);
    }

private:
    // Words in the corpus's script; addresses and e-mail addresses stay in ASCII.
    std::string InScript(int count) { return Phrase(r_, count, script_); }

    void Add(int level, int kind, std::string text) {
        nodes_.push_back({level, kind, std::move(text)});
    }

    // A main link (level 1) or a minor link (level 2) with its address and description.
    void Link(int level, int minors) {
        // Numbered across the whole file, main and minor alike, so that no two links share a title
        // or an address.
        const std::size_t id = ++links_;
        Add(level, 1, Capitalised(InScript(r_.Between(1, 3))) + " " + std::to_string(id));
        Add(level + 1, 2,
            "https://www." + Phrase(r_, 1) + std::to_string(id) + ".example.com/" + Phrase(r_, 1) +
                "/index.html");
        Add(level + 1, 3,
            r_.Next() % 4 == 0 ? "No Desc" : Capitalised(InScript(r_.Between(3, 12))));
        // Minor links get none of their own, so the recursion goes one deep. Their titles follow
        // this link's address and description, at the same level as those.
        for (int k = 0; k < minors && links_ < maxLinks_; ++k)
            Link(level + 1, 0);
    }

    std::size_t target_;
    Script script_;
    Random r_;
    std::vector<Node> nodes_;
    std::size_t maxLinks_;
    std::size_t links_ = 0;
};

// Ends with a line break, because WriteTree appends the next section heading straight to it.
constexpr const char* PageSettingsText =
    "[CatFrame]\r\nBGImg=back.jpg\r\nBGCol=6240799\r\nWidth=22\r\nWType=0\r\nABImg=addr.gif\r\n"
    "LnkImg=cat.gif\r\nLnkSize=6\r\nLnkCol=16777215\r\nALnkCol=6738431\r\nVLnkCol=15781032\r\n"
    "LnkFont=DejaVu Sans\r\n[LnkFrame]\r\nBGImg=back.jpg\r\nBGCol=15923450\r\nLnkFCol=2236962\r\n"
    "CatFont=DejaVu Serif\r\nMainImg=gotomain.gif\r\nMainTS=6\r\nMainTC=6240799\r\nMainDS=5\r\n"
    "MainDC=4473924\r\nMainTF=DejaVu Sans\r\nMainDF=DejaVu Sans\r\nMinImg=gotomin.gif\r\n"
    "MinTS=5\r\nMinTC=10775854\r\nMinDS=4\r\nMinDC=5592405\r\nMinTF=DejaVu Sans\r\n"
    "MinDF=DejaVu Sans\r\nAdImg=gotomail.gif\r\nAdTS=5\r\nAdTC=1263499\r\nAdDS=4\r\n"
    "AdDC=5592405\r\nAdTF=DejaVu Sans\r\nAdDF=DejaVu Sans\r\n";

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed and the write does nothing, so this one test covers
    // both.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// The tree as a bare HTML list: each category a heading and a list, each link its title as a
// link, its address and its description, its minor links a list inside; no style, no script,
// a text field to type into.
std::string BareList(const std::vector<Node>& tree) {
    const auto escaped = [](std::string_view text) {
        std::string out;
        for (const char c : text) {
            if (c == '&')
                out += "&amp;";
            else if (c == '<')
                out += "&lt;";
            else if (c == '>')
                out += "&gt;";
            else if (c == '"')
                out += "&quot;";
            else
                out += c;
        }
        return out;
    };
    std::string html =
        "<!doctype html>\r\n<html lang=\"en\">\r\n<meta charset=\"windows-1252\">\r\n"
        "<title>Bench</title>\r\n<h1>Bench</h1>\r\n<label for=\"q\">Search</label> "
        "<input type=\"search\" id=\"q\">\r\n";
    int open = 0; // lists open
    const auto closeTo = [&](int level) {
        for (; open > level; --open)
            html += "</ul>\r\n";
    };
    // Starts at 1 to leave out the About node. For a main link, a minor one and another main one,
    // open goes 1, 2, 1: the inner list opens before the minor link and closes before the next
    // main one.
    for (std::size_t k = 1; k < tree.size(); ++k) {
        const Node& node = tree[k];
        if (node.level == 0) {
            closeTo(0);
            html += "<h2>" + escaped(node.text) + "</h2>\r\n<ul>\r\n";
            open = 1;
        } else if (node.kind == 1 || node.kind == 9) {
            // A link or a person: its address and description are the next two nodes.
            closeTo(node.level);
            if (node.level > open) {
                html += "<ul>\r\n";
                open = node.level;
            }
            // In range for each title, as Builder adds the three nodes together.
            const std::string& address = tree[k + 1].text;
            const std::string& description = tree[k + 2].text;
            html += "<li><a href=\"" + std::string(node.kind == 9 ? "mailto:" : "") +
                    escaped(address) + "\">" + escaped(node.text) + "</a> " + escaped(address) +
                    (description == "No Desc" ? "" : " " + escaped(description)) + "\r\n";
        }
    }
    closeTo(0);
    return html + "</html>\r\n";
}

// Line k of the data file and key Im k of the settings belong to the same node, so both must be
// written in the same order. The text bytes are added to info, which must come in zeroed.
void WriteTree(const std::string& programDir, const std::vector<Node>& tree, Script script,
               CorpusInfo& info) {
    std::string dat;
    std::string ini = PageSettingsText;
    if (script != Script::Latin)
        ini += "[Text]\r\nCharset=UTF-8\r\n";
    ini += "[Images]\r\n";
    for (std::size_t k = 0; k < tree.size(); ++k) {
        dat.append(static_cast<std::size_t>(tree[k].level), '\t');
        dat += tree[k].text;
        dat += "\r\n";
        ini += "Im" + std::to_string(k) + "=" + std::to_string(tree[k].kind) + "\r\n";
        info.textBytes += tree[k].text.size();
    }
    info.nodes = tree.size();
    info.links = static_cast<std::size_t>(
        std::count_if(tree.begin(), tree.end(), [](const Node& node) { return node.kind == 1; }));

    const std::string data = programDir + "Data Files";
    // Makes programDir too, as the parent, so it has to come before the first file is written.
    std::filesystem::create_directories(data);
    WriteFile(programDir + "Quillory.Cfg", std::string("[LnkFiles]\r\nn1=") + CorpusName + "\r\n");
    WriteFile(data + "/" + CorpusName + ".Dat", dat);
    WriteFile(data + "/" + CorpusName + ".Ini", ini);
    WriteFile(programDir + "corpus.txt",
              std::to_string(info.nodes) + " " + std::to_string(info.textBytes) + "\n");
}

} // namespace

CorpusInfo WriteCorpus(const std::string& programDir, std::size_t nodes, Script script) {
    CorpusInfo info;
    WriteTree(programDir, Builder(nodes, script).Build(), script, info);
    return info;
}

// For 1000 links the target is 4000 nodes. The 67 persons and two headings take 203, and the 3797
// left are more than the 3000 nodes of the links and their categories need, so the link limit is
// what ends the building.
CorpusInfo WriteLinksCorpus(const std::string& programDir, std::size_t links) {
    // About four nodes a link leave room for every link and the persons.
    const std::vector<Node> tree = Builder(links * 4, Script::Latin, links).Build();
    CorpusInfo info;
    WriteTree(programDir, tree, Script::Latin, info);
    WriteFile(programDir + BareListName, BareList(tree));
    return info;
}

// The number of links is not in the file and stays 0 here. A missing file and one that does not
// begin with two numbers both throw.
CorpusInfo ReadCorpusInfo(const std::string& programDir) {
    std::ifstream in(programDir + "corpus.txt");
    CorpusInfo info;
    if (!(in >> info.nodes >> info.textBytes))
        throw std::runtime_error("no corpus in " + programDir);
    return info;
}

} // namespace quillory::bench
