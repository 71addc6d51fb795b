#include "ui/panels/Duplicates.h"

#include "linkcheck/LinkAddresses.h"
#include "model/Find.h"
#include "qt/Charset.h"
#include "ui/tree/LinkTreeModel.h"
#include "ui/tree/LinkTreeView.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillory {

namespace {

constexpr int NodeRole = Qt::UserRole;

LinkNode* NodeOfItem(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<LinkNode*>(item->data(0, NodeRole).value<quintptr>()) : nullptr;
}

// The text of a listed link's address: the link's own, or the node's when it is an address
// without a link.
std::string_view AddressOf(const LinkNode* link) {
    if (link->Kind() == NodeKind::LinkAddress)
        return link->Text();
    const LinkNode* address = AddressOfLink(link);
    return address ? address->Text() : std::string_view();
}

const LinkNode* TopOf(const LinkNode* node) {
    while (node->Parent())
        node = node->Parent();
    return node;
}

} // namespace

DuplicatesForm::DuplicatesForm(LinkTreeView* view, QWidget* parent) : QDialog(parent), view_(view) {
    setObjectName("frmDuplicates");
    setWindowTitle("Duplicate Addresses");
    auto* layout = new QVBoxLayout(this);
    lblDuplicates_ = new QLabel(this);
    lblDuplicates_->setObjectName("lblDuplicates");
    lvDuplicates_ = new QTreeWidget(this);
    lvDuplicates_->setObjectName("lvDuplicates");
    lvDuplicates_->setColumnCount(3);
    lvDuplicates_->setHeaderLabels({"Title", "Address", "Category"});
    lvDuplicates_->setUniformRowHeights(true);
    lvDuplicates_->header()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName("btnsDuplicates");
    layout->addWidget(lblDuplicates_);
    layout->addWidget(lvDuplicates_, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lvDuplicates_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { Guarded([&] { RowChosen(item); }); });
    connect(lvDuplicates_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { Guarded([&] { RowChosen(item); }); });
    resize(560, 360);

    refresh_.setSingleShot(true);
    refresh_.setInterval(0);
    connect(&refresh_, &QTimer::timeout, this, [this] { Guarded([this] { Refresh(); }); });
    LinkTreeModel* model = view_->linkModel();
    model->OnEveryChange(this, [this] { MarkStale(); });
}

void DuplicatesForm::Guarded(const std::function<void()>& handler) {
    RunThrough(boundary_, handler);
}

void DuplicatesForm::MarkStale() {
    stale_ = true;
    if (isVisible())
        refresh_.start();
}

void DuplicatesForm::Refresh() {
    refresh_.stop();
    const auto groups = DuplicateAddresses(view_->linkModel()->Tree());
    stale_ = false;
    const QSignalBlocker quiet(lvDuplicates_);
    lvDuplicates_->clear();
    QList<QTreeWidgetItem*> items;
    for (const auto& group : groups) {
        const LinkNode* first = group.front().node;
        auto* address = new QTreeWidgetItem(
            {QString("%1 links").arg(group.size()), FromProgramText(AddressOf(first))});
        address->setData(0, NodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(first)));
        QFont bold = address->font(0);
        bold.setBold(true);
        address->setFont(0, bold);
        address->setFont(1, bold);
        for (const ShownNode& link : group) {
            auto* row = new QTreeWidgetItem({FromProgramText(link.node->Text()),
                                             FromProgramText(AddressOf(link.node)),
                                             FromProgramText(TopOf(link.node)->Text())});
            row->setData(0, NodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(link.node)));
            address->addChild(row);
        }
        items.append(address);
    }
    lvDuplicates_->addTopLevelItems(items);
    lvDuplicates_->expandAll();
    lvDuplicates_->resizeColumnToContents(0);
    lvDuplicates_->resizeColumnToContents(1);
    lblDuplicates_->setText(
        groups.empty()       ? QString("No duplicate addresses")
        : groups.size() == 1 ? QString("1 address is used more than once")
                             : QString("%1 addresses are used more than once").arg(groups.size()));
}

void DuplicatesForm::RowChosen(QTreeWidgetItem* item) {
    // Rows made before the tree changed may name nodes that are gone.
    if (stale_) {
        Refresh();
        return;
    }
    if (LinkNode* node = NodeOfItem(item))
        view_->ShowNode(node);
}

} // namespace quillory
