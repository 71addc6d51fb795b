#pragma once

#include "model/DragRules.h"
#include "model/Find.h"
#include "model/PasteRules.h"
#include "ui/main/CommandBoundary.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QPersistentModelIndex>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace quillory {

class LinkNode;
class LinkTreeModel;

// The tree view of the main window. It shows the LinkTree through its model as a tree: one row
// per shown node, indented 19 pixels per level, with no lines or buttons at the top level. The
// rows are the tree's shown nodes laid out as one flat list, so that nothing along the way
// (layout, painting, keys, scrolling) goes once per level or recurses: a tree of any depth
// shows as readily as a flat one. The tree's selection and expansion states are the view's,
// both ways. A right click opens the popup menu without changing the selection.
class LinkTreeView : public QAbstractItemView {
    Q_OBJECT
public:
    static constexpr int Indentation = 19;

    explicit LinkTreeView(QWidget* parent = nullptr);

    void setLinkModel(LinkTreeModel* model);
    LinkTreeModel* linkModel() const { return model_; }
    // Where the view's handlers run (the press that arms a drag, the drag, the drop, the
    // selection and expansion the user changes); without one, they run as they are.
    void setCommandBoundary(CommandBoundary boundary) { boundary_ = std::move(boundary); }

    int indentation() const { return Indentation; }
    // Top-level nodes show no lines and no expand buttons.
    bool rootIsDecorated() const { return false; }
    bool isExpanded(const QModelIndex& index) const;
    void expand(const QModelIndex& index);
    void collapse(const QModelIndex& index);
    // Scrolls a node just added into view, with what it holds, keeping the selected node shown.
    void RevealNode(const LinkNode* node);

    // Shows only what matcher finds, each with its ancestors, and the selected node with its own:
    // the rows `shown` as FindNodes gives them, found afresh whenever the tree changes. The tree's
    // expansion states stay as they are and show again once the filter is cleared; meanwhile
    // every row shown is open, and nodes are not dragged. shown is given back holding the rows
    // shown before, for the next search to fill without fresh memory.
    void SetFilter(std::shared_ptr<TextMatcher> matcher, std::vector<ShownNode>& shown);
    void ClearFilter();
    bool Filtering() const { return matcher_ != nullptr; }
    // Whether the selection shows while another widget of the window has the focus (the find
    // bar, going from match to match); otherwise it shows only while the view has it.
    void SetSelectionAlwaysShown(bool shown);
    // The number of rows shown, and whether node is one of them.
    int ShownRowCount() const;
    bool IsShown(const LinkNode* node) const { return RowOf(node) >= 0; }
    // A shown row's node and level (row in 0..ShownRowCount()-1), the row showing node or -1,
    // and whether a row has rows under it, and shows them.
    ShownNode ShownRow(int row) const { return RowNode(row); }
    int ShownRowOf(const LinkNode* node) const { return RowOf(node); }
    bool ShownRowHasChildren(int row) const { return RowHasChildren(row, RowNode(row)); }
    bool ShownRowOpen(int row) const { return RowOpen(row, RowNode(row)); }
    // Selects node and scrolls it into view; unless filtering, its closed ancestors are opened.
    void ShowNode(LinkNode* node);

    // Drag and drop of nodes, with points in the client area's coordinates (a point on the
    // border lies outside it). tvLinksDragOver scrolls at the top and bottom edges, then tells
    // whether a drop there would be taken; tvLinksDragDrop moves the dragged node.
    bool tvLinksDragOver(const QObject* source, QPoint at);
    void tvLinksDragDrop(const QObject* source, QPoint at);
    // The node shown as the drop target, or nullptr, and where the drop shows the dragged entry
    // landing: a line after the target and what it shows below it, or a frame round the target.
    QModelIndex DropTarget() const { return dropTarget_; }
    DropLanding DropTargetLanding() const { return dropLanding_; }

    // Links and entries from another program (or another links file), dropped or pasted: puts
    // what data holds (TreeClipboard.h) at target (nullptr: below the last row) by the rules of
    // PasteEntries, with minor for Shift held, as one change labelled `label`. The first new
    // entry is selected and shown; the status says what was added or left out. True when
    // anything was added.
    bool TakeEntries(const QMimeData* data, const LinkNode* target, bool minor,
                     const std::string& label);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void keyboardSearch(const QString& search) override;
    void doItemsLayout() override;
    void reset() override;

signals:
    // A drop moved a node.
    void nodeMoved();
    // A drop or a paste added entries, or left something out: what the status bar shows.
    void entriesTaken(const QString& message);
    // New links came without a title: each has its address as its title until one is found.
    // The paths hold until the tree next changes. The one place for whatever fills the titles
    // in from the pages.
    void untitledLinksAdded(const std::vector<quillory::NodePath>& links);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // A shown node and its level.
    using Row = ShownNode;

    void Guarded(const std::function<void()>& handler);
    // The rows change with the tree's shape and expansion states; they are laid out again when
    // next needed.
    void RowsChanged();
    // Finds the filtered rows again if the tree changed since, and sets the scroll ranges.
    void EnsureRows() const;
    // The rows shown, a row's node and level, and the row after a row (a null node at the end):
    // the filtered rows when filtering, the tree's shown rows otherwise.
    int RowCount() const;
    Row RowNode(int row) const;
    Row NextRow(int row, const Row& shown) const;
    int RowHeight() const;
    // The row showing node, or -1 when it is not shown.
    int RowOf(const LinkNode* node) const;
    QModelIndex IndexOfRow(int row) const;
    int RowAt(int y) const; // -1 outside the rows
    // Where the text and picture of a row at `level` start, in the content's coordinates.
    static int ItemLeft(int level) { return level * Indentation; }
    int ContentWidth() const;
    QRect RowRect(int row, int level) const;
    // Whether a row's node has a next sibling shown, has children shown, and shows them.
    bool RowHasNext(int row, const Row& shown) const;
    bool RowHasChildren(int row, const Row& shown) const;
    bool RowOpen(int row, const Row& shown) const;
    // Sets which filtered rows have a next sibling shown, and the row of each one's parent.
    void MarkLastSiblings() const;
    void PaintBranches(QPainter& painter, int row, const Row& shown,
                       const std::vector<char>& hasNext) const;
    void ShowSelected(const QModelIndex& node);
    void SetExpanded(const QModelIndex& index, bool expanded);
    // Whether a point lies on the expand button of its row.
    bool OnExpandButton(QPoint at) const;
    // tvLinksMouseDown: a left press on a draggable selected node arms a drag of it.
    void tvLinksMouseDown(Qt::MouseButton button, QPoint at);
    void StartDrag();
    // Handles a drag event delivered to the view or its viewport; `at` in client coordinates.
    bool DragEvent(QEvent* event, QPoint at);
    // A drag from elsewhere: whether what it brings has a place at `at`, shown as the target.
    bool ForeignDragOver(const QMimeData* data, QPoint at);
    void ForeignDrop(const QMimeData* data, QPoint at, bool minor);
    bool Take(IncomingEntries incoming, const LinkNode* target, bool minor,
              const std::string& label);
    void EdgeScroll(QPoint at);
    void SetDropTarget(const QModelIndex& target, DropLanding landing = DropLanding::Nowhere);
    void PaintDropIndicator(QPainter& painter) const;
    bool ShowToolTip(QHelpEvent* event);

    LinkTreeModel* model_ = nullptr;
    CommandBoundary boundary_;
    bool following_ = false;    // applying the tree's state: the view's signals are echoes
    bool scrollOnShow_ = false; // the selection changed while hidden
    bool selectionAlwaysShown_ = false;
    bool armed_ = false;
    QPoint armedAt_;
    QPersistentModelIndex dropTarget_;
    DropLanding dropLanding_ = DropLanding::Nowhere;
    // What a drag from elsewhere brings, read once as it enters.
    std::optional<IncomingEntries> foreign_;
    QString search_;
    QElapsedTimer searchTimer_;

    std::shared_ptr<TextMatcher> matcher_; // the filter, or none
    mutable std::vector<LinkNode*> matches_;
    mutable std::vector<char> hasNext_;  // filtering: whether each row has a next sibling shown
    mutable std::vector<int> parentRow_; // filtering: the row of each row's parent, or -1
    mutable std::vector<Row> rows_;      // filtering: the rows shown
    mutable bool rowsDirty_ = true;
    mutable int maxLevel_ = 0;
    mutable int rowHeight_ = 0; // 0 until measured for the current font and style
};

} // namespace quillory
