#include "ui/tree/LinkTreeModel.h"

#include "model/TreeEdits.h"

#include "linkcheck/CheckResults.h"
#include "linkcheck/LinkAddresses.h"
#include "model/EditCommands.h"
#include "qt/Charset.h"
#include "ui/tree/KindPictures.h"

#include <QFont>

namespace quillory {

LinkTreeModel::LinkTreeModel(LinkTree& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree) {
    tree_.AddObserver(this);
}

LinkTreeModel::~LinkTreeModel() {
    tree_.RemoveObserver(this);
}

LinkNode* LinkTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<LinkNode*>(index.internalPointer()) : nullptr;
}

QModelIndex LinkTreeModel::IndexOf(const LinkNode* node) const {
    if (!node)
        return {};
    return createIndex(node->Row(), 0, const_cast<LinkNode*>(node));
}

QModelIndex LinkTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    const LinkNode* p = NodeOf(parent);
    return createIndex(row, 0, p ? p->Child(row) : tree_.TopLevel(row));
}

QModelIndex LinkTreeModel::parent(const QModelIndex& child) const {
    const LinkNode* node = NodeOf(child);
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int LinkTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    const LinkNode* p = NodeOf(parent);
    return p ? p->ChildCount() : tree_.TopLevelCount();
}

int LinkTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant LinkTreeModel::data(const QModelIndex& index, int role) const {
    const LinkNode* node = NodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return FromProgramText(node->Text());
    case Qt::DecorationRole:
        if (const CheckResult* result = CheckResultOf(node))
            return MarkedKindPicture(KindCode(node->Kind()), result->outcome);
        return KindPicture(KindCode(node->Kind()));
    case Qt::FontRole:
        if (IsReadingPage(node)) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    case Qt::ToolTipRole:
        if (IsReadingPage(node))
            return QStringLiteral("Reading the page's title\u2026");
        if (const CheckResult* result = CheckResultOf(node))
            return result->Describe();
        return {};
    default:
        return {};
    }
}

bool LinkTreeModel::IsReadingPage(const LinkNode* node) const {
    if (!reading_ || !node || node->Kind() != NodeKind::LinkTitle)
        return false;
    const LinkNode* address = AddressOfLink(node);
    return address && address->Text() == node->Text() && reading_(address->Text());
}

void LinkTreeModel::ShowReading(const LinkNode* link) {
    const QModelIndex index = IndexOf(link);
    if (index.isValid())
        emit dataChanged(index, index, {Qt::FontRole, Qt::ToolTipRole});
}

const CheckResult* LinkTreeModel::CheckResultOf(const LinkNode* node) const {
    const LinkNode* address = results_ ? AddressOfLink(node) : nullptr;
    return address ? results_->Find(address->Text()) : nullptr;
}

Qt::ItemFlags LinkTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // tvLinksEditing: the About node and the address book keep their texts.
    if (CanRename(tree_, NodeOf(index)))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool LinkTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    LinkNode* node = NodeOf(index);
    if (!node || role != Qt::EditRole || !CanRename(tree_, node))
        return false;
    // tvLinksEdited
    const auto edited = [&] {
        const std::string old(node->Text());
        if (!Rename(tree_, node, EditedProgramText(value.toString(), old), applier_))
            return;
        emit nodeRenamed(index);
    };
    RunThrough(boundary_, edited);
    return true;
}

void LinkTreeModel::NodeAboutToBeInserted(LinkNode* parent, int row) {
    beginInsertRows(IndexOf(parent), row, row);
}

void LinkTreeModel::NodeInserted(LinkNode*) {
    endInsertRows();
}

void LinkTreeModel::NodeAboutToBeRemoved(LinkNode* node) {
    beginRemoveRows(IndexOf(node->Parent()), node->Row(), node->Row());
}

void LinkTreeModel::NodeRemoved(LinkNode*, int) {
    endRemoveRows();
}

void LinkTreeModel::NodeAboutToBeMoved(LinkNode* node, LinkNode* newParent, int destRow) {
    beginMoveRows(IndexOf(node->Parent()), node->Row(), node->Row(), IndexOf(newParent), destRow);
}

void LinkTreeModel::NodeMoved(LinkNode*) {
    endMoveRows();
}

namespace {

QList<QPersistentModelIndex> ParentList(const QModelIndex& parent) {
    // No parent stands for the whole model: the top level's order changes.
    return parent.isValid() ? QList<QPersistentModelIndex>{parent} : QList<QPersistentModelIndex>{};
}

} // namespace

void LinkTreeModel::ChildrenAboutToBeReordered(LinkNode* parent) {
    emit layoutAboutToBeChanged(ParentList(IndexOf(parent)), VerticalSortHint);
}

void LinkTreeModel::ChildrenReordered(LinkNode* parent) {
    // Every node kept its identity; those among the reordered children have new rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(IndexOf(NodeOf(index)));
    changePersistentIndexList(before, after);
    emit layoutChanged(ParentList(IndexOf(parent)), VerticalSortHint);
}

void LinkTreeModel::NodeChanged(LinkNode* node) {
    const QModelIndex index = IndexOf(node);
    emit dataChanged(index, index);
    // A link shows the check result of its address.
    if (node->Kind() == NodeKind::LinkAddress && node->Parent()) {
        const QModelIndex link = IndexOf(node->Parent());
        emit dataChanged(link, link, {Qt::DecorationRole, Qt::ToolTipRole});
    }
}

void LinkTreeModel::TreeAboutToBeReset() {
    beginResetModel();
}

void LinkTreeModel::TreeReset() {
    endResetModel();
    emit expansionStatesChanged(QModelIndex(), true);
}

void LinkTreeModel::ExpansionChanged(LinkNode* node, bool subtree) {
    emit expansionStatesChanged(IndexOf(node), subtree);
}

void LinkTreeModel::SelectionChanged(LinkNode* node) {
    emit selectedNodeChanged(IndexOf(node));
}

} // namespace quillory
