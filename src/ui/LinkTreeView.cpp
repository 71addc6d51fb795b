/*
 * Shows the link tree, lets the user edit and drag its nodes, and keeps selection and expansion
 * equal in view and tree. Changes by the user arrive as view signals and are written to the tree;
 * changes in the tree arrive as model signals and are applied by showExpansion and showSelected,
 * with following_ set so that the resulting view signals are not written back. A left press arms a
 * drag, enough movement starts it, and drag events reach tvLinksDragOver and tvLinksDragDrop
 * through DragEvent. setLinkModel must come before any input, since the handlers use model_
 * unchecked.
 */
#include "ui/LinkTreeView.h"

#include "ui/LinkTreeModel.h"

#include "model/DragRules.h"
#include "ui/Charset.h"
#include "ui/KindPictures.h"

#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace quillory {

namespace {

constexpr int DragThreshold = 5;
constexpr auto NodeMimeType = "application/x-quillory-node";

// Edits in place take only what the program's character set holds.
class NodeTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The cast gives null for a missing editor or one that is not a line edit, which is then
        // returned unchanged.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setValidator(NewProgramTextValidator(line));
        return editor;
    }
};

} // namespace

LinkTreeView::LinkTreeView(QWidget* parent) : QTreeView(parent) {
    setObjectName("tvLinks");
    setHeaderHidden(true);
    setRootIsDecorated(false); // no lines or buttons at the top level
    setIndentation(19);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // A click on the selected node or F2 edits its text in place.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // The view does not take ownership of a delegate, so its parent must be set here.
    setItemDelegate(new NodeTextDelegate(this));
    // Drags are the program's own: armed on a press, scrolled at the edges without a timer.
    setAutoScroll(false);
    // Rows, not pixels, whatever the style prefers: an edge scrolls by one node per event.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The selection shows only while the view has the focus.
    QPalette p = palette();
    // Giving the inactive highlight the colour of the background makes the selected row look like
    // the others.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Base));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::Text));
    p.setColor(QPalette::All, QPalette::Text, Qt::black);
    setPalette(p);
}

void LinkTreeView::setLinkModel(LinkTreeModel* model) {
    model_ = model;
    setModel(model);
    connect(model, &LinkTreeModel::expansionStatesChanged, this, &LinkTreeView::showExpansion);
    connect(model, &LinkTreeModel::selectedNodeChanged, this, &LinkTreeView::showSelected);
    // Must follow setModel, which gives the view a new selection model; a connection to the
    // earlier one would miss all changes.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!following_)
                    Guarded([&] { model_->Tree().SetSelected(model_->NodeOf(current)); });
            });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (!following_)
            Guarded([&] { model_->Tree().SetExpanded(model_->NodeOf(index), true); });
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (!following_)
            Guarded([&] { model_->Tree().SetExpanded(model_->NodeOf(index), false); });
    });
    // The signals report only later changes, so the tree's present state is applied once by hand.
    // An empty index with true stands for the whole tree.
    showExpansion({}, true);
    showSelected(model_->IndexOf(model_->Tree().Selected()));
}

void LinkTreeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept(); // the popup menu opens on the selected node; the click selects nothing
        return;
    }
    // The view's own click handling selects first; the drag takes what is then selected.
    QTreeView::mousePressEvent(event);
    Guarded([&] { tvLinksMouseDown(event->button(), event->position().toPoint()); });
}

// The handlers capture locals by reference, so a boundary must run them before it returns, not
// queue them.
void LinkTreeView::Guarded(const std::function<void()>& handler) {
    if (boundary_)
        boundary_(handler);
    else
        handler();
}

void LinkTreeView::tvLinksMouseDown(Qt::MouseButton button, QPoint at) {
    // Also disarms: a middle press, or a press with an undraggable node selected, clears an
    // earlier armed state.
    armed_ = button == Qt::LeftButton && CanDrag(model_->Tree(), model_->Tree().Selected());
    armedAt_ = at;
}

void LinkTreeView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint moved = event->position().toPoint() - armedAt_;
    // Either axis is enough. After a press at (100, 50), a move to (104, 53) does nothing yet,
    // while (105, 50) starts the drag.
    if (armed_ && (event->buttons() & Qt::LeftButton) &&
        (std::abs(moved.x()) >= DragThreshold || std::abs(moved.y()) >= DragThreshold)) {
        // Cleared first because the drag runs its own event loop, which may deliver further events
        // to this view before StartDrag returns.
        armed_ = false;
        Guarded([this] { StartDrag(); });
        return;
    }
    // While a drag is armed, the base class does not see the moves, so it cannot begin a drag or
    // selection of its own.
    if (!armed_)
        QTreeView::mouseMoveEvent(event);
}

void LinkTreeView::mouseReleaseEvent(QMouseEvent* event) {
    armed_ = false;
    QTreeView::mouseReleaseEvent(event);
}

void LinkTreeView::StartDrag() {
    const QModelIndex dragged = model_->IndexOf(model_->Tree().Selected());
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    // The data carries no node: the drop handlers check the source widget and take the tree's
    // selected node.
    data->setData(NodeMimeType, QByteArray());
    drag->setMimeData(data);
    const QRect row = visualRect(dragged);
    drag->setPixmap(viewport()->grab(row));
    drag->setHotSpot(QPoint(8, row.height() / 2));
    drag->setDragCursor(KindPicture(KindCode(NodeKind::LinkAddress)).pixmap(24, 24),
                        Qt::MoveAction);
    // Blocks until the drag ends, so the next line removes the target highlight even when the drag
    // was cancelled or ended elsewhere.
    drag->exec(Qt::MoveAction);
    SetDropTarget({});
}

bool LinkTreeView::tvLinksDragOver(const QObject* source, QPoint at) {
    // Scrolls first, so that indexAt below finds the row now under the pointer.
    EdgeScroll(at);
    const bool inside = viewport()->rect().contains(at);
    const QModelIndex target = inside ? indexAt(at) : QModelIndex();
    const bool accept = source == this && AcceptsDrop(model_->Tree(), model_->Tree().Selected(),
                                                      model_->NodeOf(target));
    SetDropTarget(accept ? target : QModelIndex());
    return accept;
}

void LinkTreeView::tvLinksDragDrop(const QObject* source, QPoint at) {
    SetDropTarget({});
    if (source != this || !viewport()->rect().contains(at))
        return;
    LinkTree& tree = model_->Tree();
    LinkNode* s = tree.Selected();
    LinkNode* t = model_->NodeOf(indexAt(at));
    // The rules are checked again because the drop decides by its own point, not by the last move.
    // The signal goes out only if DropOnto reports success.
    if (AcceptsDrop(tree, s, t) && DropOnto(tree, s, t))
        emit nodeMoved();
    viewport()->update();
}

void LinkTreeView::EdgeScroll(QPoint at) {
    const QRect client = viewport()->rect();
    // Over a row there is nothing to scroll. A point in the empty space below the last row passes
    // this test but meets neither edge condition and ends in the final return.
    if (client.contains(at) && indexAt(at).isValid())
        return;
    if (at.x() < client.left() || at.x() > client.right())
        return;
    QScrollBar* bar = verticalScrollBar();
    // One node per event, while rows still reach the bottom edge (or the first is not on top).
    if (at.y() > client.bottom()) {
        // QRect's bottom() is the last pixel inside: in a client area 200 high it is 199, so
        // scrolling down starts at y = 200.
        if (indexAt(QPoint(at.x(), client.bottom())).isValid() && bar->value() < bar->maximum())
            bar->setValue(bar->value() + 1);
        else
            return;
    } else if (at.y() < client.top() && bar->value() > 0) {
        bar->setValue(bar->value() - 1);
    } else {
        return;
    }
    viewport()->repaint();
}

void LinkTreeView::SetDropTarget(const QModelIndex& target) {
    // Drag moves come in quick succession; an unchanged target needs no repaint.
    if (target == QModelIndex(dropTarget_))
        return;
    dropTarget_ = target;
    viewport()->update();
}

void LinkTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    if (index == QModelIndex(dropTarget_)) {
        QStyleOptionViewItem target = option;
        // State_Active is needed as well, since the constructor makes the inactive highlight
        // invisible.
        target.state |= QStyle::State_Selected | QStyle::State_Active;
        QTreeView::drawRow(painter, target, index);
        return;
    }
    QTreeView::drawRow(painter, option, index);
}

bool LinkTreeView::DragEvent(QEvent* event, QPoint at) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (tvLinksDragOver(drag->source(), at)) {
            drag->setDropAction(Qt::MoveAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // A drag entering the view must be taken for move events to follow, even where it
        // cannot be dropped yet.
        if (event->type() == QEvent::DragEnter && drag->source() == this)
            drag->accept();
        return true;
    }
    case QEvent::DragLeave:
        SetDropTarget({});
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        tvLinksDragDrop(drop->source(), at);
        drop->setDropAction(Qt::IgnoreAction); // the tree has moved the node itself
        drop->accept();
        return true;
    }
    default:
        return false;
    }
}

bool LinkTreeView::viewportEvent(QEvent* event) {
    bool handled = false;
    // Enter, move and drop events all derive from QDropEvent; the leave event does not and is told
    // by its type. None of them reaches QTreeView's own drag handling.
    if (auto* drop = dynamic_cast<QDropEvent*>(event))
        Guarded([&] { handled = DragEvent(event, drop->position().toPoint()); });
    else if (event->type() == QEvent::DragLeave)
        Guarded([&] { handled = DragEvent(event, {}); });
    else
        handled = QTreeView::viewportEvent(event);
    return handled;
}

bool LinkTreeView::event(QEvent* event) {
    // Drag events over the view's border: a point outside the client area.
    if (auto* drop = dynamic_cast<QDropEvent*>(event)) {
        bool handled = false;
        Guarded([&] {
            // In viewport coordinates a border point falls outside the client area, which is what
            // makes EdgeScroll act: under a frame 1 pixel wide, y = 0 becomes -1 and scrolls up.
            handled = DragEvent(event, viewport()->mapFrom(this, drop->position().toPoint()));
        });
        return handled;
    }
    return QTreeView::event(event);
}

void LinkTreeView::showExpansion(const QModelIndex& node, bool subtree) {
    following_ = true;
    LinkTree& tree = model_->Tree();
    LinkNode* root = model_->NodeOf(node);
    if (!root && subtree) {
        // The whole tree, after a load or a reset: one call when everything is open.
        bool allOpen = true;
        for (int i = 0; i < tree.NodeCount() && allOpen; ++i) {
            const LinkNode* n = tree.NodeAt(i);
            // A node without children counts as open, since it has nothing to expand.
            allOpen = n->ChildCount() == 0 || n->Expanded();
        }
        if (allOpen) {
            expandAll();
        } else {
            // Starting from all closed, only the open nodes with children need a call.
            collapseAll();
            for (int i = 0; i < tree.NodeCount(); ++i)
                if (LinkNode* n = tree.NodeAt(i); n->Expanded() && n->ChildCount() > 0)
                    setExpanded(model_->IndexOf(n), true);
        }
    } else if (root) {
        // Without subtree the loop ends after root itself.
        for (LinkNode* n = root; n; n = subtree ? LinkTree::NextInSubtree(n, root) : nullptr)
            setExpanded(model_->IndexOf(n), n->Expanded());
    }
    following_ = false;
}

void LinkTreeView::showSelected(const QModelIndex& node) {
    following_ = true;
    // This emits currentChanged, which the lambda in setLinkModel ignores while following_ is set.
    if (node.isValid())
        selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clearSelection();
    following_ = false;
}

} // namespace quillory
