#pragma once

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
    LinkTreeModel* linkModel() const { return model_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Applies the tree's expansion states to the view, for node or its whole subtree.
    void showExpansion(const QModelIndex& node, bool subtree);
    void showSelected(const QModelIndex& node);

    LinkTreeModel* model_ = nullptr;
    bool following_ = false; // applying the tree's state: the view's signals are echoes
};

} // namespace quillory
