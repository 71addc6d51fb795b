#pragma once

#include "ui/CommandBoundary.h"

#include <QPersistentModelIndex>
#include <QTreeView>

namespace quillory {

class LinkTreeModel;

// The tree view of the main window. It shows the LinkTree through its model and keeps the
// tree's selection and expansion states in step with what the user sees, both ways. A right
// click opens the popup menu without changing the selection.
class LinkTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit LinkTreeView(QWidget* parent = nullptr);

    void setLinkModel(LinkTreeModel* model);
    // Where the view's handlers run (the press that arms a drag, the drag, the drop, the
    // selection and expansion the user changes); without one, they run as they are.
    void setCommandBoundary(CommandBoundary boundary) { boundary_ = std::move(boundary); }
    LinkTreeModel* linkModel() const { return model_; }

    // Drag and drop of nodes, with points in the client area's coordinates (a point on the
    // border lies outside it). tvLinksDragOver scrolls at the top and bottom edges, then tells
    // whether a drop there would be taken; tvLinksDragDrop moves the dragged node.
    bool tvLinksDragOver(const QObject* source, QPoint at);
    void tvLinksDragDrop(const QObject* source, QPoint at);
    // The node shown as the drop target, or nullptr.
    QModelIndex DropTarget() const { return dropTarget_; }

signals:
    // A drop moved a node.
    void nodeMoved();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    void Guarded(const std::function<void()>& handler);
    // Applies the tree's expansion states to the view, for node or its whole subtree.
    void showExpansion(const QModelIndex& node, bool subtree);
    void showSelected(const QModelIndex& node);
    // tvLinksMouseDown: a left press on a draggable selected node arms a drag of it.
    void tvLinksMouseDown(Qt::MouseButton button, QPoint at);
    void StartDrag();
    // Handles a drag event delivered to the view or its viewport; `at` in client coordinates.
    bool DragEvent(QEvent* event, QPoint at);
    void EdgeScroll(QPoint at);
    void SetDropTarget(const QModelIndex& target);

    LinkTreeModel* model_ = nullptr;
    CommandBoundary boundary_;
    bool following_ = false; // applying the tree's state: the view's signals are echoes
    bool armed_ = false;
    QPoint armedAt_;
    QPersistentModelIndex dropTarget_;
};

} // namespace quillory
