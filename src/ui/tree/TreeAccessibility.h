#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPersistentModelIndex>
#include <QPointer>

#include <unordered_map>

namespace quillory {

class LinkNode;
class LinkTreeView;

// What assistive technology (a screen reader, through AT-SPI) reads of the tree view, in the
// shape Qt gives its own tree views: the view is a tree whose children are its shown rows, one
// column of tree items in the order they are shown. Each row says its text, what kind of entry
// it is, its level, whether it opens (and is open), whether it is selected and whether it is the
// current row. Rows are found through the view's own rows, never by walking the tree: a query
// costs the same in a tree of ten nodes as in one of a million.

// Makes the tree views readable; the view calls it once it exists.
void InstallTreeAccessibility();

// The events assistive technology follows, sent for view (the current row, the selection, rows
// opened and closed, renamed, or shown anew): the view calls it whenever its model is set.
void FollowTreeForAccessibility(LinkTreeView* view);
// The view shows other rows altogether (a filter set or cleared).
void TreeRowsReplaced(LinkTreeView* view);

class LinkTreeAccessible;

// One row of the tree as assistive technology sees it. It follows its node wherever the row
// moves, and becomes invalid when the node goes.
class LinkRowAccessible : public QAccessibleInterface,
                          public QAccessibleTableCellInterface,
                          public QAccessibleActionInterface {
public:
    LinkRowAccessible(LinkTreeView* view, const QModelIndex& index);

    // The level of the row: 1 for a top-level node, one more per parent; 0 when not shown.
    int Level() const;
    const QPersistentModelIndex& Index() const { return index_; }
    LinkNode* Node() const;

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // The table cell: one column, the row's place among the shown rows.
    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override;
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

    // Actions: toggle selects the row (a single selection cannot be emptied); set focus makes it
    // the current row.
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QPointer<LinkTreeView> view_;
    QPersistentModelIndex index_;
};

// The tree view as assistive technology sees it. The rows it has handed out are kept by node,
// so that a row keeps its identity while rows above it open, close or go.
class LinkTreeAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit LinkTreeAccessible(LinkTreeView* view);
    ~LinkTreeAccessible() override;

    LinkTreeView* view() const;
    // The interface of the row showing node, made on first asking; nullptr when it is not shown.
    QAccessibleInterface* RowOf(const LinkNode* node) const;

    QAccessible::Role role() const override { return QAccessible::Tree; }
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return selectedCellCount(); }
    int columnCount() const override { return 1; }
    int rowCount() const override { return childCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Rows whose node went are let go; the others follow their nodes by themselves.
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

private:
    mutable std::unordered_map<const LinkNode*, QAccessible::Id> rows_;
};

} // namespace quillory
