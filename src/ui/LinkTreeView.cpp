#include "ui/LinkTreeView.h"

#include "ui/LinkTreeModel.h"

#include "ui/Charset.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace quillory {

namespace {

// Edits in place take only what the program's character set holds.
class NodeTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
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
    setItemDelegate(new NodeTextDelegate(this));
    // The selection shows only while the view has the focus.
    QPalette p = palette();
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
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!following_)
                    model_->Tree().SetSelected(model_->NodeOf(current));
            });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (!following_)
            model_->Tree().SetExpanded(model_->NodeOf(index), true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (!following_)
            model_->Tree().SetExpanded(model_->NodeOf(index), false);
    });
    showExpansion({}, true);
    showSelected(model_->IndexOf(model_->Tree().Selected()));
}

void LinkTreeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept(); // the popup menu opens on the selected node; the click selects nothing
        return;
    }
    QTreeView::mousePressEvent(event);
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
            allOpen = n->ChildCount() == 0 || n->Expanded();
        }
        if (allOpen) {
            expandAll();
        } else {
            collapseAll();
            for (int i = 0; i < tree.NodeCount(); ++i)
                if (LinkNode* n = tree.NodeAt(i); n->Expanded() && n->ChildCount() > 0)
                    setExpanded(model_->IndexOf(n), true);
        }
    } else if (root) {
        for (LinkNode* n = root; n; n = subtree ? LinkTree::NextInSubtree(n, root) : nullptr)
            setExpanded(model_->IndexOf(n), n->Expanded());
    }
    following_ = false;
}

void LinkTreeView::showSelected(const QModelIndex& node) {
    following_ = true;
    if (node.isValid())
        selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clearSelection();
    following_ = false;
}

} // namespace quillory
