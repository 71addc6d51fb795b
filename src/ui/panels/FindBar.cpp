/*
 * Searches the tree for the typed text, steps through the matches and can filter the tree down to
 * them. Typing builds a new matcher and searches at once, while a change of the tree only marks
 * the matches as stale, because they are bare node pointers that may no longer be valid. Stale
 * matches are found again by a zero-delay timer while the bar is visible, or by the next call that
 * needs them. The functions that use the matches therefore look at the stale mark first or search
 * afresh.
 */
#include "ui/panels/FindBar.h"

#include "model/LinkTree.h"
#include "ui/tree/LinkTreeModel.h"
#include "ui/tree/LinkTreeView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace quillory {

namespace {

// What the user typed, in the bytes the tree holds its texts in: UTF-8.
std::string Needle(const QString& text) {
    return text.toUtf8().toStdString();
}

QToolButton* Button(QWidget* parent, const char* name, const QString& text,
                    const QString& toolTip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    // The button takes no focus, so the user can click it and go on typing in the field.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

FindBar::FindBar(LinkTreeView* view, QWidget* parent) : QFrame(parent), view_(view) {
    setObjectName("FindBar");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    auto* label = new QLabel("Find:", this);
    label->setObjectName("lblFind");
    txtFind_ = new QLineEdit(this);
    txtFind_->setObjectName("txtFind");
    txtFind_->setClearButtonEnabled(true);
    label->setBuddy(txtFind_);
    // Enter and Esc are caught here before the field handles them.
    txtFind_->installEventFilter(this);
    btnPrevious_ = Button(this, "btnFindPrevious", "Previous", "Previous match (Shift+F3)");
    btnNext_ = Button(this, "btnFindNext", "Next", "Next match (F3)");
    chkOnlyMatches_ = new QCheckBox("Show only matches", this);
    chkOnlyMatches_->setObjectName("chkOnlyMatches");
    chkOnlyMatches_->setFocusPolicy(Qt::NoFocus);
    lblMatches_ = new QLabel(this);
    lblMatches_->setObjectName("lblMatches");
    // Fixed room for six figures on either side, so that the bar does not shift as the count
    // changes.
    lblMatches_->setMinimumWidth(fontMetrics().horizontalAdvance("000000 of 000000"));
    btnClose_ = Button(this, "btnCloseFind", "Close", "Close the find bar (Esc)");
    row->addWidget(label);
    row->addWidget(txtFind_, 1);
    row->addWidget(btnPrevious_);
    row->addWidget(btnNext_);
    row->addWidget(chkOnlyMatches_);
    row->addWidget(lblMatches_);
    row->addWidget(btnClose_);

    connect(txtFind_, &QLineEdit::textChanged, this, [this] { Guarded([this] { Search(); }); });
    connect(btnNext_, &QToolButton::clicked, this, [this] { Guarded([this] { Step(true); }); });
    connect(btnPrevious_, &QToolButton::clicked, this,
            [this] { Guarded([this] { Step(false); }); });
    connect(chkOnlyMatches_, &QCheckBox::toggled, this,
            [this] { Guarded([this] { ApplyFilter(); }); });
    connect(btnClose_, &QToolButton::clicked, this, [this] { Guarded([this] { Close(); }); });

    // The matches follow the tree. Before a node goes, the matches may still name it: they are
    // found again, after the change, before anything reads them.
    refresh_.setSingleShot(true);
    // An interval of 0 fires once control is back in the event loop, so a run of many tree changes
    // costs one search.
    refresh_.setInterval(0);
    connect(&refresh_, &QTimer::timeout, this, [this] { Guarded([this] { Refresh(); }); });
    LinkTreeModel* model = view_->linkModel();
    model->OnEveryChange(this, [this] { MarkStale(); });
    connect(model, &LinkTreeModel::selectedNodeChanged, this,
            [this] { Guarded([this] { ShowCount(); }); });
    hide();
}

void FindBar::Guarded(const std::function<void()>& handler) {
    RunThrough(boundary_, handler);
}

void FindBar::Open() {
    // Read before show() changes it. A bar that was hidden has started no timer for changes made
    // meanwhile, so it searches again; one already open only gets the focus back.
    const bool wasHidden = isHidden();
    show();
    view_->SetSelectionAlwaysShown(true);
    txtFind_->setFocus(Qt::ShortcutFocusReason);
    txtFind_->selectAll();
    if (wasHidden) {
        Refresh();
        ApplyFilter();
    }
}

// The "Show only matches" box keeps its state, so Open puts the filter back when it was ticked.
void FindBar::Close() {
    hide();
    view_->SetSelectionAlwaysShown(false);
    EndFilter();
    view_->setFocus(Qt::OtherFocusReason);
}

const std::vector<LinkNode*>& FindBar::Matches() {
    // The caller gets no pointer from before a tree change. The reference is to the bar's own
    // list, which the next search overwrites.
    if (stale_)
        Refresh();
    return matches_;
}

void FindBar::Search() {
    // A new matcher each time, not the old one altered: the old one may have been handed to the
    // view as its filter.
    matcher_ = std::make_shared<TextMatcher>(Needle(txtFind_->text()));
    LinkTree& tree = view_->linkModel()->Tree();
    // With nothing typed the box has no effect and the tree shows in full.
    const bool filter = chkOnlyMatches_->isChecked() && !matcher_->Empty();
    FindNodes(tree, *matcher_, matches_, filter ? &shown_ : nullptr);
    // Must come before ShowCount and ShowNode, as a selection change calls ShowCount, which would
    // otherwise put off the count.
    stale_ = false;
    if (filter)
        view_->SetFilter(matcher_, shown_);
    else
        EndFilter();
    if (!matches_.empty())
        view_->ShowNode(matches_.front());
    else if (filter)
        tree.SetSelected(nullptr); // nothing shown, nothing to act on
    ShowCount();
}

void FindBar::Refresh() {
    // A search still waiting on the timer would only repeat this one.
    refresh_.stop();
    stale_ = false;
    // Until the text is first changed there is no matcher; it is then made from the field as it
    // stands.
    if (!matcher_)
        matcher_ = std::make_shared<TextMatcher>(Needle(txtFind_->text()));
    FindNodes(view_->linkModel()->Tree(), *matcher_, matches_);
    ShowCount();
}

void FindBar::MarkStale() {
    stale_ = true;
    // A hidden bar does no searching; the mark is enough, and Open or the next use finds the
    // matches again.
    if (isVisible())
        refresh_.start();
}

// Works with the bar hidden too, as it refreshes stale matches itself. The step starts from the
// tree's selected node, not from a remembered place, so it follows a selection made by hand. A
// negative answer means there is nothing to go to.
void FindBar::Step(bool forward) {
    if (stale_ || !matcher_)
        Refresh();
    const LinkTree& tree = view_->linkModel()->Tree();
    const int next = StepMatch(tree, matches_, tree.Selected(), forward);
    if (next >= 0)
        view_->ShowNode(matches_[static_cast<std::size_t>(next)]);
    ShowCount();
}

void FindBar::ApplyFilter() {
    // A hidden bar, an unticked box and an empty text all mean the whole tree.
    if (!isVisible() || !chkOnlyMatches_->isChecked() || !matcher_ || matcher_->Empty()) {
        EndFilter();
        return;
    }
    // One search gives both the matches and the rows shown.
    refresh_.stop();
    stale_ = false;
    LinkTree& tree = view_->linkModel()->Tree();
    FindNodes(tree, *matcher_, matches_, &shown_, tree.Selected());
    view_->SetFilter(matcher_, shown_);
    if (tree.Selected())
        view_->scrollTo(view_->linkModel()->IndexOf(tree.Selected()));
    ShowCount();
}

void FindBar::EndFilter() {
    // Without a filter nothing may scroll: Search calls this after each keystroke when the box is
    // off.
    if (!view_->Filtering())
        return;
    view_->ClearFilter();
    // A selected node in a closed branch has its ancestors opened; every other state stays.
    LinkNode* selected = view_->linkModel()->Tree().Selected();
    if (selected && !view_->IsShown(selected))
        view_->ShowNode(selected);
    else if (selected)
        view_->scrollTo(view_->linkModel()->IndexOf(selected));
}

void FindBar::ShowCount() {
    if (stale_) {
        // The matches may name nodes that are gone: the count waits for them to be found again.
        if (isVisible())
            refresh_.start();
        return;
    }
    if (!matcher_ || matcher_->Empty()) {
        lblMatches_->clear();
        return;
    }
    if (matches_.empty()) {
        lblMatches_->setText("No matches");
        return;
    }
    const LinkTree& tree = view_->linkModel()->Tree();
    // Counted from 0, and negative when the selected node is not a match; then only the total is
    // shown. Position 2 among 7 matches reads "3 of 7".
    const int at = MatchPosition(tree, matches_, tree.Selected());
    const auto count = static_cast<qsizetype>(matches_.size());
    if (at >= 0)
        lblMatches_->setText(QString("%1 of %2").arg(at + 1).arg(count));
    else
        lblMatches_->setText(count == 1 ? QString("1 match") : QString("%1 matches").arg(count));
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtFind_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            const bool forward = !(key->modifiers() & Qt::ShiftModifier);
            Guarded([&] { Step(forward); });
            // True keeps the key from the field and from whatever would get it next.
            return true;
        }
        case Qt::Key_Escape:
            Guarded([this] { Close(); });
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace quillory
