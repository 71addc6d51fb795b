// The page writers over arbitrary trees and settings. The input is a tree file, a NUL, a
// settings file (kinds in "Images", page settings, the character-set mark, entries kept off the
// page in "OffPage" as "N<index>" keys), a NUL and the links file's name (up to a line end). Every
// page is written in full, in the links file's character set, both frame pages carry the same
// anchors, and the single page's list of categories links to exactly its sections.
#include "document/LinksFile.h"
#include "format/PageSettings.h"
#include "format/ProfileFile.h"
#include "format/TreeFile.h"
#include "generator/PageOut.h"
#include "generator/Pages.h"
#include "generator/SinglePage.h"
#include "model/Error.h"
#include "model/LinkTree.h"
#include "model/OffPage.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quillory;

const std::vector<std::string> Faces = {"Arial", "Default", "MS Sans Serif", "Times"};

std::string_view NextPart(std::string_view& rest) {
    const auto end = rest.find('\0');
    const std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return part;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The anchor numbers a page links to or names, from the lines that start with `prefix`. No
// text can forge such a line: each prefix holds a double quote, which no value keeps.
std::vector<std::string> Anchors(std::string_view page, std::string_view prefix, bool afterHash) {
    std::vector<std::string> anchors;
    for (std::size_t pos = 0; pos < page.size();) {
        const auto end = page.find("\r\n", pos);
        const std::string_view line = page.substr(pos, end - pos);
        pos = end == std::string_view::npos ? page.size() : end + 2;
        if (line.substr(0, prefix.size()) != prefix)
            continue;
        std::string_view rest = line.substr(prefix.size());
        rest = rest.substr(0, rest.find('"'));
        if (afterHash)
            rest = rest.substr(rest.rfind('#') + 1);
        if (rest != "AddrBook")
            anchors.emplace_back(rest);
    }
    return anchors;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string_view treeText = NextPart(rest);
    const std::string_view settingsText = NextPart(rest);
    // A name is one line of the config file or of an input field: it holds no line end.
    std::string_view nameText = NextPart(rest);
    nameText = nameText.substr(0, nameText.find_first_of("\r\n"));
    const std::string name(nameText);

    LinkTree tree;
    try {
        ReadTreeText(tree, treeText);
    } catch (const Error&) {
        // A level jump ends the tree where it stands.
    }
    const auto setKind = [&](std::string_view key, std::string_view value) {
        if (key.size() < 3 || (key[0] | 0x20) != 'i' || (key[1] | 0x20) != 'm')
            return;
        const auto index = ParseProfileInteger(key.substr(2));
        const auto kind = ParseProfileInteger(value);
        if (index && kind && *index >= 0 && *index < tree.NodeCount())
            tree.SetKind(tree.NodeAt(*index), static_cast<NodeKind>(*kind));
    };
    const ProfileFile file =
        ProfileFile::Parse(settingsText, "Images", [&](std::string_view lines) {
            ProfileFile::ForEachEntry(lines, setKind);
        });
    // The texts in memory as a load leaves them: a Windows-1252 file's (unmarked, or marked with
    // a set the program does not know) are decoded, and encode back to the bytes they came from.
    const TextCharset charset = MarkedCharset(file).value_or(TextCharset::Windows1252);
    if (charset == TextCharset::Windows1252) {
        std::vector<std::string> stored;
        tree.ForEachInPreOrder([&](const LinkNode* n, int) { stored.emplace_back(n->Text()); });
        DecodeWindows1252Texts(tree);
        std::size_t i = 0;
        tree.ForEachInPreOrder([&](const LinkNode* n, int) {
            std::string back;
            if (!AppendWindows1252(back, n->Text()) || back != stored[i++])
                std::abort();
        });
    }
    PageSettings settings;
    ReadPageSettings(file, settings, Faces);
    for (const auto& [key, value] : file.Entries("OffPage")) {
        const auto index = key.size() > 1 ? ParseProfileInteger(key.substr(1)) : std::nullopt;
        if (index && *index >= 0 && *index < tree.NodeCount())
            if (LinkNode* node = tree.NodeAt(*index); CanKeepOffPage(tree, node))
                tree.SetOffPage(node, true);
    }

    // A UTF-8 page declares its character set once, in its HEAD; a Windows-1252 page never does.
    // No text can forge the line: each starts with '<', which texts escape.
    const auto declared = [&](const std::string& page) {
        const std::string line = "\r\n" + std::string(Utf8Declaration) + "\r\n";
        const auto at = page.find(line);
        const bool once = at != std::string::npos && page.find(line, at + 1) == std::string::npos &&
                          at < page.find("</HEAD>");
        return charset == TextCharset::Utf8 ? once : page.find("\r\n<META") == std::string::npos;
    };

    StringPageOut frameset;
    frameset.SetCharset(charset);
    WriteFramesetPage(frameset, settings, name);
    if (!EndsWith(frameset.text, "</FRAMESET>\r\n</HTML>\r\n") || !declared(frameset.text))
        std::abort();

    for (const std::string_view target : {std::string_view(), SeparateWindowTarget}) {
        StringPageOut categories, links;
        categories.SetCharset(charset);
        links.SetCharset(charset);
        try {
            WriteCategoriesFrame(categories, tree, settings, name);
            WriteLinksFrame(links, tree, settings, target);
        } catch (const Error& e) {
            // Only a tree too small for the pages stops them.
            if (tree.NodeCount() >= 2 || std::string_view(e.what()) != "Invalid index")
                std::abort();
            return 0;
        }
        if (!EndsWith(categories.text, "</UL>\r\n</FONT></B>\r\n</BODY></HTML>\r\n") ||
            !EndsWith(links.text, "</CENTER>\r\n</BODY></HTML>\r\n") ||
            !declared(categories.text) || !declared(links.text))
            std::abort();
        // The categories page links to exactly the sections of the links page; a first node
        // that is the address book (a hand-edited file) ends its list before it starts.
        const auto listed = Anchors(categories.text, "<LI><A HREF=\"", true);
        if (listed != Anchors(links.text, "<A NAME=\"", false) &&
            !(listed.empty() && tree.NodeAt(0)->Kind() == NodeKind::AddressBook))
            std::abort();

        StringPageOut single;
        single.SetCharset(charset);
        WriteSinglePage(single, tree, settings, name, !target.empty());
        if (!EndsWith(single.text, "</script>\r\n</body>\r\n</html>\r\n") ||
            Anchors(single.text, "<li><a href=\"#c", false) !=
                Anchors(single.text, "<section id=\"c", false))
            std::abort();
    }
    return 0;
}
