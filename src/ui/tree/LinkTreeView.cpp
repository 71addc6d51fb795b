#include "ui/tree/LinkTreeView.h"

#include "ui/tree/LinkTreeModel.h"

#include "model/DragRules.h"
#include "qt/Charset.h"
#include "ui/dialogs/AddressHint.h"
#include "ui/main/WindowColours.h"
#include "ui/tree/KindPictures.h"
#include "ui/tree/TreeAccessibility.h"
#include "ui/tree/TreeClipboard.h"

#include <QApplication>
#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <limits>
#include <utility>

namespace quillory {

namespace {

constexpr int DragThreshold = 5;
constexpr auto NodeMimeType = "application/x-quillory-node";
// The room a row's text is given past the start of the deepest row; a longer text is cut short
// with an ellipsis, and its tooltip shows it whole.
constexpr int TextRoom = 160;
// A tooltip's text may break after this many characters without a blank.
constexpr int ToolTipRun = 40;

// Edits in place take only what the program's character set holds, and keep a text whole
// however long it is.
class NodeTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setMaxLength(std::numeric_limits<int>::max());
            AddHint(line, parent, index);
        }
        return editor;
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        PlaceHint(editor);
    }

    // Whether a row's text does not show whole between `left` and `right`, the view's edges.
    bool TextCut(const QStyleOptionViewItem& base, const QModelIndex& index, int left,
                 int right) const {
        QStyleOptionViewItem option = base;
        QStyledItemDelegate::initStyleOption(&option, index);
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        text.adjust(margin, 0, -margin, 0);
        if (text.left() < left)
            return true;
        return option.fontMetrics.horizontalAdvance(option.text) >
               std::min(text.right(), right) - text.left() + 1;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // A row shows at most a character per pixel of its width: laying out a text of
        // megabytes only to cut it short would make the paint as slow.
        const qsizetype shown = std::max(option->rect.width(), 1) + 1;
        if (option->text.size() > shown)
            option->text.truncate(shown);
    }

private:
    // An address renamed in place says under its editor when it would link nowhere.
    static void AddHint(QLineEdit* line, QWidget* parent, const QModelIndex& index) {
        const auto* model = qobject_cast<const LinkTreeModel*>(index.model());
        const LinkNode* node = model ? model->NodeOf(index) : nullptr;
        if (!node ||
            (node->Kind() != NodeKind::LinkAddress && node->Kind() != NodeKind::EmailAddress))
            return;
        auto* hint = new AddressHintLabel(line,
                                          node->Kind() == NodeKind::LinkAddress
                                              ? AddressHintLabel::Kind::LinkAddress
                                              : AddressHintLabel::Kind::EmailAddress,
                                          parent);
        hint->setObjectName("lblRenameHint");
        hint->setAutoFillBackground(true);
        hint->setBackgroundRole(QPalette::ToolTipBase);
        hint->setForegroundRole(QPalette::ToolTipText);
        hint->setFrameShape(QFrame::Box);
        hint->setMargin(3);
        line->setProperty(HintProperty, QVariant::fromValue<QObject*>(hint));
        QObject::connect(line, &QObject::destroyed, hint, &QObject::deleteLater);
        QObject::connect(hint, &AddressHintLabel::hintChanged, line, [line] { PlaceHint(line); });
        line->installEventFilter(new HintFollower(line));
    }

    // Keeps an editor's hint beside it wherever the view puts the editor.
    class HintFollower : public QObject {
    public:
        using QObject::QObject;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                event->type() == QEvent::Show)
                PlaceHint(static_cast<QWidget*>(watched));
            return false;
        }
    };

    // Under the editor, or over it where the view has no room below.
    static void PlaceHint(QWidget* editor) {
        auto* hint =
            qobject_cast<AddressHintLabel*>(editor->property(HintProperty).value<QObject*>());
        if (!hint || !hint->parentWidget())
            return;
        const QRect at = editor->geometry();
        const int width = std::max(at.width(), 240);
        const int height = hint->heightForWidth(width);
        int top = at.bottom() + 1;
        if (top + height > hint->parentWidget()->height())
            top = std::max(0, at.top() - height - 1);
        hint->setGeometry(at.left(), top, width, height);
        hint->raise();
    }

    static constexpr const char* HintProperty = "addressHint";
};

// A node's text as a tooltip: plain, blanks kept, and free to wrap in long runs of characters
// (an address, say) so that it fits on the screen.
QString ToolTipText(const QString& text) {
    QString broken;
    broken.reserve(text.size() + text.size() / ToolTipRun);
    int run = 0;
    for (const QChar c : text) {
        broken += c;
        run = c.isSpace() ? 0 : run + 1;
        if (run >= ToolTipRun) {
            broken += QChar(0x200B); // zero-width space
            run = 0;
        }
    }
    return "<p style=\"white-space:pre-wrap\">" + broken.toHtmlEscaped() + "</p>";
}

// The colours of a selection while the focus is elsewhere: the palette's own inactive highlight
// where it has one that shows, else a highlight faded towards the background, under the text
// colour, so that the selected row still stands out without looking focused.
void ShowInactiveSelection(QPalette& palette) {
    const QColor active = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor background = palette.color(QPalette::Active, QPalette::Base);
    const QColor inactive = palette.color(QPalette::Inactive, QPalette::Highlight);
    if (inactive != active && inactive != background)
        return;
    const auto fade = [](int highlight, int base) { return (highlight * 9 + base * 11) / 20; };
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     QColor(fade(active.red(), background.red()),
                            fade(active.green(), background.green()),
                            fade(active.blue(), background.blue())));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::Text));
}

bool HasNextSibling(const LinkTree& tree, const LinkNode* node) {
    const LinkNode* parent = node->Parent();
    return node->Row() + 1 < (parent ? parent->ChildCount() : tree.TopLevelCount());
}

} // namespace

LinkTreeView::LinkTreeView(QWidget* parent) : QAbstractItemView(parent) {
    setObjectName("tvLinks");
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // A click on the selected node or F2 edits its text in place.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setItemDelegate(new NodeTextDelegate(this));
    // Drags are the program's own: armed on a press, scrolled at the edges without a timer.
    setAutoScroll(false);
    // Rows, not pixels, whatever the style prefers: an edge scrolls by one node per event.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Black text, or the dark palette's own on a dark desktop.
    FollowDarkPalette(this, QPalette::Text, Qt::black);
    searchTimer_.start();
    InstallTreeAccessibility();
}

void LinkTreeView::setLinkModel(LinkTreeModel* model) {
    model_ = model;
    setModel(model);
    const auto changed = [this] { RowsChanged(); };
    connect(model, &LinkTreeModel::expansionStatesChanged, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::rowsMoved, this, changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    // A new text may be found or no longer be found by the filter.
    connect(model, &QAbstractItemModel::dataChanged, this, [this] {
        if (Filtering())
            RowsChanged();
    });
    connect(model, &LinkTreeModel::selectedNodeChanged, this, &LinkTreeView::ShowSelected);
    RowsChanged();
    ShowSelected(model_->IndexOf(model_->Tree().Selected()));
    FollowTreeForAccessibility(this);
}

void LinkTreeView::Guarded(const std::function<void()>& handler) {
    RunThrough(boundary_, handler);
}

// --- Rows ------------------------------------------------------------------------------------

void LinkTreeView::RowsChanged() {
    rowsDirty_ = true;
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void LinkTreeView::EnsureRows() const {
    if (!rowsDirty_ || !model_)
        return;
    rowsDirty_ = false;
    // Unfiltered, the tree itself counts and finds the shown rows; only the scroll ranges follow.
    if (Filtering()) {
        rows_.clear();
        maxLevel_ = 0;
        const LinkTree& tree = model_->Tree();
        FindNodes(tree, *matcher_, matches_, &rows_, tree.Selected());
        MarkLastSiblings();
    }
    const_cast<LinkTreeView*>(this)->updateGeometries();
}

int LinkTreeView::RowCount() const {
    EnsureRows();
    if (!model_)
        return 0;
    return Filtering() ? static_cast<int>(rows_.size()) : model_->Tree().ShownRowCount();
}

LinkTreeView::Row LinkTreeView::RowNode(int row) const {
    EnsureRows();
    return Filtering() ? rows_[static_cast<std::size_t>(row)] : model_->Tree().ShownRowAt(row);
}

LinkTreeView::Row LinkTreeView::NextRow(int row, const Row& shown) const {
    if (Filtering()) {
        const auto next = static_cast<std::size_t>(row) + 1;
        return next < rows_.size() ? rows_[next] : Row{nullptr, 0};
    }
    int level = shown.level;
    LinkNode* node = model_->Tree().NextShown(shown.node, level);
    return {node, level};
}

void LinkTreeView::MarkLastSiblings() const {
    // Backwards: a row has a next sibling shown when a row of its level came after it before any
    // row of a lower level.
    hasNext_.assign(rows_.size(), 0);
    std::vector<char> seen; // by level, since the last row of a lower level
    // Forwards: a row's parent is the last row of the level above it.
    parentRow_.resize(rows_.size());
    std::vector<int> last; // the last row of each level so far
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const auto level = static_cast<std::size_t>(rows_[i].level);
        parentRow_[i] = level > 0 && level <= last.size() ? last[level - 1] : -1;
        last.resize(level + 1);
        last[level] = static_cast<int>(i);
    }
    for (std::size_t i = rows_.size(); i-- > 0;) {
        const auto level = static_cast<std::size_t>(rows_[i].level);
        hasNext_[i] = level < seen.size() && seen[level];
        seen.resize(level + 1);
        seen[level] = 1;
        maxLevel_ = std::max(maxLevel_, rows_[i].level);
    }
}

void LinkTreeView::SetFilter(std::shared_ptr<TextMatcher> matcher, std::vector<ShownNode>& shown) {
    matcher_ = std::move(matcher);
    rows_.swap(shown);
    rowsDirty_ = false;
    maxLevel_ = 0;
    MarkLastSiblings();
    updateGeometries();
    viewport()->update();
    TreeRowsReplaced(this);
}

void LinkTreeView::ClearFilter() {
    if (!Filtering())
        return;
    matcher_.reset();
    matches_ = {};
    hasNext_ = {};
    parentRow_ = {};
    rows_ = {};
    RowsChanged();
    EnsureRows();
    TreeRowsReplaced(this);
}

void LinkTreeView::ShowNode(LinkNode* node) {
    if (!node)
        return;
    LinkTree& tree = model_->Tree();
    if (!Filtering()) {
        std::vector<LinkNode*> closed;
        for (LinkNode* p = node->Parent(); p; p = p->Parent())
            if (!p->Expanded())
                closed.push_back(p);
        for (auto p = closed.rbegin(); p != closed.rend(); ++p)
            tree.SetExpanded(*p, true);
    }
    tree.SetSelected(node);
    scrollTo(model_->IndexOf(node));
}

void LinkTreeView::SetSelectionAlwaysShown(bool shown) {
    selectionAlwaysShown_ = shown;
    viewport()->update();
}

int LinkTreeView::ShownRowCount() const {
    return RowCount();
}

bool LinkTreeView::RowHasNext(int row, const Row& shown) const {
    return Filtering() ? hasNext_[static_cast<std::size_t>(row)] != 0
                       : HasNextSibling(model_->Tree(), shown.node);
}

bool LinkTreeView::RowHasChildren(int row, const Row& shown) const {
    if (!Filtering())
        return shown.node->ChildCount() > 0;
    const auto next = static_cast<std::size_t>(row) + 1;
    return next < rows_.size() && rows_[next].level > shown.level;
}

bool LinkTreeView::RowOpen(int row, const Row& shown) const {
    return Filtering() ? RowHasChildren(row, shown) : shown.node->Expanded();
}

void LinkTreeView::doItemsLayout() {
    EnsureRows();
    QAbstractItemView::doItemsLayout();
}

void LinkTreeView::reset() {
    RowsChanged();
    QAbstractItemView::reset();
}

int LinkTreeView::RowHeight() const {
    if (rowHeight_ > 0)
        return rowHeight_;
    // Every row is as high as a picture and a line of text.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.text = QStringLiteral("Xgjpqy");
    option.decorationSize = iconSize();
    option.icon = KindPicture(KindCode(NodeKind::Category));
    rowHeight_ = std::max(
        1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
    return rowHeight_;
}

int LinkTreeView::RowOf(const LinkNode* node) const {
    EnsureRows();
    if (!node || !model_)
        return -1;
    const LinkTree& tree = model_->Tree();
    if (!Filtering())
        return tree.ShownRowOf(node);
    // The rows stand in pre-order, a node's absolute index.
    const int wanted = tree.AbsoluteIndex(node);
    const auto found =
        std::lower_bound(rows_.begin(), rows_.end(), wanted, [&](const Row& row, int index) {
            return tree.AbsoluteIndex(row.node) < index;
        });
    return found != rows_.end() && found->node == node ? static_cast<int>(found - rows_.begin())
                                                       : -1;
}

QModelIndex LinkTreeView::IndexOfRow(int row) const {
    if (row < 0 || row >= RowCount())
        return {};
    return model_->IndexOf(RowNode(row).node);
}

int LinkTreeView::RowAt(int y) const {
    EnsureRows();
    if (y < 0)
        return -1;
    const int row = verticalScrollBar()->value() + y / RowHeight();
    return row < RowCount() ? row : -1;
}

int LinkTreeView::ContentWidth() const {
    EnsureRows();
    const int deepest = Filtering() || !model_ ? maxLevel_ : model_->Tree().DeepestShownLevel();
    return ItemLeft(deepest) + TextRoom;
}

QRect LinkTreeView::RowRect(int row, int level) const {
    const int height = RowHeight();
    const int top = (row - verticalScrollBar()->value()) * height;
    const int left = ItemLeft(level) - horizontalOffset();
    const int right = std::max(viewport()->width(), ContentWidth() - horizontalOffset());
    return QRect(left, top, std::max(0, right - left), height);
}

// --- Geometry --------------------------------------------------------------------------------

QRect LinkTreeView::visualRect(const QModelIndex& index) const {
    const LinkNode* node = model_ ? model_->NodeOf(index) : nullptr;
    const int row = RowOf(node);
    if (row < 0)
        return QRect();
    return RowRect(row, Filtering() ? rows_[static_cast<std::size_t>(row)].level
                                    : LinkTree::Level(node));
}

QModelIndex LinkTreeView::indexAt(const QPoint& point) const {
    return IndexOfRow(RowAt(point.y()));
}

int LinkTreeView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int LinkTreeView::verticalOffset() const {
    return verticalScrollBar()->value() * RowHeight();
}

bool LinkTreeView::isIndexHidden(const QModelIndex& index) const {
    return !model_ || RowOf(model_->NodeOf(index)) < 0;
}

void LinkTreeView::updateGeometries() {
    EnsureRows();
    const int page = std::max(1, viewport()->height() / RowHeight());
    QScrollBar* vertical = verticalScrollBar();
    vertical->setSingleStep(1);
    vertical->setPageStep(page);
    vertical->setRange(0, std::max(0, RowCount() - page));
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setSingleStep(Indentation);
    horizontal->setPageStep(viewport()->width());
    horizontal->setRange(0, std::max(0, ContentWidth() - viewport()->width()));
    QAbstractItemView::updateGeometries();
}

void LinkTreeView::scrollContentsBy(int, int) {
    updateEditorGeometries();
    viewport()->update();
}

void LinkTreeView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const int row = model_ ? RowOf(model_->NodeOf(index)) : -1;
    if (row < 0)
        return;
    const int page = std::max(1, viewport()->height() / RowHeight());
    QScrollBar* vertical = verticalScrollBar();
    int top = vertical->value();
    switch (hint) {
    case EnsureVisible:
        if (row < top)
            top = row;
        else if (row >= top + page)
            top = row - page + 1;
        break;
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - page + 1;
        break;
    case PositionAtCenter:
        top = row - page / 2;
        break;
    }
    vertical->setValue(top);
    // Across: the start of the row, its picture and text, lies in the view.
    QScrollBar* horizontal = horizontalScrollBar();
    const int left = ItemLeft(RowNode(row).level);
    const int shown = std::min(viewport()->width(), iconSize().width() + TextRoom / 2);
    if (left < horizontal->value() || left + shown > horizontal->value() + viewport()->width())
        horizontal->setValue(std::max(0, left - Indentation));
}

void LinkTreeView::RevealNode(const LinkNode* node) {
    const int row = RowOf(node);
    if (row < 0)
        return;
    // The node's last shown row first, then the node itself, then what is selected.
    int last = row;
    if (!Filtering()) {
        last = row + model_->Tree().ShownRows(node) - 1;
    } else {
        const int level = rows_[static_cast<std::size_t>(row)].level;
        while (last + 1 < static_cast<int>(rows_.size()) &&
               rows_[static_cast<std::size_t>(last) + 1].level > level)
            ++last;
    }
    scrollTo(IndexOfRow(last));
    scrollTo(IndexOfRow(row));
    scrollTo(currentIndex());
}

// --- Selection and keys ----------------------------------------------------------------------

void LinkTreeView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const QModelIndex index = indexAt(rect.normalized().topLeft());
    if (index.isValid())
        selectionModel()->select(index, command);
    else
        selectionModel()->select(QItemSelection(), command);
}

QRegion LinkTreeView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    for (const QModelIndex& index : selection.indexes())
        region += visualRect(index);
    return region;
}

QModelIndex LinkTreeView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int count = RowCount();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    int row = RowOf(model_->NodeOf(current));
    if (row < 0)
        return IndexOfRow(0);
    const int last = count - 1;
    const int page = std::max(1, viewport()->height() / RowHeight());
    const Row shown = RowNode(row);
    LinkNode* node = shown.node;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        row = std::max(0, row - 1);
        break;
    case MoveDown:
    case MoveNext:
        row = std::min(last, row + 1);
        break;
    case MovePageUp:
        row = std::max(0, row - page);
        break;
    case MovePageDown:
        row = std::min(last, row + page);
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = last;
        break;
    case MoveLeft:
        // Left closes an open node, or goes to its parent.
        if (!Filtering() && node->ChildCount() > 0 && node->Expanded()) {
            SetExpanded(current, false);
            return current;
        }
        return node->Parent() ? model_->IndexOf(node->Parent()) : current;
    case MoveRight:
        // Right opens a closed node, or goes to its first child.
        if (Filtering())
            return RowHasChildren(row, shown) ? IndexOfRow(row + 1) : current;
        if (node->ChildCount() == 0)
            return current;
        if (!node->Expanded()) {
            SetExpanded(current, true);
            return current;
        }
        return model_->IndexOf(node->Child(0));
    }
    return IndexOfRow(row);
}

void LinkTreeView::keyPressEvent(QKeyEvent* event) {
    // Copying is the Edit menu's (the entry with its subtree), never the row's text alone.
    if (event->matches(QKeySequence::Copy)) {
        event->ignore();
        return;
    }
    const QModelIndex current = currentIndex();
    LinkNode* node = model_ ? model_->NodeOf(current) : nullptr;
    if (node && state() != EditingState) {
        switch (event->key()) {
        case Qt::Key_Plus:
            SetExpanded(current, true);
            return;
        case Qt::Key_Minus:
            SetExpanded(current, false);
            return;
        case Qt::Key_Asterisk:
            if (!Filtering())
                Guarded([&] { model_->Tree().Expand(node, true); });
            return;
        default:
            break;
        }
    }
    QAbstractItemView::keyPressEvent(event);
}

void LinkTreeView::keyboardSearch(const QString& search) {
    const int count = RowCount();
    if (count == 0 || search.isEmpty())
        return;
    if (searchTimer_.restart() > QApplication::keyboardInputInterval())
        search_.clear();
    search_ += search;
    // The same letter again steps on to the next row that starts with it.
    const bool repeated = search_.count(search_.front()) == search_.size();
    const QString wanted = repeated ? search_.left(1) : search_;
    const int current = std::max(0, RowOf(model_->NodeOf(currentIndex())));
    const int start = (repeated ? current + 1 : current) % count;
    // From row to row, round at the end.
    int at = start;
    Row row = RowNode(at);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            row = NextRow(at, row);
            at = at + 1 == count ? 0 : at + 1;
            if (!row.node)
                row = RowNode(at);
        }
        // A UTF-16 unit of the search takes at most three bytes of UTF-8.
        const QString text = FromProgramText(
            row.node->Text().substr(0, static_cast<std::size_t>(wanted.size()) * 3));
        if (text.startsWith(wanted, Qt::CaseInsensitive)) {
            selectionModel()->setCurrentIndex(model_->IndexOf(row.node),
                                              QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
}

void LinkTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QAbstractItemView::currentChanged(current, previous);
    // The selected node is always in view, whoever selected it; while hidden, from the showing
    // on, when the view has its size.
    if (current.isValid() && isVisible())
        scrollTo(current);
    else if (current.isValid())
        scrollOnShow_ = true;
    if (!following_)
        Guarded([&] { model_->Tree().SetSelected(model_->NodeOf(current)); });
}

void LinkTreeView::ShowSelected(const QModelIndex& node) {
    // The filter shows the selected node wherever it is.
    if (Filtering() && node.isValid() && RowOf(model_->NodeOf(node)) < 0)
        RowsChanged();
    following_ = true;
    if (node.isValid())
        selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clearSelection();
    following_ = false;
}

bool LinkTreeView::isExpanded(const QModelIndex& index) const {
    const LinkNode* node = model_ ? model_->NodeOf(index) : nullptr;
    return node && node->Expanded();
}

void LinkTreeView::expand(const QModelIndex& index) {
    SetExpanded(index, true);
}

void LinkTreeView::collapse(const QModelIndex& index) {
    SetExpanded(index, false);
}

void LinkTreeView::SetExpanded(const QModelIndex& index, bool expanded) {
    // The filter shows every row open, whatever the tree's states.
    if (Filtering())
        return;
    LinkNode* node = model_ ? model_->NodeOf(index) : nullptr;
    if (node && node->ChildCount() > 0 && node->Expanded() != expanded)
        Guarded([&] { model_->Tree().SetExpanded(node, expanded); });
}

void LinkTreeView::rowsInserted(const QModelIndex& parent, int start, int end) {
    RowsChanged();
    QAbstractItemView::rowsInserted(parent, start, end);
}

void LinkTreeView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    RowsChanged();
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

// --- Painting --------------------------------------------------------------------------------

void LinkTreeView::paintEvent(QPaintEvent* event) {
    const int count = RowCount();
    QPainter painter(viewport());
    if (count == 0)
        return;
    const int height = RowHeight();
    const int top = verticalScrollBar()->value();
    const int first = std::clamp(top + event->rect().top() / height, 0, count - 1);
    const int last = std::clamp(top + event->rect().bottom() / height, 0, count - 1);

    // Only the rows in sight: the first found by the tree, the others walked to from it.
    Row shown = RowNode(first);
    // Whether each ancestor of the row has a next sibling, by level: found for the first row
    // painted, then kept in step from row to row.
    std::vector<char> hasNext(static_cast<std::size_t>(shown.level));
    if (Filtering()) {
        int ancestor = parentRow_[static_cast<std::size_t>(first)];
        for (std::size_t level = hasNext.size(); level-- > 0;
             ancestor = parentRow_[static_cast<std::size_t>(ancestor)])
            hasNext[level] = hasNext_[static_cast<std::size_t>(ancestor)];
    } else {
        const LinkNode* ancestor = shown.node->Parent();
        for (std::size_t level = hasNext.size(); level-- > 0; ancestor = ancestor->Parent())
            hasNext[level] = HasNextSibling(model_->Tree(), ancestor);
    }

    QStyleOptionViewItem base;
    initViewItemOption(&base);
    if (selectionAlwaysShown_) {
        base.state |= QStyle::State_Active;
    } else if (!hasFocus()) {
        // A row chosen elsewhere in the window (a result, a duplicate) shows selected here.
        base.state &= ~QStyle::State_Active;
        ShowInactiveSelection(base.palette);
    }
    const QModelIndex current = currentIndex();
    for (int row = first; row <= last && shown.node; ++row) {
        if (row > first) {
            const Row before = shown;
            shown = NextRow(row - 1, before);
            if (!shown.node)
                break;
            if (shown.level > before.level)
                hasNext.push_back(RowHasNext(row - 1, before));
            else
                hasNext.resize(static_cast<std::size_t>(shown.level));
        }
        PaintBranches(painter, row, shown, hasNext);
        const QModelIndex index = model_->IndexOf(shown.node);
        QStyleOptionViewItem option = base;
        option.rect = RowRect(row, shown.level);
        if (selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (index == current && hasFocus())
            option.state |= QStyle::State_HasFocus;
        if (index == QModelIndex(dropTarget_))
            option.state |= QStyle::State_Selected | QStyle::State_Active;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
    PaintDropIndicator(painter);
}

void LinkTreeView::PaintDropIndicator(QPainter& painter) const {
    const LinkNode* target = model_->NodeOf(dropTarget_);
    const int row = dropLanding_ == DropLanding::Nowhere ? -1 : RowOf(target);
    if (row < 0)
        return;
    constexpr int Thickness = 2;
    const QColor ink = palette().color(QPalette::Active, QPalette::Text);
    const int width = viewport()->width();
    const QRect rect = RowRect(row, LinkTree::Level(target));
    const int left = std::max(0, rect.left());
    if (dropLanding_ == DropLanding::IntoTarget) {
        // A frame round the node that takes the entry.
        const QRect frame(left, rect.top(), std::max(Thickness, width - left), rect.height());
        painter.fillRect(frame.left(), frame.top(), frame.width(), Thickness, ink);
        painter.fillRect(frame.left(), frame.bottom() - Thickness + 1, frame.width(), Thickness,
                         ink);
        painter.fillRect(frame.left(), frame.top(), Thickness, frame.height(), ink);
        painter.fillRect(frame.right() - Thickness + 1, frame.top(), Thickness, frame.height(),
                         ink);
        return;
    }
    // A line where the entry will stand: after the target and every row shown under it, at the
    // target's indentation.
    const int after = row + model_->Tree().ShownRows(target);
    const int y = (after - verticalScrollBar()->value()) * RowHeight();
    painter.fillRect(left, y - Thickness / 2, std::max(Thickness, width - left), Thickness, ink);
}

void LinkTreeView::PaintBranches(QPainter& painter, int row, const Row& shown,
                                 const std::vector<char>& hasNext) const {
    if (shown.level == 0)
        return; // no lines or buttons at the top level
    const QRect rect = RowRect(row, shown.level);
    const int offset = horizontalOffset();
    // The column of level L spans [(L - 1) * Indentation, L * Indentation); only those in view.
    const int lowest = std::max(1, offset / Indentation);
    const int highest = std::min(shown.level, (offset + viewport()->width()) / Indentation + 1);
    // As a tree view hands them to the style: a view item's option.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State state = option.state;
    for (int level = lowest; level <= highest; ++level) {
        option.rect =
            QRect((level - 1) * Indentation - offset, rect.top(), Indentation, rect.height());
        if (level < shown.level) {
            // A line goes on past an ancestor that has siblings still to come.
            if (!hasNext[static_cast<std::size_t>(level)])
                continue;
            option.state = state | QStyle::State_Sibling;
        } else {
            option.state = state | QStyle::State_Item;
            if (RowHasNext(row, shown))
                option.state |= QStyle::State_Sibling;
            if (RowHasChildren(row, shown))
                option.state |= QStyle::State_Children;
            if (RowOpen(row, shown))
                option.state |= QStyle::State_Open;
        }
        style()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, &painter, this);
    }
}

bool LinkTreeView::OnExpandButton(QPoint at) const {
    const int row = RowAt(at.y());
    if (row < 0 || Filtering())
        return false;
    const Row shown = RowNode(row);
    if (shown.level == 0 || shown.node->ChildCount() == 0)
        return false;
    const int left = (shown.level - 1) * Indentation - horizontalOffset();
    return at.x() >= left && at.x() < left + Indentation;
}

bool LinkTreeView::ShowToolTip(QHelpEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    const auto* delegate = static_cast<const NodeTextDelegate*>(itemDelegate());
    // A text cut short shows whole; a checked link shows its result.
    const bool cut =
        index.isValid() && delegate->TextCut(option, index, 0, viewport()->width() - 1);
    const QString result = index.data(Qt::ToolTipRole).toString();
    if (!cut && result.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QString tip = cut ? ToolTipText(index.data().toString()) : QString();
    if (!result.isEmpty())
        tip += ToolTipText(result);
    QToolTip::showText(event->globalPos(), tip, viewport(), option.rect);
    return true;
}

// --- Mouse and drag and drop -----------------------------------------------------------------

void LinkTreeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept(); // the popup menu opens on the selected node; the click selects nothing
        return;
    }
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && OnExpandButton(at)) {
        const QModelIndex index = indexAt(at);
        SetExpanded(index, !isExpanded(index));
        event->accept();
        return;
    }
    // The view's own click handling selects first; the drag takes what is then selected.
    QAbstractItemView::mousePressEvent(event);
    Guarded([&] { tvLinksMouseDown(event->button(), at); });
}

void LinkTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && OnExpandButton(at)) {
        mousePressEvent(event);
        return;
    }
    // A double click opens or closes the node, at any level.
    const QModelIndex index = indexAt(at);
    if (event->button() == Qt::LeftButton && index == currentIndex())
        SetExpanded(index, !isExpanded(index));
    QAbstractItemView::mouseDoubleClickEvent(event);
}

void LinkTreeView::tvLinksMouseDown(Qt::MouseButton button, QPoint at) {
    armed_ = button == Qt::LeftButton && !Filtering() &&
             CanDrag(model_->Tree(), model_->Tree().Selected());
    armedAt_ = at;
}

void LinkTreeView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint moved = event->position().toPoint() - armedAt_;
    if (armed_ && (event->buttons() & Qt::LeftButton) &&
        (std::abs(moved.x()) >= DragThreshold || std::abs(moved.y()) >= DragThreshold)) {
        armed_ = false;
        Guarded([this] { StartDrag(); });
        return;
    }
    if (!armed_)
        QAbstractItemView::mouseMoveEvent(event);
}

void LinkTreeView::mouseReleaseEvent(QMouseEvent* event) {
    armed_ = false;
    QAbstractItemView::mouseReleaseEvent(event);
}

void LinkTreeView::StartDrag() {
    const QModelIndex dragged = model_->IndexOf(model_->Tree().Selected());
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(NodeMimeType, QByteArray());
    // Dropped on another program, the entry goes as its links (or whole, into another links
    // file); on the tree itself it moves.
    PutEntryForms(*data, EntryToCopy(model_->Tree().Selected()));
    drag->setMimeData(data);
    const QRect row = visualRect(dragged);
    drag->setPixmap(viewport()->grab(row));
    drag->setHotSpot(QPoint(8, row.height() / 2));
    drag->setDragCursor(KindPicture(KindCode(NodeKind::LinkAddress)).pixmap(24, 24),
                        Qt::MoveAction);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    SetDropTarget({});
}

bool LinkTreeView::tvLinksDragOver(const QObject* source, QPoint at) {
    EdgeScroll(at);
    const bool inside = viewport()->rect().contains(at);
    const QModelIndex target = inside ? indexAt(at) : QModelIndex();
    const LinkTree& tree = model_->Tree();
    const DropLanding landing = source == this && !Filtering()
                                    ? LandingOfDrop(tree, tree.Selected(), model_->NodeOf(target))
                                    : DropLanding::Nowhere;
    const bool accept = landing != DropLanding::Nowhere;
    SetDropTarget(accept ? target : QModelIndex(), landing);
    return accept;
}

void LinkTreeView::tvLinksDragDrop(const QObject* source, QPoint at) {
    SetDropTarget({});
    if (source != this || Filtering() || !viewport()->rect().contains(at))
        return;
    LinkTree& tree = model_->Tree();
    LinkNode* s = tree.Selected();
    LinkNode* t = model_->NodeOf(indexAt(at));
    if (AcceptsDrop(tree, s, t) && DropOnto(tree, s, t, model_->applier()))
        emit nodeMoved();
    viewport()->update();
}

void LinkTreeView::EdgeScroll(QPoint at) {
    const QRect client = viewport()->rect();
    if (client.contains(at) && indexAt(at).isValid())
        return;
    if (at.x() < client.left() || at.x() > client.right())
        return;
    QScrollBar* bar = verticalScrollBar();
    // One node per event, while rows still reach the bottom edge (or the first is not on top).
    if (at.y() > client.bottom()) {
        if (indexAt(QPoint(at.x(), client.bottom())).isValid() && bar->value() < bar->maximum())
            bar->setValue(bar->value() + 1);
        else
            return;
    } else if (at.y() < client.top() && bar->value() > 0) {
        bar->setValue(bar->value() - 1);
    } else {
        return;
    }
    viewport()->repaint();
}

void LinkTreeView::SetDropTarget(const QModelIndex& target, DropLanding landing) {
    if (!target.isValid())
        landing = DropLanding::Nowhere;
    if (target == QModelIndex(dropTarget_) && landing == dropLanding_)
        return;
    dropTarget_ = target;
    dropLanding_ = landing;
    viewport()->update();
}

bool LinkTreeView::ForeignDragOver(const QMimeData* data, QPoint at) {
    EdgeScroll(at);
    if (!foreign_)
        foreign_ = EntriesFromMimeData(data);
    // Links that are all refused are still taken, for the drop to say why nothing came in.
    const bool nothing = foreign_->empty() && foreign_->refused == 0;
    if (Filtering() || nothing || !viewport()->rect().contains(at)) {
        SetDropTarget({});
        return false;
    }
    const QModelIndex target = indexAt(at);
    const bool accept =
        PlaceOfEntries(model_->Tree(), model_->NodeOf(target), foreign_->shape, false).has_value();
    SetDropTarget(accept ? target : QModelIndex());
    return accept;
}

void LinkTreeView::ForeignDrop(const QMimeData* data, QPoint at, bool minor) {
    SetDropTarget({});
    if (Filtering() || !viewport()->rect().contains(at)) {
        foreign_.reset();
        return;
    }
    // The new link is selected, for F2 to rename it at once: the window takes the keys.
    IncomingEntries incoming = foreign_ ? std::move(*foreign_) : EntriesFromMimeData(data);
    if (Take(std::move(incoming), model_->NodeOf(indexAt(at)), minor, "Drop")) {
        window()->activateWindow();
        setFocus();
    }
}

bool LinkTreeView::TakeEntries(const QMimeData* data, const LinkNode* target, bool minor,
                               const std::string& label) {
    return Take(EntriesFromMimeData(data), target, minor, label);
}

bool LinkTreeView::Take(IncomingEntries incoming, const LinkNode* target, bool minor,
                        const std::string& label) {
    foreign_.reset();
    const EntryShape shape = incoming.shape;
    const int offered = static_cast<int>(incoming.entries.size());
    const int refused = incoming.refused;
    const PastedEntries pasted = quillory::PasteEntries(
        model_->Tree(), target, minor, std::move(incoming), label, model_->applier());
    if (pasted.first)
        RevealNode(pasted.first);
    emit entriesTaken(CaptureMessage(shape, offered, pasted.count, refused));
    if (!pasted.untitled.empty())
        emit untitledLinksAdded(pasted.untitled);
    return pasted.count > 0;
}

bool LinkTreeView::DragEvent(QEvent* event, QPoint at) {
    auto* move = dynamic_cast<QDropEvent*>(event);
    // A drag from another program (or from another window of this one) brings links or entries.
    if (move && move->source() != this && HoldsEntryForms(move->mimeData())) {
        if (event->type() == QEvent::DragEnter)
            foreign_.reset();
        if (event->type() == QEvent::Drop) {
            ForeignDrop(move->mimeData(), at, move->modifiers() & Qt::ShiftModifier);
            move->setDropAction(Qt::CopyAction);
            move->accept();
            return true;
        }
        const bool accept = ForeignDragOver(move->mimeData(), at);
        if (move->possibleActions() & Qt::CopyAction)
            move->setDropAction(Qt::CopyAction);
        else
            move->acceptProposedAction();
        if (accept || event->type() == QEvent::DragEnter)
            move->accept();
        else
            move->ignore();
        return true;
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (tvLinksDragOver(drag->source(), at)) {
            drag->setDropAction(Qt::MoveAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // A drag entering the view must be taken for move events to follow, even where it
        // cannot be dropped yet.
        if (event->type() == QEvent::DragEnter && drag->source() == this)
            drag->accept();
        return true;
    }
    case QEvent::DragLeave:
        SetDropTarget({});
        foreign_.reset();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        tvLinksDragDrop(drop->source(), at);
        drop->setDropAction(Qt::IgnoreAction); // the tree has moved the node itself
        drop->accept();
        return true;
    }
    default:
        return false;
    }
}

bool LinkTreeView::viewportEvent(QEvent* event) {
    bool handled = false;
    if (auto* drop = dynamic_cast<QDropEvent*>(event))
        Guarded([&] { handled = DragEvent(event, drop->position().toPoint()); });
    else if (event->type() == QEvent::DragLeave)
        Guarded([&] { handled = DragEvent(event, {}); });
    else if (event->type() == QEvent::ToolTip)
        Guarded([&] { handled = ShowToolTip(static_cast<QHelpEvent*>(event)); });
    else
        handled = QAbstractItemView::viewportEvent(event);
    return handled;
}

bool LinkTreeView::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        rowHeight_ = 0;
        RowsChanged();
        break;
    case QEvent::Show:
        if (std::exchange(scrollOnShow_, false))
            scrollTo(currentIndex());
        break;
    default:
        break;
    }
    // Drag events over the view's border: a point outside the client area.
    if (auto* drop = dynamic_cast<QDropEvent*>(event)) {
        bool handled = false;
        Guarded([&] {
            handled = DragEvent(event, viewport()->mapFrom(this, drop->position().toPoint()));
        });
        return handled;
    }
    return QAbstractItemView::event(event);
}

} // namespace quillory
