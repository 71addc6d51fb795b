#pragma once

#include "ui/main/CommandBoundary.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace quillory {

class LinkTreeView;

// Find Duplicate Addresses: the links whose address appears more than once, a group for each
// address; choosing a row selects its link in the tree (a group's row, its first link). The list
// follows the tree while it is shown.
class DuplicatesForm : public QDialog {
    Q_OBJECT
public:
    DuplicatesForm(LinkTreeView* view, QWidget* parent = nullptr);

    void setCommandBoundary(CommandBoundary boundary) { boundary_ = std::move(boundary); }
    // Finds the duplicates afresh and lists them.
    void Refresh();

    QTreeWidget* lvDuplicates() const { return lvDuplicates_; }
    QLabel* lblDuplicates() const { return lblDuplicates_; }

private:
    void Guarded(const std::function<void()>& handler);
    void MarkStale();
    void RowChosen(QTreeWidgetItem* item);

    LinkTreeView* view_;
    CommandBoundary boundary_;
    QLabel* lblDuplicates_;
    QTreeWidget* lvDuplicates_;
    // The tree changed since the list was made: its rows may name nodes that are gone.
    bool stale_ = true;
    QTimer refresh_;
};

} // namespace quillory
