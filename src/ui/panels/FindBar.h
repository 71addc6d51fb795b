#pragma once

#include "model/Find.h"
#include "ui/main/CommandBoundary.h"

#include <QFrame>
#include <QTimer>

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace quillory {

class LinkNode;
class LinkTreeView;

// The find bar below the tree: as the user types, the nodes whose text holds what is typed are
// found (letter case ignored) and the first is selected; Enter and Shift+Enter go to the next and
// the previous, round at either end; "Show only matches" filters the tree to them and their
// ancestors; Esc closes the bar and leaves the selection where it is.
class FindBar : public QFrame {
    Q_OBJECT
public:
    explicit FindBar(LinkTreeView* view, QWidget* parent = nullptr);

    // Where the bar's handlers run; without one, they run as they are.
    void setCommandBoundary(CommandBoundary boundary) { boundary_ = std::move(boundary); }

    // Shows the bar with the field focused and its text selected.
    void Open();
    // Hides the bar; the tree shows in full again, the selection stays.
    void Close();
    // Selects the next match after the selected node, or the previous one before it.
    void Step(bool forward);

    QLineEdit* txtFind() const { return txtFind_; }
    QCheckBox* chkOnlyMatches() const { return chkOnlyMatches_; }
    QLabel* lblMatches() const { return lblMatches_; }
    const std::vector<LinkNode*>& Matches();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Guarded(const std::function<void()>& handler);
    // The text changed: the matches afresh, the first one selected.
    void Search();
    // The tree changed: the matches afresh, the selection where it is.
    void Refresh();
    void MarkStale();
    // The filter on or off as the switch says.
    void ApplyFilter();
    // The tree in full again, with its expansion states; the selected node stays in view.
    void EndFilter();
    void ShowCount();

    LinkTreeView* view_;
    CommandBoundary boundary_;
    QLineEdit* txtFind_;
    QToolButton* btnPrevious_;
    QToolButton* btnNext_;
    QCheckBox* chkOnlyMatches_;
    QLabel* lblMatches_;
    QToolButton* btnClose_;
    std::shared_ptr<TextMatcher> matcher_;
    std::vector<LinkNode*> matches_;
    std::vector<ShownNode> shown_; // the filter's rows, handed to the view and back
    // The tree changed since the matches were found: they may name nodes that are gone.
    bool stale_ = false;
    QTimer refresh_;
};

} // namespace quillory
