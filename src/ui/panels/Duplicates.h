#pragma once

#include "model/Find.h"
#include "ui/main/CommandBoundary.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <memory>

class QLabel;
class QTableView;

namespace quillory {

class LinkTreeView;

// The rows of Find Duplicate Addresses as a table: for each group its own row (how many links,
// the address), then a row for each of its links (title, address, category). While it follows a
// tree, each edit changes only the rows of the groups the edit touched: the table tells its view
// of those rows alone, so that neither it nor the view goes through every group.
class DuplicatesModel : public QAbstractTableModel, private DuplicateIndex::Listener {
    Q_OBJECT
public:
    explicit DuplicatesModel(QObject* parent = nullptr);
    ~DuplicatesModel() override;

    // Finds the duplicates of tree afresh and follows its changes; with none, lists nothing.
    void Follow(LinkTree* tree);
    const DuplicateIndex* Index() const { return index_.get(); }
    // The link a row stands for: a group's row, its first link.
    LinkNode* NodeAt(int row) const;
    bool IsGroupRow(int row) const;
    // Whether the rows are being changed: the view's current row may move meanwhile.
    bool Changing() const { return changing_ > 0; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // The number of groups may have changed.
    void groupsCounted();

private:
    void RowsChanged(int first, int last);

    void groupAboutToBeInserted(int group, int links) override;
    void groupInserted(int group) override;
    void groupAboutToBeRemoved(int group) override;
    void groupRemoved(int group) override;
    void groupAboutToBeMoved(int from, int to) override;
    void groupMoved(int from, int to) override;
    void linkAboutToBeInserted(int group, int link) override;
    void linkInserted(int group, int link) override;
    void linkAboutToBeRemoved(int group, int link) override;
    void linkRemoved(int group, int link) override;
    void linkChanged(int group, int link) override;
    void groupsAboutToBeReset() override;
    void groupsReset() override;

    std::unique_ptr<DuplicateIndex> index_;
    int changing_ = 0;
    bool movedAsReset_ = false;
};

// Find Duplicate Addresses: the links whose address appears more than once, a group for each
// address; choosing a row selects its link in the tree (a group's row, its first link). While it
// is shown the list follows the tree, group by group.
class DuplicatesForm : public QDialog {
    Q_OBJECT
public:
    DuplicatesForm(LinkTreeView* view, QWidget* parent = nullptr);

    void setCommandBoundary(CommandBoundary boundary) { boundary_ = std::move(boundary); }
    // Finds the duplicates afresh and lists them; from then on, until the form is closed, the list
    // follows the tree.
    void Refresh();

    QTableView* lvDuplicates() const { return lvDuplicates_; }
    QLabel* lblDuplicates() const { return lblDuplicates_; }
    DuplicatesModel* model() const { return model_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Guarded(const std::function<void()>& handler);
    void RowChosen(int row);
    void WriteCount();

    LinkTreeView* view_;
    CommandBoundary boundary_;
    QLabel* lblDuplicates_;
    QTableView* lvDuplicates_;
    DuplicatesModel* model_;
};

} // namespace quillory
