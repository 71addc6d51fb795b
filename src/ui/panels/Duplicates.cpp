/*
 * Lists the links that share an address as a flat table of groups and keeps that table in step
 * with the tree while the dialog is shown. The model owns an index of the duplicates and listens
 * to it: the index announces a change before and after making it, and each pair of calls becomes
 * the matching begin and end call of Qt's model, with group and link numbers turned into row
 * numbers. A counter held up between the two keeps the dialog from taking a current row that
 * merely shifts for a choice of the user. A real choice goes to the tree view, which shows the
 * node.
 */
#include "ui/panels/Duplicates.h"

#include "linkcheck/LinkAddresses.h"
#include "qt/Charset.h"
#include "ui/tree/LinkTreeModel.h"
#include "ui/tree/LinkTreeView.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QHeaderView>
#include <QHideEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace quillory {

namespace {

// The text of a listed link's address: the link's own, or the node's when it is an address
// without a link.
std::string_view AddressOf(const LinkNode* link) {
    if (link->Kind() == NodeKind::LinkAddress)
        return link->Text();
    const LinkNode* address = AddressOfLink(link);
    return address ? address->Text() : std::string_view();
}

// A node without a parent is its own top; its text fills the Category column.
const LinkNode* TopOf(const LinkNode* node) {
    while (node->Parent())
        node = node->Parent();
    return node;
}

constexpr int Columns = 3; // title, address, category

} // namespace

// ---- the rows ----

DuplicatesModel::DuplicatesModel(QObject* parent) : QAbstractTableModel(parent) {}

DuplicatesModel::~DuplicatesModel() = default;

// The old index goes before the new one is made, all within one model reset. The counter comes
// down only after endResetModel, since the reset makes the view drop its current row.
void DuplicatesModel::Follow(LinkTree* tree) {
    ++changing_;
    beginResetModel();
    index_.reset();
    if (tree) {
        // The listener base is private, so the conversion has to happen here, inside the class;
        // make_unique could not do it.
        DuplicateIndex::Listener* listener = this;
        index_ = std::make_unique<DuplicateIndex>(*tree, listener);
    }
    endResetModel();
    --changing_;
    emit groupsCounted();
}

int DuplicatesModel::rowCount(const QModelIndex& parent) const {
    // A table has no rows below a row, hence 0 for a valid parent.
    return parent.isValid() || !index_ ? 0 : index_->RowCount();
}

int DuplicatesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Columns;
}

bool DuplicatesModel::IsGroupRow(int row) const {
    return index_ && row >= 0 && row < index_->RowCount() && index_->GroupAtRow(row).second == 0;
}

LinkNode* DuplicatesModel::NodeAt(int row) const {
    if (!index_ || row < 0 || row >= index_->RowCount())
        return nullptr;
    // The second number is the place within the group: 0 is the group's own row, and links start
    // at 1. A group of two links takes three rows, and place 2 is its link 1.
    const auto [group, within] = index_->GroupAtRow(row);
    return index_->LinkAt(group, within == 0 ? 0 : within - 1).node;
}

QVariant DuplicatesModel::data(const QModelIndex& index, int role) const {
    if (!index_ || !index.isValid() || index.row() >= index_->RowCount())
        return {};
    const auto [group, within] = index_->GroupAtRow(index.row());
    if (role == Qt::FontRole && within == 0) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role != Qt::DisplayRole)
        return {};
    if (within == 0) {
        switch (index.column()) {
        case 0:
            return QString("%1 links").arg(index_->LinkCount(group));
        case 1:
            // The group's row borrows its address from its first link, so a change to link 0 has
            // to repaint this row too.
            return FromProgramText(AddressOf(index_->LinkAt(group, 0).node));
        default:
            return QString();
        }
    }
    const LinkNode* link = index_->LinkAt(group, within - 1).node;
    switch (index.column()) {
    case 0:
        return FromProgramText(link->Text());
    case 1:
        return FromProgramText(AddressOf(link));
    default:
        return FromProgramText(TopOf(link)->Text());
    }
}

QVariant DuplicatesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const Titles[Columns] = {"Title", "Address", "Category"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < Columns)
        return QString(Titles[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void DuplicatesModel::RowsChanged(int first, int last) {
    emit dataChanged(index(first, 0), index(last, Columns - 1));
}

void DuplicatesModel::groupAboutToBeInserted(int group, int links) {
    ++changing_;
    const int row = index_->FirstRowOf(group);
    // The range includes both ends and has one row more than there are links, for the group's own
    // row: a group of 2 links put at row 4 takes rows 4 to 6.
    beginInsertRows({}, row, row + links);
}

void DuplicatesModel::groupInserted(int) {
    endInsertRows();
    --changing_;
    emit groupsCounted();
}

void DuplicatesModel::groupAboutToBeRemoved(int group) {
    ++changing_;
    const int row = index_->FirstRowOf(group);
    // The index still holds the group at this point, so its rows can be counted.
    beginRemoveRows({}, row, row + index_->LinkCount(group));
}

void DuplicatesModel::groupRemoved(int) {
    endRemoveRows();
    --changing_;
    emit groupsCounted();
}

void DuplicatesModel::groupAboutToBeMoved(int from, int to) {
    ++changing_;
    const int first = index_->FirstRowOf(from);
    const int last = first + index_->LinkCount(from);
    // Where it goes, counted among the rows as they stand, it still among them.
    const int before = to < from ? to : to + 1;
    // Qt wants the row before which the block lands, in the numbering before the move. With groups
    // of 2, 3 and 2 links the rows are 0 to 2, 3 to 6 and 7 to 9. Moving group 0 to place 1 gives
    // before = 2 and destination 7; moving group 2 to place 0 gives destination 0. Past the last
    // group it is the row count.
    const int destination =
        before < index_->GroupCount() ? index_->FirstRowOf(before) : index_->RowCount();
    // A move the view could not take (none the index makes) is told as all rows anew.
    movedAsReset_ = !beginMoveRows({}, first, last, {}, destination);
    if (movedAsReset_)
        beginResetModel();
}

void DuplicatesModel::groupMoved(int, int) {
    // The end call has to match the begin call that was made, which the flag remembers. The number
    // of groups is the same after a move, so groupsCounted is not sent.
    if (movedAsReset_)
        endResetModel();
    else
        endMoveRows();
    --changing_;
}

void DuplicatesModel::linkAboutToBeInserted(int group, int link) {
    ++changing_;
    // The 1 steps over the group's own row.
    const int row = index_->FirstRowOf(group) + 1 + link;
    beginInsertRows({}, row, row);
}

void DuplicatesModel::linkInserted(int group, int) {
    endInsertRows();
    --changing_;
    const int row = index_->FirstRowOf(group);
    RowsChanged(row, row); // how many links, the first one's address
}

void DuplicatesModel::linkAboutToBeRemoved(int group, int link) {
    ++changing_;
    const int row = index_->FirstRowOf(group) + 1 + link;
    beginRemoveRows({}, row, row);
}

void DuplicatesModel::linkRemoved(int group, int) {
    endRemoveRows();
    --changing_;
    const int row = index_->FirstRowOf(group);
    RowsChanged(row, row);
}

void DuplicatesModel::linkChanged(int group, int link) {
    const int row = index_->FirstRowOf(group);
    // Link 0 also supplies the address on the group's row, so the range then starts there. For a
    // group at row 4, link 0 repaints rows 4 and 5, link 2 only row 7.
    RowsChanged(link == 0 ? row : row + 1 + link, row + 1 + link);
}

void DuplicatesModel::groupsAboutToBeReset() {
    ++changing_;
    beginResetModel();
}

void DuplicatesModel::groupsReset() {
    endResetModel();
    --changing_;
    emit groupsCounted();
}

// ---- the form ----

DuplicatesForm::DuplicatesForm(LinkTreeView* view, QWidget* parent)
    : QDialog(parent), view_(view), model_(new DuplicatesModel(this)) {
    setObjectName("frmDuplicates");
    setWindowTitle("Duplicate Addresses");
    auto* layout = new QVBoxLayout(this);
    lblDuplicates_ = new QLabel(this);
    lblDuplicates_->setObjectName("lblDuplicates");
    lvDuplicates_ = new QTableView(this);
    lvDuplicates_->setObjectName("lvDuplicates");
    lvDuplicates_->setModel(model_);
    lvDuplicates_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvDuplicates_->setSelectionMode(QAbstractItemView::SingleSelection);
    lvDuplicates_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvDuplicates_->setShowGrid(false);
    lvDuplicates_->setWordWrap(false);
    lvDuplicates_->setCornerButtonEnabled(false);
    // Rows of one height, told apart by the header alone: nothing is measured row by row.
    QHeaderView* rows = lvDuplicates_->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    lvDuplicates_->horizontalHeader()->setStretchLastSection(true);
    lvDuplicates_->horizontalHeader()->setHighlightSections(false);
    lvDuplicates_->horizontalHeader()->resizeSection(0, 220);
    lvDuplicates_->horizontalHeader()->resizeSection(1, 220);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName("btnsDuplicates");
    layout->addWidget(lblDuplicates_);
    layout->addWidget(lvDuplicates_, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after setModel, which gives the view a new selection model; a connection made
    // earlier would be to the wrong one.
    connect(lvDuplicates_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // A row that moves as the list follows the tree chooses nothing.
                if (!model_->Changing())
                    Guarded([&] { RowChosen(current.row()); });
            });
    // A click on the row that is already current changes no current row, yet should bring its link
    // back into view. A click on another row runs RowChosen twice, with the same node.
    connect(lvDuplicates_, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { Guarded([&] { RowChosen(index.row()); }); });
    connect(model_, &DuplicatesModel::groupsCounted, this, &DuplicatesForm::WriteCount);
    resize(640, 360);
    WriteCount();
}

void DuplicatesForm::Guarded(const std::function<void()>& handler) {
    RunThrough(boundary_, handler);
}

void DuplicatesForm::Refresh() {
    model_->Follow(&view_->linkModel()->Tree());
}

void DuplicatesForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // An index is already there when Refresh ran before the form was shown, or when the window
    // comes back from being minimised; the search is not repeated then.
    if (!model_->Index())
        Guarded([this] { Refresh(); });
}

// Closed, the list no longer follows the tree; opened again, it is made afresh.
void DuplicatesForm::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // A spontaneous hide comes from the window system, as on minimising: the list goes on
    // following the tree.
    if (!event->spontaneous())
        model_->Follow(nullptr);
}

void DuplicatesForm::WriteCount() {
    const int groups = model_->Index() ? model_->Index()->GroupCount() : 0;
    lblDuplicates_->setText(groups == 0 ? QString("No duplicate addresses")
                            : groups == 1
                                ? QString("1 address is used more than once")
                                : QString("%1 addresses are used more than once").arg(groups));
}

void DuplicatesForm::RowChosen(int row) {
    // The row is -1 when the view has no current row left; NodeAt answers null for it.
    if (LinkNode* node = model_->NodeAt(row))
        view_->ShowNode(node);
}

} // namespace quillory
