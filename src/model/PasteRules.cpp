/*
 * Turns captured links or a text form into entries, chooses where they go in the tree, inserts
 * them as one command, and writes an entry back out as a form or a list of links. EntriesOfLinks
 * and ReadEntryForm both yield an IncomingEntries, whose shape steers PlaceOfEntries and whose
 * untitled flags run parallel to its entries. PasteEntries takes that result, applies the
 * insertion and selects the first new node. WriteEntryForm and ReadEntryForm have to agree on the
 * row layout: depth, kind code and text split by tabs, with address and description first under a
 * link.
 */
#include "model/PasteRules.h"

#include "model/Entry.h"
#include "model/TextRules.h"

#include <charconv>

namespace quillory {

namespace {

// A category that may hold links: any top-level category but the first node.
bool IsLinkCategory(const LinkNode* node) {
    return node && !node->Parent() && node->Kind() == NodeKind::Category && node->Row() != 0;
}

// Kinds that are pieces of a link or a person. Callers step from such a node to its parent, so
// that a selected address acts as its whole entry.
bool IsEntryPart(NodeKind kind) {
    return kind == NodeKind::LinkAddress || kind == NodeKind::LinkDescription ||
           kind == NodeKind::EmailAddress || kind == NodeKind::PersonDescription;
}

// Needs a node that is not null; a top-level node is its own top.
const LinkNode* TopOf(const LinkNode* node) {
    while (node->Parent())
        node = node->Parent();
    return node;
}

// The row is one past the last child, so an insertion there appends.
EntryPlace EndOf(const LinkNode* parent) {
    return {PathOf(parent), parent->ChildCount()};
}

EntryPlace Before(const LinkNode* node) {
    return {PathOf(node->Parent()), node->Row()};
}

// Links for a top-level node that holds none: from About, the start of the first category after
// it; from any other, the end of the last category before it, else the start of the first after.
std::optional<EntryPlace> LinkPlaceNear(const LinkTree& tree, int row) {
    const int count = tree.TopLevelCount();
    // Stops above row 0, which can hold no links. With About, A, B and the address book at rows 0
    // to 3, row 3 tries 3, then 2, and gives the end of B; row 0 skips this loop and the next one
    // finds A.
    if (row > 0)
        for (int r = std::min(row, count - 1); r > 0; --r)
            if (IsLinkCategory(tree.TopLevel(r)))
                return EndOf(tree.TopLevel(r));
    for (int r = row + 1; r < count; ++r)
        if (IsLinkCategory(tree.TopLevel(r)))
            return EntryPlace{PathOf(tree.TopLevel(r)), 0};
    return std::nullopt;
}

std::optional<EntryPlace> LinkPlace(const LinkTree& tree, const LinkNode* t, bool withMinors,
                                    bool minor) {
    if (t && IsEntryPart(t->Kind()) && t->Parent())
        t = t->Parent(); // an address or a description stands for its link
    if (!t)
        return LinkPlaceNear(tree, tree.TopLevelCount() - 1);
    if (!t->Parent())
        return IsLinkCategory(t) ? std::optional(EndOf(t)) : LinkPlaceNear(tree, t->Row());
    const LinkNode* parent = t->Parent();
    if (IsMainLink(t) && IsLinkCategory(parent)) {
        // Minor links follow the address and the description.
        if (minor && !withMinors && t->ChildCount() >= 2)
            return EndOf(t);
        return Before(t);
    }
    // Rows 0 and 1 of a main link belong to its address and description, so a place before a minor
    // link is valid only from row 2 on. Links that bring their own minors cannot stand at this
    // level and go before the main link.
    if (IsMinorLink(t) && parent->Kind() == NodeKind::LinkTitle && IsLinkCategory(TopOf(t)) &&
        t->Row() >= 2)
        return withMinors ? Before(parent) : Before(t);
    // The target lies where links cannot go, such as in the address book, so the search starts
    // from its top-level node.
    return LinkPlaceNear(tree, TopOf(t)->Row());
}

// The address book: the last top-level one.
const LinkNode* AddressBookOf(const LinkTree& tree) {
    for (int r = tree.TopLevelCount(); r-- > 0;)
        if (tree.TopLevel(r)->Kind() == NodeKind::AddressBook)
            return tree.TopLevel(r);
    return nullptr;
}

std::optional<EntryPlace> CategoryPlace(const LinkTree& tree, const LinkNode* t) {
    const LinkNode* book = AddressBookOf(tree);
    int row = tree.TopLevelCount();
    if (t) {
        const LinkNode* top = TopOf(t);
        // With About, A, B and the address book at rows 0 to 3, a target inside A gives row 2. No
        // target gives 4, which is then cut to the book's row, 3.
        row = top->Kind() == NodeKind::AddressBook ? top->Row() : top->Row() + 1;
    }
    if (book && row > book->Row())
        row = book->Row(); // nothing goes after the address book
    // At least row 1: a category at row 0 would become the first node, which IsLinkCategory does
    // not let hold links.
    return EntryPlace{{}, std::max(row, 1)};
}

std::optional<EntryPlace> PersonPlace(const LinkTree& tree, const LinkNode* t) {
    const LinkNode* book = AddressBookOf(tree);
    if (!book)
        return std::nullopt;
    if (t && IsEntryPart(t->Kind()) && t->Parent())
        t = t->Parent();
    // A person outside the last address book is no guide to a place, so the entries then go to the
    // end of that book.
    if (t && t->Kind() == NodeKind::Person && t->Parent() == book)
        return Before(t);
    return EndOf(book);
}

// Writes one line of the entry form.
void FormRow(std::string& out, int depth, NodeKind kind, std::string_view text) {
    // The depth is written as one digit, and ReadEntryForm accepts 0 to 3. A tab inside the text
    // does no harm, as the reader splits at the first two tabs only, but a line break would end
    // the row early.
    out += static_cast<char>('0' + depth);
    out += '\t';
    out += std::to_string(KindCode(kind));
    out += '\t';
    out += OneLine(text);
    out += '\n';
}

// Writes the title, address and description rows in the order ChildFits demands, then recurses for
// minor links. From a category at depth 0, a main link is at 1, its minor link at 2 and that
// link's address at 3, the deepest row the reader takes.
void FormLink(std::string& out, const LinkNode* node, bool main, int depth) {
    const Link link = main ? Link::Main(node) : Link::Minor(node);
    FormRow(out, depth, NodeKind::LinkTitle, node->Text());
    FormRow(out, depth + 1, NodeKind::LinkAddress, link.AddressText());
    const LinkNode* description = link.Description();
    // The row is written even without a description, because the reader refuses a link that has
    // fewer than two children.
    FormRow(out, depth + 1, NodeKind::LinkDescription,
            description ? description->Text() : NoDescText);
    for (const Link minor : link.MinorLinks())
        if (minor.Node()->Kind() == NodeKind::LinkTitle)
            FormLink(out, minor.Node(), false, depth + 1);
}

// Whether a node of kind `child` may stand as the `index`th child (from 0) of a node of kind
// `parent` (none for the top level; parentIsMain for a link title that is a main link).
bool ChildFits(std::optional<NodeKind> parent, bool parentIsMain, int index, NodeKind child) {
    if (!parent)
        return child == NodeKind::Category || child == NodeKind::LinkTitle ||
               child == NodeKind::Person;
    switch (*parent) {
    case NodeKind::Category:
        return child == NodeKind::LinkTitle;
    case NodeKind::LinkTitle:
        if (index == 0)
            return child == NodeKind::LinkAddress;
        if (index == 1)
            return child == NodeKind::LinkDescription;
        // From the third child on, only minor links may follow, and only under a main link; this
        // is what limits the nesting.
        return parentIsMain && child == NodeKind::LinkTitle;
    case NodeKind::Person:
        return (index == 0 && child == NodeKind::EmailAddress) ||
               (index == 1 && child == NodeKind::PersonDescription);
    default:
        return false;
    }
}

// Whether a node of this kind holds what it must once its children are all in.
bool Complete(NodeKind kind, int children) {
    return (kind != NodeKind::LinkTitle && kind != NodeKind::Person) || children >= 2;
}

} // namespace

IncomingEntries EntriesOfLinks(const std::vector<CapturedLink>& links) {
    IncomingEntries incoming;
    incoming.shape = EntryShape::Link;
    incoming.entries.reserve(links.size());
    incoming.untitled.reserve(links.size());
    for (const CapturedLink& link : links) {
        // A link whose cleaned address is empty is dropped without being counted as refused.
        std::string address = TreeText(link.address);
        if (address.empty())
            continue;
        // Both forms are tested, since cleaning can change the text and a script address may be
        // recognisable in only one of them.
        if (IsScriptAddress(link.address) || IsScriptAddress(address)) {
            ++incoming.refused;
            continue;
        }
        std::string title = TreeText(link.title);
        // Noted before the address stands in for the title, as the two cases look alike
        // afterwards. The address is copied here because it is moved into the entry below.
        const bool untitled = title.empty();
        if (untitled)
            title = address;
        incoming.entries.push_back(NewEntry(NodeKind::LinkTitle, std::move(title),
                                            NodeKind::LinkAddress, std::move(address),
                                            NodeKind::LinkDescription, std::string(NoDescText)));
        incoming.untitled.push_back(untitled);
    }
    return incoming;
}

std::optional<EntryPlace> PlaceOfEntries(const LinkTree& tree, const LinkNode* target,
                                         EntryShape shape, bool minor) {
    if (tree.TopLevelCount() == 0)
        return std::nullopt;
    switch (shape) {
    case EntryShape::Link:
    case EntryShape::LinkWithMinors:
        return LinkPlace(tree, target, shape == EntryShape::LinkWithMinors, minor);
    case EntryShape::Category:
        return CategoryPlace(tree, target);
    case EntryShape::Person:
        return PersonPlace(tree, target);
    }
    return std::nullopt;
}

PastedEntries PasteEntries(LinkTree& tree, const LinkNode* target, bool minor,
                           IncomingEntries incoming, std::string label, const Applier& apply) {
    PastedEntries pasted;
    const auto place = PlaceOfEntries(tree, target, incoming.shape, minor);
    if (!place || incoming.empty())
        return pasted;
    pasted.count = static_cast<int>(incoming.entries.size());
    // The path of the first new entry. It is built before the insertion, while the entries and
    // flags are still in hand.
    NodePath path = place->parent;
    path.push_back(place->row);
    for (std::size_t i = 0; i < incoming.untitled.size(); ++i)
        if (incoming.untitled[i]) {
            pasted.untitled.push_back(path);
            // Entry i lands i rows below the first. With a place at row 3 and only the second
            // entry untitled, the recorded path ends in 4.
            pasted.untitled.back().back() += static_cast<int>(i);
        }
    ApplyThrough(apply, InsertEntriesCommand(tree, std::move(label), place->parent, place->row,
                                             std::move(incoming.entries)));
    // The new node exists only once the command has been applied, so it is looked up by path now;
    // if nothing is found, the selection stays as it was.
    pasted.first = NodeAtPath(tree, path);
    if (pasted.first)
        tree.SetSelected(pasted.first);
    return pasted;
}

const LinkNode* EntryToCopy(const LinkNode* node) {
    if (node && IsEntryPart(node->Kind()) && node->Parent())
        node = node->Parent();
    if (!node)
        return nullptr;
    switch (node->Kind()) {
    case NodeKind::Category:
        return IsLinkCategory(node) ? node : nullptr;
    case NodeKind::LinkTitle:
        return IsMainLink(node) || IsMinorLink(node) ? node : nullptr;
    case NodeKind::Person:
        return node->Parent() && node->Parent()->Kind() == NodeKind::AddressBook ? node : nullptr;
    default:
        return nullptr;
    }
}

std::string WriteEntryForm(const LinkNode* entry) {
    std::string out(EntryFormHeader);
    out += '\n';
    // An address or a description is not replaced by its entry here, so callers resolve it with
    // EntryToCopy first. The header alone is returned otherwise, which ReadEntryForm refuses for
    // having no rows.
    if (!entry || EntryToCopy(entry) != entry)
        return out;
    switch (entry->Kind()) {
    case NodeKind::Category:
        FormRow(out, 0, NodeKind::Category, entry->Text());
        for (int row = 0; row < entry->ChildCount(); ++row)
            if (entry->Child(row)->Kind() == NodeKind::LinkTitle)
                FormLink(out, entry->Child(row), true, 1);
        break;
    case NodeKind::LinkTitle:
        FormLink(out, entry, IsMainLink(entry), 0);
        break;
    case NodeKind::Person: {
        const Person person(entry);
        const LinkNode* description = person.Description();
        FormRow(out, 0, NodeKind::Person, entry->Text());
        FormRow(out, 1, NodeKind::EmailAddress, person.EmailText());
        FormRow(out, 1, NodeKind::PersonDescription,
                description ? description->Text() : NoDescText);
        break;
    }
    default:
        break;
    }
    return out;
}

// Works in two passes. The first checks every row and collects them, and one malformed row refuses
// the whole form; the second can then rely on the shape while it drops script links and fills in
// missing texts.
std::optional<IncomingEntries> ReadEntryForm(std::string_view form) {
    if (form.size() > EntryFormLimit)
        return std::nullopt;
    const auto nextLine = [&form](std::size_t& at) {
        const std::size_t end = std::min(form.find('\n', at), form.size());
        std::string_view line = form.substr(at, end - at);
        // This may pass the end of the form when the last line has no line break; the loop
        // condition below allows for that.
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    };
    std::size_t at = 0;
    if (nextLine(at) != EntryFormHeader)
        return std::nullopt;

    // The nodes open above the current line: their kinds, how many children each has so far,
    // and whether each link title is a main link.
    struct Open {
        NodeKind kind;
        int children;
        bool main;
    };
    std::vector<Open> open;
    std::vector<Subtree::Row> rows;
    std::vector<bool> script; // for each row, whether it is an address that would run a script
    std::optional<NodeKind> family;
    while (at < form.size()) {
        const std::string_view line = nextLine(at);
        if (line.empty() && at >= form.size())
            break; // the line break ending the last line
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        // The first tab must be at index 1, which makes the depth exactly one digit and line[0]
        // valid to read.
        if (tab2 == std::string_view::npos || tab1 != 1 || line[0] < '0' || line[0] > '3')
            return std::nullopt;
        const int depth = line[0] - '0';
        std::int32_t code = -1;
        const char* codeEnd = line.data() + tab2;
        const auto [end, error] = std::from_chars(line.data() + 2, codeEnd, code);
        // The number must fill the whole field, so an empty field or trailing letters are refused.
        // A number that is no known kind gets past here but fails in ChildFits.
        if (error != std::errc() || end != codeEnd)
            return std::nullopt;
        const auto kind = static_cast<NodeKind>(code);
        // The stack size is the greatest depth allowed. With a category and a link open, depth 2
        // is a child of the link, depth 1 closes the link, and depth 3 is refused. The first row
        // must therefore be at depth 0.
        if (depth > static_cast<int>(open.size()))
            return std::nullopt; // deeper than one below the node before
        for (; static_cast<int>(open.size()) > depth; open.pop_back())
            if (!Complete(open.back().kind, open.back().children))
                return std::nullopt;
        // Points into the stack, so it is used only before the push_back below, which may move the
        // elements. Its child count is read before being raised, so it serves as the new row's
        // index from 0.
        const Open* parent = open.empty() ? nullptr : &open.back();
        if (!ChildFits(parent ? std::optional(parent->kind) : std::nullopt, parent && parent->main,
                       parent ? parent->children : 0, kind))
            return std::nullopt;
        if (!parent) {
            // Every entry of one form is of one family: categories, links or persons.
            if (family && *family != kind)
                return std::nullopt;
            family = kind;
        } else {
            ++open.back().children;
        }
        // A link at depth 0 counts as a main link, so it may bring minor links with it.
        const bool main =
            kind == NodeKind::LinkTitle && (!parent || parent->kind == NodeKind::Category);
        open.push_back({kind, 0, main});
        const std::string_view text = line.substr(tab2 + 1);
        // Checked as given too: one line, "java<TAB>script:" would pass for harmless.
        script.push_back(kind == NodeKind::LinkAddress && IsScriptAddress(text));
        rows.push_back({depth, kind, false, TreeText(text)});
    }
    // No later row closes the entries still open at the end, so their completeness is checked
    // here.
    for (; !open.empty(); open.pop_back())
        if (!Complete(open.back().kind, open.back().children))
            return std::nullopt;
    if (!family)
        return std::nullopt;

    IncomingEntries incoming;
    incoming.shape = *family == NodeKind::Category ? EntryShape::Category
                     : *family == NodeKind::Person ? EntryShape::Person
                                                   : EntryShape::Link;
    for (std::size_t i = 0; i < rows.size();) {
        Subtree::Row& row = rows[i];
        // By the shape checked above, a link title's or a person's first child is its address.
        if (row.kind == NodeKind::LinkTitle &&
            (script[i + 1] || IsScriptAddress(rows[i + 1].text))) {
            ++incoming.refused;
            const int depth = row.depth;
            // Skips the rest of the refused link, minor links included, and counts it once. A
            // refused main link leaves its category in place; a refused link at depth 0 opens no
            // entry, so its rows cannot slip into the one before.
            for (++i; i < rows.size() && rows[i].depth > depth; ++i) {
            }
            continue;
        }
        if (row.depth == 0) {
            if (row.kind == NodeKind::Category && row.text.empty())
                return std::nullopt; // a category has a name
            incoming.entries.emplace_back();
            // Has to be set before the empty title is filled from the address below.
            incoming.untitled.push_back(row.kind == NodeKind::LinkTitle && row.text.empty());
        }
        if ((row.kind == NodeKind::LinkTitle || row.kind == NodeKind::Person) && row.text.empty())
            row.text = rows[i + 1].text;
        if ((row.kind == NodeKind::LinkDescription || row.kind == NodeKind::PersonDescription) &&
            row.text.empty())
            row.text = NoDescText;
        // Reached only for a minor link that was kept, so a link whose minors were all refused
        // still has the plain Link shape and may be pasted as a minor link.
        if (row.kind == NodeKind::LinkTitle && row.depth == 1 && *family == NodeKind::LinkTitle)
            incoming.shape = EntryShape::LinkWithMinors;
        incoming.entries.back().rows.push_back(std::move(row));
        ++i;
    }
    return incoming;
}

std::vector<CapturedLink> LinksOfEntry(const LinkNode* entry) {
    std::vector<CapturedLink> links;
    if (!entry)
        return links;
    if (entry->Kind() == NodeKind::Person) {
        const std::string_view email = TrimView(Person(entry).EmailText());
        // An address such as a@b becomes mailto:a@b, and one that already has the prefix in any
        // letter case is left alone. Without an address the person gives no link.
        if (!email.empty())
            links.push_back({StartsWithNoCase(email, "mailto:") ? std::string(email)
                                                                : "mailto:" + std::string(email),
                             std::string(entry->Text())});
        return links;
    }
    // Flattens a link and its minor links into one list, the link itself first.
    const auto add = [&links](const LinkNode* node, bool main) {
        const Link link = main ? Link::Main(node) : Link::Minor(node);
        links.push_back({std::string(link.AddressText()), std::string(node->Text())});
        for (const Link minor : link.MinorLinks())
            if (minor.Node()->Kind() == NodeKind::LinkTitle)
                links.push_back(
                    {std::string(minor.AddressText()), std::string(minor.Node()->Text())});
    };
    if (entry->Kind() == NodeKind::Category) {
        for (int row = 0; row < entry->ChildCount(); ++row)
            if (entry->Child(row)->Kind() == NodeKind::LinkTitle)
                add(entry->Child(row), true);
    } else if (entry->Kind() == NodeKind::LinkTitle) {
        // Entries of other kinds fall through and give an empty list.
        add(entry, IsMainLink(entry));
    }
    return links;
}

} // namespace quillory
