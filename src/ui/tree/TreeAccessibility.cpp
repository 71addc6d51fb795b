/*
 * Presents a LinkTreeView to screen readers as a one-column table of tree items and reports its
 * changes to them. LinkTreeAccessible, built by Factory when Qt asks, numbers its children by
 * shown row and makes a LinkRowAccessible for a node on demand; the row looks up its node and
 * place from a persistent index when queried. TreeEvents works the other way, turning view, model
 * and selection signals into events that carry the same row numbers. Table-change events also come
 * back to LinkTreeAccessible::modelChange(), which drops the rows of vanished nodes. The view
 * needs its model before FollowTreeForAccessibility() can attach TreeEvents.
 */
#include "ui/tree/TreeAccessibility.h"

#include "model/LinkTree.h"
#include "ui/tree/LinkTreeModel.h"
#include "ui/tree/LinkTreeView.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QWidget>

#include <utility>
#include <vector>

namespace quillory {

namespace {

// What a row's picture shows, in words.
QString KindWords(NodeKind kind) {
    switch (kind) {
    case NodeKind::Category:
        return QStringLiteral("Category");
    case NodeKind::LinkTitle:
        return QStringLiteral("Link");
    case NodeKind::LinkAddress:
        return QStringLiteral("Address");
    case NodeKind::LinkDescription:
    case NodeKind::PersonDescription:
        return QStringLiteral("Description");
    case NodeKind::AddressBook:
        return QStringLiteral("Address Book");
    case NodeKind::Person:
        return QStringLiteral("Person");
    case NodeKind::EmailAddress:
        return QStringLiteral("E-mail Address");
    }
    return {};
}

// Qt tries the class names up an object's inheritance chain, so the exact name is enough and a
// subclass still passes the cast. A nullptr leaves the object to other factories.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className != QLatin1String(LinkTreeView::staticMetaObject.className()))
        return nullptr;
    auto* view = qobject_cast<LinkTreeView*>(object);
    return view ? new LinkTreeAccessible(view) : nullptr;
}

// Sends an event of type about the row showing index, when it is shown.
void SendRowEvent(LinkTreeView* view, const QModelIndex& index, QAccessible::Event type) {
    if (!QAccessible::isActive() || !index.isValid() || !view->linkModel())
        return;
    // The row number doubles as the child number that LinkTreeAccessible::child() takes, so both
    // must go on counting shown rows. A node that is not shown gets a negative number and sends
    // nothing.
    const int row = view->ShownRowOf(view->linkModel()->NodeOf(index));
    if (row < 0)
        return;
    QAccessibleEvent event(view, type);
    event.setChild(row);
    QAccessible::updateAccessibility(&event);
}

void SendReset(LinkTreeView* view) {
    if (!QAccessible::isActive())
        return;
    QAccessibleTableModelChangeEvent event(view, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

// Follows the view, its model and its selection for assistive technology: a child of the view,
// made anew whenever the view takes a model.
class TreeEvents : public QObject {
public:
    // The model and the selection model must already be set, since both are connected here without
    // a check. With this as the context, the connections end when the object is deleted.
    explicit TreeEvents(LinkTreeView* view) : QObject(view), view_(view) {
        view->installEventFilter(this);
        LinkTreeModel* model = view->linkModel();
        connect(model, &LinkTreeModel::expansionStatesChanged, this,
                [this](const QModelIndex& node, bool subtree) { Expansion(node, subtree); });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& first, const QModelIndex& last) {
                    // A change to one index is told as a new name; a wider range sends nothing
                    // from here.
                    if (first == last)
                        SendRowEvent(view_, first, QAccessible::NameChanged);
                });
        QItemSelectionModel* selection = view->selectionModel();
        connect(selection, &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current) {
                    // Without the focus nothing is sent now; the FocusIn branch of eventFilter()
                    // tells the current row later.
                    if (view_->hasFocus())
                        Focus(current);
                });
        connect(selection, &QItemSelectionModel::selectionChanged, this,
                [this](const QItemSelection& selected, const QItemSelection& deselected) {
                    for (const QModelIndex& index : deselected.indexes())
                        SendRowEvent(view_, index, QAccessible::SelectionRemove);
                    for (const QModelIndex& index : selected.indexes())
                        SendRowEvent(view_, index, QAccessible::SelectionAdd);
                });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The view's own focus event, sent once the view has taken the focus, names the view;
        // the row that has the focus follows it.
        // A click that gives the focus moves the current row as well: the row is told once.
        if (watched != view_)
            return false;
        // Forgetting the row lets the same one be told again when the focus comes back.
        if (event->type() == QEvent::FocusOut)
            focused_ = QPersistentModelIndex();
        // The exchange stands last so that it runs just for a FocusIn while accessibility is
        // active; run for other events, it would set focusPending_ with no queued call to clear
        // it. A second FocusIn before the call runs queues no other.
        if (event->type() == QEvent::FocusIn && QAccessible::isActive() &&
            !std::exchange(focusPending_, true))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    focusPending_ = false;
                    // The focus may have left again while the call waited. If a click has
                    // meanwhile made another row current, currentChanged has already set focused_
                    // to that row, and the comparison stops a second telling.
                    if (view_->hasFocus() && view_->currentIndex() != focused_)
                        Focus(view_->currentIndex());
                },
                Qt::QueuedConnection);
        return false;
    }

private:
    void Focus(const QModelIndex& row) {
        focused_ = row;
        SendRowEvent(view_, row, QAccessible::Focus);
    }

    void Expansion(const QModelIndex& node, bool subtree) {
        if (!QAccessible::isActive())
            return;
        // An invalid node or a whole subtree is not described by one row range, so clients are
        // told to read the table anew.
        if (!node.isValid() || subtree) {
            SendReset(view_);
            return;
        }
        const LinkNode* n = view_->linkModel()->NodeOf(node);
        const int row = view_->ShownRowOf(n);
        if (row < 0)
            return;
        // In a state-change event the flags mark which states changed, not their new values, so
        // both are set for an opening and a closing alike. The new value comes from the row's
        // state().
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent state(view_, changed);
        state.setChild(row);
        QAccessible::updateAccessibility(&state);
        // The rows under it came or went: those its children show.
        const LinkTree& tree = view_->linkModel()->Tree();
        // For a node in row 4 whose children show 1 and 3 rows, under is 4 and the range is rows 5
        // to 8. The sum does not ask whether n is open, so it serves rows just gone as well as
        // rows just come.
        int under = 0;
        for (const LinkNode* child = LinkTree::FirstChild(n); child;
             child = tree.NextSibling(child))
            under += tree.ShownRows(child);
        if (under > 0) {
            QAccessibleTableModelChangeEvent rows(
                view_, n->Expanded() ? QAccessibleTableModelChangeEvent::RowsInserted
                                     : QAccessibleTableModelChangeEvent::RowsRemoved);
            rows.setFirstRow(row + 1);
            rows.setLastRow(row + under);
            QAccessible::updateAccessibility(&rows);
        }
    }

    LinkTreeView* view_;
    bool focusPending_ = false;
    QPersistentModelIndex focused_; // the row last told to have the focus
};

} // namespace

void InstallTreeAccessibility() {
    // The initialiser of the static runs once per process, so further views do not install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void FollowTreeForAccessibility(LinkTreeView* view) {
    static constexpr auto Name = "treeAccessibilityEvents";
    // The former follower goes first and takes its connections to the earlier model and selection
    // with it; left in place, it would go on sending events beside the new one. On the first call
    // this deletes nullptr, which does nothing.
    delete view->findChild<QObject*>(QLatin1String(Name), Qt::FindDirectChildrenOnly);
    if (!view->linkModel())
        return;
    auto* events = new TreeEvents(view);
    events->setObjectName(QLatin1String(Name));
}

void TreeRowsReplaced(LinkTreeView* view) {
    SendReset(view);
}

// --- A row -----------------------------------------------------------------------------------

LinkRowAccessible::LinkRowAccessible(LinkTreeView* view, const QModelIndex& index)
    : view_(view), index_(index) {}

LinkNode* LinkRowAccessible::Node() const {
    return isValid() ? view_->linkModel()->NodeOf(index_) : nullptr;
}

bool LinkRowAccessible::isValid() const {
    // view_ turns null when the view is destroyed, so it is tested before it is used. The last
    // comparison refuses an index kept from a model the view has since replaced.
    return view_ && view_->linkModel() && index_.isValid() && index_.model() == view_->linkModel();
}

QWindow* LinkRowAccessible::window() const {
    if (!view_)
        return nullptr;
    const QWidget* top = view_->window();
    return top ? top->windowHandle() : nullptr;
}

int LinkRowAccessible::Level() const {
    const int row = rowIndex();
    return row < 0 ? 0 : view_->ShownRow(row).level + 1;
}

QAccessibleInterface* LinkRowAccessible::parent() const {
    // Qt keeps one interface per object, so repeated calls give the same LinkTreeAccessible;
    // indexOfChild() relies on this when it compares table() with itself.
    return view_ ? QAccessible::queryAccessibleInterface(view_) : nullptr;
}

QString LinkRowAccessible::text(QAccessible::Text t) const {
    const LinkNode* node = Node();
    if (!node)
        return {};
    switch (t) {
    case QAccessible::Name: {
        const QString name = index_.data(Qt::AccessibleTextRole).toString();
        return name.isEmpty() ? index_.data(Qt::DisplayRole).toString() : name;
    }
    case QAccessible::Description: {
        // What the picture and the tooltip tell the eye.
        QString description = index_.data(Qt::AccessibleDescriptionRole).toString();
        // When the model gives no description, a link title with the tooltip "x" reads "Link: x".
        if (description.isEmpty())
            description = KindWords(node->Kind());
        const QString tip = index_.data(Qt::ToolTipRole).toString();
        if (!tip.isEmpty())
            description += QStringLiteral(": ") + tip;
        return description;
    }
    default:
        return {};
    }
}

QRect LinkRowAccessible::rect() const {
    if (!isValid())
        return {};
    QRect r = view_->visualRect(index_);
    if (r.isNull())
        return {};
    // visualRect() answers in viewport coordinates, so the rectangle is moved by the viewport's
    // corner on the screen; childAt() converts the other way.
    return r.translated(view_->viewport()->mapToGlobal(QPoint(0, 0)));
}

QAccessible::State LinkRowAccessible::state() const {
    QAccessible::State st;
    const int row = rowIndex();
    // rowIndex() is also -1 when the row is invalid, so the code below can use view_, its
    // selection model and index_ without testing them again.
    if (row < 0) {
        st.invisible = true;
        return st;
    }
    st.selectable = true;
    st.focusable = true;
    if (view_->selectionModel()->isSelected(index_))
        st.selected = true;
    if (view_->selectionModel()->currentIndex() == index_)
        st.focused = true;
    if (!view_->viewport()->rect().intersects(view_->visualRect(index_)))
        st.offscreen = true;
    if (view_->ShownRowHasChildren(row)) {
        st.expandable = true;
        if (view_->ShownRowOpen(row))
            st.expanded = true;
        else
            st.collapsed = true;
    }
    if (index_.flags() & Qt::ItemIsEditable)
        st.editable = true;
    return st;
}

void* LinkRowAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The casts matter: each interface base has its own place inside the object, and a bare this
    // turned into void* would not point at the one the caller expects.
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface*>(this);
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

bool LinkRowAccessible::isSelected() const {
    return isValid() && view_->selectionModel()->isSelected(index_);
}

int LinkRowAccessible::rowIndex() const {
    const LinkNode* node = Node();
    return node ? view_->ShownRowOf(node) : -1;
}

QAccessibleInterface* LinkRowAccessible::table() const {
    return parent();
}

QStringList LinkRowAccessible::actionNames() const {
    if (!isValid())
        return {};
    return {toggleAction(), setFocusAction()};
}

void LinkRowAccessible::doAction(const QString& actionName) {
    if (rowIndex() < 0)
        return;
    // Both actions make the row current and the sole selected one; other names are ignored. The
    // change reaches TreeEvents through the selection model's signals, so no event is sent here.
    if (actionName == toggleAction() || actionName == setFocusAction())
        view_->selectionModel()->setCurrentIndex(index_, QItemSelectionModel::ClearAndSelect);
}

QStringList LinkRowAccessible::keyBindingsForAction(const QString&) const {
    return {};
}

// --- The tree --------------------------------------------------------------------------------

LinkTreeAccessible::LinkTreeAccessible(LinkTreeView* view)
    : QAccessibleWidget(view, QAccessible::Tree) {}

LinkTreeAccessible::~LinkTreeAccessible() {
    // Qt's accessibility cache holds the row objects and the map just their ids, so they are
    // deleted through the cache.
    for (const auto& [node, id] : rows_)
        QAccessible::deleteAccessibleInterface(id);
}

LinkTreeView* LinkTreeAccessible::view() const {
    return static_cast<LinkTreeView*>(widget());
}

// Looks for a row already made for the node and checks that it still stands for it; otherwise it
// makes and registers a new one. A null node or a view without a model gives nullptr.
QAccessibleInterface* LinkTreeAccessible::RowOf(const LinkNode* node) const {
    LinkTreeView* v = view();
    if (!node || !v->linkModel())
        return nullptr;
    const auto found = rows_.find(node);
    if (found != rows_.end()) {
        auto* row =
            static_cast<LinkRowAccessible*>(QAccessible::accessibleInterface(found->second));
        // A node made where one went may take its place in memory.
        if (row && row->Node() == node)
            return row;
        // The stale row is deleted before its entry is erased, because the entry holds the id
        // needed to delete it.
        if (row)
            QAccessible::deleteAccessibleInterface(found->second);
        rows_.erase(found);
    }
    auto* row = new LinkRowAccessible(v, v->linkModel()->IndexOf(node));
    rows_.emplace(node, QAccessible::registerAccessibleInterface(row));
    return row;
}

QAccessibleInterface* LinkTreeAccessible::childAt(int x, int y) const {
    LinkTreeView* v = view();
    const QPoint at = v->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = v->indexAt(at);
    return index.isValid() ? RowOf(v->linkModel()->NodeOf(index)) : nullptr;
}

QAccessibleInterface* LinkTreeAccessible::child(int index) const {
    LinkTreeView* v = view();
    // childCount() is 0 without a model, so this test also keeps ShownRow() from being called
    // then.
    if (index < 0 || index >= childCount())
        return nullptr;
    return RowOf(v->ShownRow(index).node);
}

int LinkTreeAccessible::childCount() const {
    LinkTreeView* v = view();
    return v && v->linkModel() ? v->ShownRowCount() : 0;
}

int LinkTreeAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child || child->role() != QAccessible::TreeItem)
        return -1;
    const auto* row = static_cast<const LinkRowAccessible*>(child);
    // Comparing table() with this refuses a row that belongs to another tree view.
    return row->table() == this ? row->rowIndex() : -1;
}

QAccessibleInterface* LinkTreeAccessible::focusChild() const {
    LinkTreeView* v = view();
    if (!v->hasFocus() || !v->linkModel())
        return nullptr;
    return RowOf(v->linkModel()->NodeOf(v->currentIndex()));
}

void* LinkTreeAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* LinkTreeAccessible::cellAt(int row, int column) const {
    return column == 0 ? child(row) : nullptr;
}

int LinkTreeAccessible::selectedCellCount() const {
    return static_cast<int>(selectedRows().size());
}

QList<QAccessibleInterface*> LinkTreeAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    for (const int row : selectedRows())
        cells.append(child(row));
    return cells;
}

QList<int> LinkTreeAccessible::selectedRows() const {
    LinkTreeView* v = view();
    QList<int> rows;
    if (!v->linkModel())
        return rows;
    // The rows come in the order of the selection, not sorted, and selected nodes that are not
    // shown are left out. selectedCells() and selectedCellCount() both build on this list, so they
    // agree.
    for (const QModelIndex& index : v->selectionModel()->selectedIndexes()) {
        const int row = v->ShownRowOf(v->linkModel()->NodeOf(index));
        if (row >= 0)
            rows.append(row);
    }
    return rows;
}

bool LinkTreeAccessible::isRowSelected(int row) const {
    auto* cell = child(row);
    return cell && cell->state().selected;
}

bool LinkTreeAccessible::selectRow(int row) {
    auto* cell = static_cast<LinkRowAccessible*>(child(row));
    if (!cell)
        return false;
    cell->doAction(QAccessibleActionInterface::toggleAction());
    return true;
}

void LinkTreeAccessible::modelChange(QAccessibleTableModelChangeEvent* event) {
    if (event->modelChangeType() == QAccessibleTableModelChangeEvent::DataChanged)
        return;
    // Entries are gathered first and erased afterwards, since erasing inside the range-for would
    // invalidate its iterator. A key may point to a node that no longer exists, so keys are
    // compared and never dereferenced. Rows hidden by a closed parent stay, as their nodes still
    // exist.
    std::vector<const LinkNode*> gone;
    for (const auto& [node, id] : rows_) {
        auto* row = static_cast<LinkRowAccessible*>(QAccessible::accessibleInterface(id));
        if (!row || row->Node() != node) {
            if (row)
                QAccessible::deleteAccessibleInterface(id);
            gone.push_back(node);
        }
    }
    for (const LinkNode* node : gone)
        rows_.erase(node);
}

} // namespace quillory
