#pragma once

#include "linkcheck/CheckResult.h"
#include "model/History.h"
#include "model/LinkTree.h"
#include "ui/main/CommandBoundary.h"

#include <QAbstractItemModel>

#include <functional>
#include <string_view>

namespace quillory {

class CheckResults;

// Shows the one LinkTree to Qt's views: one row per node, its text in the program's character
// set and the picture of its kind. An entry kept off the page, and what lies under it, shows in
// grey with the reason as its tooltip; the entry itself has a mark on its picture. The tree stays
// the only copy; the model follows its change notifications and passes the selection and expansion
// states on as signals.
class LinkTreeModel : public QAbstractItemModel, private LinkTreeObserver {
    Q_OBJECT
public:
    explicit LinkTreeModel(LinkTree& tree, QObject* parent = nullptr);
    ~LinkTreeModel() override;

    LinkTree& Tree() const { return tree_; }
    // Where an edit in place runs; without one, it runs as it is.
    void setCommandBoundary(CommandBoundary boundary) { boundary_ = std::move(boundary); }
    // Where the changes made through the view are applied (the document); without one they
    // are made and forgotten.
    void setApplier(Applier applier) { applier_ = std::move(applier); }
    const Applier& applier() const { return applier_; }
    // The results of a link check: a link whose address has one shows its mark, with the result
    // as its tooltip. Without any, no marks.
    void setCheckResults(const CheckResults* results) { results_ = results; }
    // Which addresses have their page being read: a link still titled with such an address shows
    // its title in italics, with a tooltip saying so, until ShowReading is told it is over.
    void setReadingPages(std::function<bool(std::string_view address)> reading) {
        reading_ = std::move(reading);
    }
    // Whether the link at node is shown as having its page read.
    bool IsReadingPage(const LinkNode* node) const;
    // The look of link (whether its page is being read) is to be shown afresh.
    void ShowReading(const LinkNode* link);
    // The result shown for node: its own when it is a link title, nullptr otherwise.
    const CheckResult* CheckResultOf(const LinkNode* node) const;
    LinkNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const LinkNode* node) const;
    // Calls changed, in context, on every change of the tree's nodes or texts: before a node
    // goes, so that nothing keeps pointing at it, and after the others.
    template <class Changed> void OnEveryChange(QObject* context, Changed changed) {
        connect(this, &QAbstractItemModel::rowsInserted, context, changed);
        connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, context, changed);
        connect(this, &QAbstractItemModel::rowsMoved, context, changed);
        connect(this, &QAbstractItemModel::layoutChanged, context, changed);
        connect(this, &QAbstractItemModel::dataChanged, context, changed);
        connect(this, &QAbstractItemModel::modelAboutToBeReset, context, changed);
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The end of an edit in place: the node takes the text by the rename rules.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // The tree's expansion states changed for node (and its descendants when subtree is true);
    // an invalid index stands for the whole tree.
    void expansionStatesChanged(const QModelIndex& node, bool subtree);
    // The tree's selected node changed.
    void selectedNodeChanged(const QModelIndex& node);
    // An edit in place changed a node's text.
    void nodeRenamed(const QModelIndex& node);

private:
    void NodeAboutToBeInserted(LinkNode* parent, int row) override;
    void NodeInserted(LinkNode* node) override;
    void NodeAboutToBeRemoved(LinkNode* node) override;
    void NodeRemoved(LinkNode* parent, int row) override;
    void NodeAboutToBeMoved(LinkNode* node, LinkNode* newParent, int destRow) override;
    void NodeMoved(LinkNode* node) override;
    void ChildrenAboutToBeReordered(LinkNode* parent) override;
    void ChildrenReordered(LinkNode* parent) override;
    void NodeChanged(LinkNode* node) override;
    void OffPageChanged(LinkNode* node) override;
    void TreeAboutToBeReset() override;
    void TreeReset() override;
    void ExpansionChanged(LinkNode* node, bool subtree) override;
    void SelectionChanged(LinkNode* node) override;

    LinkTree& tree_;
    CommandBoundary boundary_;
    Applier applier_ = ApplyUnrecorded;
    const CheckResults* results_ = nullptr;
    std::function<bool(std::string_view)> reading_;
};

} // namespace quillory
