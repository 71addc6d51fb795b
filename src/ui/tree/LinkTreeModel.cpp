/*
 * Presents a LinkTree to Qt's views as a one-column model and stays in step with it as an
 * observer. Each index carries its LinkNode pointer, and an invalid index stands for the level
 * above the top nodes, so a null node and an invalid index translate into each other. Reads go
 * from the index to the node and on to the check results and the off-page state. Edits go through
 * setData to the tree, and changes come back as notifications. Those for inserting, removing,
 * moving, reordering and resetting come in pairs, one before the tree changes and one after, as
 * Qt's begin and end calls require.
 */
#include "ui/tree/LinkTreeModel.h"

#include "model/TreeEdits.h"

#include "linkcheck/CheckResults.h"
#include "linkcheck/LinkAddresses.h"
#include "model/EditCommands.h"
#include "model/OffPage.h"
#include "qt/Charset.h"
#include "ui/tree/KindPictures.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QStringList>

namespace quillory {

LinkTreeModel::LinkTreeModel(LinkTree& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree) {
    // The tree is held by reference and used again in the destructor, so it has to outlive the
    // model.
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
    // The row is asked of the node at this moment, so an index made before a structural change can
    // hold an old row while its pointer still names the right node.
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
    // A top-level node has a null parent, which IndexOf turns into the invalid index Qt expects
    // there.
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int LinkTreeModel::rowCount(const QModelIndex& parent) const {
    // Children hang from column 0 alone, by Qt's convention for tree models.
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
    case Qt::DecorationRole: {
        // Null when no results are set, when the node has no address, or when its address has no
        // result. The off-page picture is tried first and takes the result along, so neither mark
        // hides the other state.
        const CheckResult* result = CheckResultOf(node);
        if (node->OffPage())
            return OffPageKindPicture(KindCode(node->Kind()),
                                      result ? std::optional(result->outcome) : std::nullopt);
        if (result)
            return MarkedKindPicture(KindCode(node->Kind()), result->outcome);
        return KindPicture(KindCode(node->Kind()));
    }
    case Qt::FontRole:
        if (IsReadingPage(node)) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    case Qt::ToolTipRole: {
        QStringList tips;
        // While the page is being read, this note takes the place of the check result. The
        // off-page reason is added on a line of its own in either case.
        if (IsReadingPage(node))
            tips << QStringLiteral("Reading the page's title\u2026");
        else if (const CheckResult* result = CheckResultOf(node))
            tips << result->Describe();
        if (const std::string reason = OffPageReason(node); !reason.empty())
            tips << FromProgramText(reason);
        return tips.isEmpty() ? QVariant() : QVariant(tips.join('\n'));
    }
    case Qt::ForegroundRole:
        // Grey, yet dark enough to read on white (4.5:1): the entry is still there to edit.
        // The rest take the view's text colour, the dark palette's on a dark desktop.
        if (OffPageEntryOf(node))
            return QBrush(QColor(0x76, 0x76, 0x76));
        return {};
    default:
        return {};
    }
}

bool LinkTreeModel::IsReadingPage(const LinkNode* node) const {
    if (!reading_ || !node || node->Kind() != NodeKind::LinkTitle)
        return false;
    // A title counts as awaited while it still equals the address. A link already titled "News" is
    // not shown as being read, even if reading_ says yes for its address.
    const LinkNode* address = AddressOfLink(node);
    return address && address->Text() == node->Text() && reading_(address->Text());
}

void LinkTreeModel::ShowReading(const LinkNode* link) {
    const QModelIndex index = IndexOf(link);
    // The view asks for the font and tooltip again only when told, so this is to be called when a
    // reading starts and when it ends.
    if (index.isValid())
        emit dataChanged(index, index, {Qt::FontRole, Qt::ToolTipRole});
}

const CheckResult* LinkTreeModel::CheckResultOf(const LinkNode* node) const {
    // Results are found by address text, so links with the same address show the same result.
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
    // Checked again although flags() already withholds editing, because setData can be called
    // without an editor.
    if (!node || role != Qt::EditRole || !CanRename(tree_, node))
        return false;
    // tvLinksEdited
    const auto edited = [&] {
        const std::string old(node->Text());
        // nodeRenamed is sent only when Rename reports success, yet setData returns true either
        // way once the edit has been handed on.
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
    // Parent and row are read now, while the node is still in its place; afterwards they could no
    // longer be asked.
    beginRemoveRows(IndexOf(node->Parent()), node->Row(), node->Row());
}

void LinkTreeModel::NodeRemoved(LinkNode*, int) {
    endRemoveRows();
}

void LinkTreeModel::NodeAboutToBeMoved(LinkNode* node, LinkNode* newParent, int destRow) {
    // destRow is passed on as it is, so it has to count rows as they stand before the move.
    // Bringing row 1 behind row 3 of the same parent takes 4; Qt refuses 1 and 2, which would move
    // nothing.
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
    // Each old index still carries its node, and IndexOf reads the new row from it: a node that
    // went from row 0 to row 2 gets its index replaced by one with row 2. Indexes elsewhere map to
    // themselves. This has to precede layoutChanged, so that selection and expansion follow the
    // nodes.
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(IndexOf(NodeOf(index)));
    changePersistentIndexList(before, after);
    emit layoutChanged(ParentList(IndexOf(parent)), VerticalSortHint);
}

void LinkTreeModel::NodeChanged(LinkNode* node) {
    const QModelIndex index = IndexOf(node);
    // Without a list of roles, views take every role as changed.
    emit dataChanged(index, index);
    // A link shows the check result of its address.
    if (node->Kind() == NodeKind::LinkAddress && node->Parent()) {
        const QModelIndex link = IndexOf(node->Parent());
        emit dataChanged(link, link, {Qt::DecorationRole, Qt::ToolTipRole});
    }
}

void LinkTreeModel::OffPageChanged(LinkNode* node) {
    const QList<int> roles = {Qt::DecorationRole, Qt::ToolTipRole, Qt::ForegroundRole};
    const QModelIndex index = IndexOf(node);
    emit dataChanged(index, index, roles);
    // What lies under it shows in grey or not as well. A range of several rows repaints the
    // view's rows all at once; down a line of single children, each is told on its own.
    for (const LinkNode* n = node; n->ChildCount() > 0; n = n->Child(0)) {
        // With a single child A that has three children, this tells A first, then the three as one
        // range, and stops.
        const QModelIndex first = IndexOf(n->Child(0)),
                          last = IndexOf(n->Child(n->ChildCount() - 1));
        emit dataChanged(first, last, roles);
        if (n->ChildCount() > 1)
            break;
    }
}

void LinkTreeModel::TreeAboutToBeReset() {
    beginResetModel();
}

void LinkTreeModel::TreeReset() {
    endResetModel();
    // A reset makes views forget which rows are open, so the states are announced once it is over.
    // The invalid index with true stands for the whole tree.
    emit expansionStatesChanged(QModelIndex(), true);
}

void LinkTreeModel::ExpansionChanged(LinkNode* node, bool subtree) {
    emit expansionStatesChanged(IndexOf(node), subtree);
}

void LinkTreeModel::SelectionChanged(LinkNode* node) {
    // A null node gives an invalid index, which tells listeners that nothing is selected.
    emit selectedNodeChanged(IndexOf(node));
}

} // namespace quillory
