#include "model/DragRules.h"

#include "TreeHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory {
namespace {

using test::Find;
using test::PreOrder;

std::string Render(const LinkTree& tree) {
    return test::Render(tree, test::Shown::Shape);
}

// The tree keeps its shape: About first, Address Book last, categories holding main links at
// level 1, main links holding minor links at level 2, and every link and person still led by its
// own two data nodes.
::testing::AssertionResult HasShape(const LinkTree& tree) {
    const int top = tree.TopLevelCount();
    if (top < 2 || tree.TopLevel(0)->Text() != "About" ||
        tree.TopLevel(top - 1)->Kind() != NodeKind::AddressBook)
        return ::testing::AssertionFailure() << "top level " << Render(tree);
    for (const LinkNode* n : PreOrder(tree)) {
        const int level = LinkTree::Level(n);
        const LinkNode* parent = n->Parent();
        bool ok = true;
        switch (n->Kind()) {
        case NodeKind::Category:
        case NodeKind::AddressBook:
            ok = level == 0;
            break;
        case NodeKind::LinkTitle:
            ok = (level == 1 && parent->Kind() == NodeKind::Category) ||
                 (level == 2 && parent->Kind() == NodeKind::LinkTitle);
            ok = ok && n->ChildCount() >= 2 && (level == 1 || n->ChildCount() == 2) &&
                 n->Child(0)->Kind() == NodeKind::LinkAddress &&
                 std::string(n->Child(0)->Text()) == std::string(n->Text()) + ".a" &&
                 n->Child(1)->Kind() == NodeKind::LinkDescription &&
                 std::string(n->Child(1)->Text()) == std::string(n->Text()) + ".d";
            break;
        case NodeKind::Person:
            ok = level == 1 && parent->Kind() == NodeKind::AddressBook && n->ChildCount() == 2 &&
                 n->Child(0)->Kind() == NodeKind::EmailAddress &&
                 n->Child(1)->Kind() == NodeKind::PersonDescription;
            break;
        default:
            ok = n->ChildCount() == 0 && parent && n->Row() < 2;
            break;
        }
        if (!ok)
            return ::testing::AssertionFailure() << "out of shape at " << n->Text();
    }
    return ::testing::AssertionSuccess();
}

// Counts selection-changed notifications.
struct SelectionSpy : LinkTreeObserver {
    int changes = 0;
    void SelectionChanged(LinkNode*) override { ++changes; }
};

// About, three categories and the Address Book. C1 holds a main link without minor links (M1),
// one with two (M2) and another without (M3); C2's only main link M4 has one minor link; C3 is
// empty; three persons.
struct Sample {
    LinkTree tree;

    Sample() {
        tree.AddChild(nullptr, "About");
        LinkNode* c1 = tree.AddChild(nullptr, "C1");
        Link(c1, "M1");
        LinkNode* m2 = Link(c1, "M2");
        Link(m2, "m21");
        Link(m2, "m22");
        Link(c1, "M3");
        LinkNode* c2 = tree.AddChild(nullptr, "C2");
        Link(Link(c2, "M4"), "m41");
        tree.AddChild(nullptr, "C3");
        LinkNode* book = tree.AddChild(nullptr, "Address Book", NodeKind::AddressBook);
        for (const char* name : {"P1", "P2", "P3"}) {
            LinkNode* p = tree.AddChild(book, name, NodeKind::Person);
            tree.AddChild(p, std::string(name) + ".e", NodeKind::EmailAddress);
            tree.AddChild(p, std::string(name) + ".d", NodeKind::PersonDescription);
        }
    }

    LinkNode* Link(LinkNode* parent, const std::string& title) {
        LinkNode* t = tree.AddChild(parent, title, NodeKind::LinkTitle);
        tree.AddChild(t, title + ".a", NodeKind::LinkAddress);
        tree.AddChild(t, title + ".d", NodeKind::LinkDescription);
        return t;
    }

    LinkNode* operator[](const std::string& text) const { return Find(tree, text); }

    // The texts of every node that would take s, in pre-order.
    std::string Accepted(const LinkNode* s) const {
        std::string out;
        for (const LinkNode* t : PreOrder(tree))
            if (AcceptsDrop(tree, s, t))
                out += (out.empty() ? "" : " ") + std::string(t->Text());
        return out;
    }
};

const std::string Untouched = "About C1(M1 M2(m21 m22) M3) C2(M4(m41)) C3 Address Book(P1 P2 P3)";

TEST(DragRulesTest, CategoriesLinksAndPersonsAreDraggedButNotAboutOrData) {
    Sample s;
    ASSERT_EQ(Render(s.tree), Untouched);
    ASSERT_TRUE(HasShape(s.tree));
    std::string draggable;
    for (const LinkNode* n : PreOrder(s.tree))
        if (CanDrag(s.tree, n))
            draggable += (draggable.empty() ? "" : " ") + std::string(n->Text());
    EXPECT_EQ(draggable, "C1 M1 M2 m21 m22 M3 C2 M4 m41 C3 P1 P2 P3");
    EXPECT_FALSE(CanDrag(s.tree, nullptr));
}

// Each dragged node against every node of the tree: the accepted ones, in pre-order. Everything
// missing from a row is refused, the node itself, data nodes and About for links included.
TEST(DragRulesTest, AcceptedTargetsOfEveryDraggableNode) {
    const struct {
        const char* dragged;
        const char* accepted;
    } cases[] = {
        // Categories: every category but the one just before.
        {"C1", "C2 C3"},
        {"C2", "About C3"},
        {"C3", "About C1"},
        // Main links with minor links: other categories (not its own when it is the first main
        // link there) and main links other than the one just before; never a minor link.
        {"M2", "C1 M3 C2 M4 C3"},
        {"M4", "C1 M1 M2 M3 C3"},
        // Main links without minor links: minor links too.
        {"M1", "M2 m21 m22 M3 C2 M4 m41 C3"},
        {"M3", "C1 M1 m21 m22 C2 M4 m41 C3"},
        // Minor links: every category but About, every link but the one three steps back.
        {"m21", "C1 M1 m22 M3 C2 M4 m41 C3"},
        {"m22", "C1 M1 M2 M3 C2 M4 m41 C3"},
        {"m41", "C1 M1 M2 m21 m22 M3 C2 C3"},
        // Persons: the Address Book unless first already, persons but the one before.
        {"P1", "P2 P3"},
        {"P2", "Address Book P3"},
        {"P3", "Address Book P1"},
    };
    Sample s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dragged);
        const LinkNode* dragged = s[c.dragged];
        EXPECT_EQ(s.Accepted(dragged), c.accepted);
        EXPECT_FALSE(AcceptsDrop(s.tree, dragged, nullptr));
    }
    for (const LinkNode* t : PreOrder(s.tree))
        EXPECT_FALSE(AcceptsDrop(s.tree, nullptr, t)) << t->Text();
}

// A file may hold links at other levels and nodes of other kinds; the rules keep away from them.
TEST(DragRulesTest, LinksAtOtherLevelsAndUnknownKindsTakeNoPart) {
    Sample s;
    LinkTree& tree = s.tree;
    LinkNode* odd = tree.InsertBefore(s["C3"], "Odd", NodeKind::LinkTitle); // level 0
    LinkNode* deep = tree.AddChild(s["m41"], "Deep", NodeKind::LinkTitle);  // level 3
    LinkNode* seven = tree.InsertBefore(s["C3"], "Seven", NodeKind{7});

    EXPECT_TRUE(CanDrag(tree, odd));
    EXPECT_TRUE(CanDrag(tree, deep));
    EXPECT_FALSE(CanDrag(tree, seven));
    EXPECT_EQ(s.Accepted(odd), "");
    EXPECT_EQ(s.Accepted(deep), "");
    EXPECT_EQ(s.Accepted(s["M1"]), "M2 m21 m22 M3 C2 M4 m41 C3");
    EXPECT_EQ(s.Accepted(s["m21"]), "C1 M1 m22 M3 C2 M4 m41 C3");
    EXPECT_EQ(s.Accepted(s["C1"]), "C2 C3");
}

struct DropCase {
    const char* dragged;
    const char* target;
    const char* result;
};

void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.dragged << " onto " << c.target;
}

class DropTest : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropTest, MovesTheDraggedNodeAndOpensIt) {
    const DropCase& c = GetParam();
    SelectionSpy spy;
    Sample s;
    LinkNode* dragged = s[c.dragged];
    LinkNode* target = s[c.target];
    s.tree.SetSelected(dragged);
    s.tree.AddObserver(&spy);
    ASSERT_TRUE(AcceptsDrop(s.tree, dragged, target));

    EXPECT_TRUE(DropOnto(s.tree, dragged, target));

    EXPECT_EQ(Render(s.tree), c.result);
    EXPECT_TRUE(HasShape(s.tree));
    EXPECT_EQ(s.tree.Selected(), dragged);
    EXPECT_EQ(spy.changes, 0);
    for (const LinkNode* n = dragged; n; n = LinkTree::NextInSubtree(n, dragged))
        EXPECT_TRUE(n->Expanded()) << n->Text();
    s.tree.RemoveObserver(&spy);
}

INSTANTIATE_TEST_SUITE_P(
    DragRules, DropTest,
    ::testing::Values(
        // A category lands right after the target category, also after About or the last one.
        DropCase{"C1", "C2", "About C2(M4(m41)) C1(M1 M2(m21 m22) M3) C3 Address Book(P1 P2 P3)"},
        DropCase{"C3", "About",
                 "About C3 C1(M1 M2(m21 m22) M3) C2(M4(m41)) Address Book(P1 P2 P3)"},
        DropCase{"C1", "C3", "About C2(M4(m41)) C3 C1(M1 M2(m21 m22) M3) Address Book(P1 P2 P3)"},
        // A link on a category becomes its first main link, with all it holds.
        DropCase{"M2", "C3", "About C1(M1 M3) C2(M4(m41)) C3(M2(m21 m22)) Address Book(P1 P2 P3)"},
        DropCase{"M2", "C1", "About C1(M2(m21 m22) M1 M3) C2(M4(m41)) C3 Address Book(P1 P2 P3)"},
        DropCase{"m21", "C3", "About C1(M1 M2(m22) M3) C2(M4(m41)) C3(m21) Address Book(P1 P2 P3)"},
        // A main link on a main link lands right after it, in the target's category.
        DropCase{"M1", "M2", "About C1(M2(m21 m22) M1 M3) C2(M4(m41)) C3 Address Book(P1 P2 P3)"},
        DropCase{"M1", "M3", "About C1(M2(m21 m22) M3 M1) C2(M4(m41)) C3 Address Book(P1 P2 P3)"},
        DropCase{"M4", "M1", "About C1(M1 M4(m41) M2(m21 m22) M3) C2 C3 Address Book(P1 P2 P3)"},
        // A minor link on a main link becomes its first minor link.
        DropCase{"m41", "M1", "About C1(M1(m41) M2(m21 m22) M3) C2(M4) C3 Address Book(P1 P2 P3)"},
        DropCase{"m41", "M2", "About C1(M1 M2(m41 m21 m22) M3) C2(M4) C3 Address Book(P1 P2 P3)"},
        DropCase{"m22", "M2", "About C1(M1 M2(m22 m21) M3) C2(M4(m41)) C3 Address Book(P1 P2 P3)"},
        // On a minor link: right after it, a main link turning into a minor link.
        DropCase{"M1", "m21", "About C1(M2(m21 M1 m22) M3) C2(M4(m41)) C3 Address Book(P1 P2 P3)"},
        DropCase{"M3", "m41", "About C1(M1 M2(m21 m22)) C2(M4(m41 M3)) C3 Address Book(P1 P2 P3)"},
        DropCase{"m21", "m22", "About C1(M1 M2(m22 m21) M3) C2(M4(m41)) C3 Address Book(P1 P2 P3)"},
        DropCase{"m21", "m41", "About C1(M1 M2(m22) M3) C2(M4(m41 m21)) C3 Address Book(P1 P2 P3)"},
        // Persons: first under the Address Book, or right after another person.
        DropCase{"P3", "Address Book",
                 "About C1(M1 M2(m21 m22) M3) C2(M4(m41)) C3 Address Book(P3 P1 P2)"},
        DropCase{"P1", "P2", "About C1(M1 M2(m21 m22) M3) C2(M4(m41)) C3 Address Book(P2 P1 P3)"},
        DropCase{"P1", "P3", "About C1(M1 M2(m21 m22) M3) C2(M4(m41)) C3 Address Book(P2 P3 P1)"}));

// Every accepted drop changes the tree and keeps its shape.
TEST(DragRulesTest, EveryAcceptedDropChangesTheTreeAndKeepsItsShape) {
    const Sample reference;
    for (const LinkNode* s : PreOrder(reference.tree)) {
        if (!CanDrag(reference.tree, s))
            continue;
        for (const LinkNode* t : PreOrder(reference.tree)) {
            if (!AcceptsDrop(reference.tree, s, t))
                continue;
            SCOPED_TRACE(std::string(s->Text()) + " onto " + std::string(t->Text()));
            Sample fresh;
            EXPECT_TRUE(
                DropOnto(fresh.tree, fresh[std::string(s->Text())], fresh[std::string(t->Text())]));
            EXPECT_NE(Render(fresh.tree), Untouched);
            EXPECT_TRUE(HasShape(fresh.tree));
        }
    }
}

TEST(DragRulesTest, CombinationsOutsideTheDropTableMoveNothing) {
    const struct {
        const char* dragged;
        const char* target;
    } cases[] = {
        {"P1", "C1"}, {"C1", "P1"}, {"C1", "M1"}, {"P1", "M1"}, {"M2", "m41"}, {"m21", "M1.a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dragged) + " onto " + c.target);
        Sample s;
        EXPECT_FALSE(DropOnto(s.tree, s[c.dragged], s[c.target]));
        EXPECT_EQ(Render(s.tree), Untouched);
        EXPECT_FALSE(s[c.dragged]->Expanded());
    }
}

// Where the drop shows the entry landing: a frame on the node that takes it as a child, a line
// after the node it will follow; nothing where the drop is refused.
TEST(DragRulesTest, LandingFollowsWhereTheDropPutsTheEntry) {
    const Sample s;
    const struct {
        const char* dragged;
        const char* target;
        DropLanding landing;
    } cases[] = {
        {"C1", "C2", DropLanding::AfterTarget},
        {"C3", "About", DropLanding::AfterTarget},
        {"M1", "M3", DropLanding::AfterTarget},
        {"M1", "C2", DropLanding::IntoTarget},
        {"m21", "C3", DropLanding::IntoTarget},
        {"m21", "M1", DropLanding::IntoTarget},
        {"m22", "M2", DropLanding::IntoTarget},
        {"m21", "m41", DropLanding::AfterTarget},
        {"M1", "m41", DropLanding::AfterTarget},
        {"P3", "Address Book", DropLanding::IntoTarget},
        {"P1", "P3", DropLanding::AfterTarget},
        {"C2", "C1", DropLanding::Nowhere},
        {"M2", "m41", DropLanding::Nowhere},
        {"m21", "M2", DropLanding::Nowhere},
        {"P1", "Address Book", DropLanding::Nowhere},
        {"M1", "M1.a", DropLanding::Nowhere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dragged) + " onto " + c.target);
        EXPECT_EQ(LandingOfDrop(s.tree, s[c.dragged], s[c.target]), c.landing);
    }
    // Every accepted drop lands somewhere, every refused one nowhere.
    for (const LinkNode* from : PreOrder(s.tree))
        for (const LinkNode* onto : PreOrder(s.tree))
            EXPECT_EQ(LandingOfDrop(s.tree, from, onto) != DropLanding::Nowhere,
                      AcceptsDrop(s.tree, from, onto))
                << from->Text() << " onto " << onto->Text();
}

// Move Up and Move Down pass one sibling of the same kind, by the drop rules: a minor link stays
// after its main link's address and description, a category after About and before the Address
// Book. Each step is one command, undone whole, and the moved entry stays selected and as open
// or closed as it was.
TEST(DragRulesTest, StepsPassOneSiblingAndStopAtTheEnds) {
    const struct {
        const char* node;
        Step step;
        const char* result; // empty: no move
    } cases[] = {
        {"C2", Step::Up, "About C2(M4(m41)) C1(M1 M2(m21 m22) M3) C3 Address Book(P1 P2 P3)"},
        {"C3", Step::Up, "About C1(M1 M2(m21 m22) M3) C3 C2(M4(m41)) Address Book(P1 P2 P3)"},
        {"C1", Step::Up, ""},
        {"C1", Step::Down, "About C2(M4(m41)) C1(M1 M2(m21 m22) M3) C3 Address Book(P1 P2 P3)"},
        {"C3", Step::Down, ""},
        {"M2", Step::Up, "About C1(M2(m21 m22) M1 M3) C2(M4(m41)) C3 Address Book(P1 P2 P3)"},
        {"M3", Step::Up, "About C1(M1 M3 M2(m21 m22)) C2(M4(m41)) C3 Address Book(P1 P2 P3)"},
        {"M1", Step::Up, ""},
        {"M2", Step::Down, "About C1(M1 M3 M2(m21 m22)) C2(M4(m41)) C3 Address Book(P1 P2 P3)"},
        {"M3", Step::Down, ""},
        {"m22", Step::Up, "About C1(M1 M2(m22 m21) M3) C2(M4(m41)) C3 Address Book(P1 P2 P3)"},
        {"m21", Step::Up, ""},
        {"m21", Step::Down, "About C1(M1 M2(m22 m21) M3) C2(M4(m41)) C3 Address Book(P1 P2 P3)"},
        {"m41", Step::Down, ""},
        {"P2", Step::Up, "About C1(M1 M2(m21 m22) M3) C2(M4(m41)) C3 Address Book(P2 P1 P3)"},
        {"P3", Step::Up, "About C1(M1 M2(m21 m22) M3) C2(M4(m41)) C3 Address Book(P1 P3 P2)"},
        {"P1", Step::Up, ""},
        {"P1", Step::Down, "About C1(M1 M2(m21 m22) M3) C2(M4(m41)) C3 Address Book(P2 P1 P3)"},
        {"P3", Step::Down, ""},
        {"About", Step::Down, ""},
        {"Address Book", Step::Up, ""},
        {"M1.a", Step::Down, ""},
        {"P1.d", Step::Up, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.node) + (c.step == Step::Up ? " up" : " down"));
        Sample s;
        History history;
        LinkNode* node = s[c.node];
        s.tree.SetSelected(node);
        const bool moves = *c.result != '\0';
        EXPECT_EQ(WhyNoStep(s.tree, c.step).empty(), moves);
        EXPECT_EQ(StepSelected(s.tree, c.step,
                               [&](CommandPtr command) { history.Apply(std::move(command)); }),
                  moves);
        EXPECT_EQ(Render(s.tree), moves ? std::string(c.result) : Untouched);
        EXPECT_TRUE(HasShape(s.tree));
        EXPECT_EQ(s.tree.Selected(), node);
        EXPECT_FALSE(node->Expanded());
        EXPECT_EQ(history.Count(), moves ? 1U : 0U);
        if (moves) {
            EXPECT_EQ(history.UndoLabel(), c.step == Step::Up ? "Move Up" : "Move Down");
            history.Undo();
            EXPECT_EQ(Render(s.tree), Untouched);
        }
    }
}

TEST(DragRulesTest, WhyNoStepSaysWhatToSelect) {
    Sample s;
    for (const char* data : {"About", "Address Book", "M1.a", "P1.e"}) {
        s.tree.SetSelected(s[data]);
        EXPECT_EQ(WhyNoStep(s.tree, Step::Down),
                  "Select a category, a link or a person to move it");
    }
    s.tree.SetSelected(nullptr);
    EXPECT_EQ(WhyNoStep(s.tree, Step::Up), "Select a category, a link or a person to move it");
    s.tree.SetSelected(s["C1"]);
    EXPECT_EQ(WhyNoStep(s.tree, Step::Up), "The selected entry is already at the top of its list");
    s.tree.SetSelected(s["P3"]);
    EXPECT_EQ(WhyNoStep(s.tree, Step::Down),
              "The selected entry is already at the bottom of its list");
}

} // namespace
} // namespace quillory
