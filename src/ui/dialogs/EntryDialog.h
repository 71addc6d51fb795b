#pragma once

#include "ui/dialogs/AddressHint.h"

#include <QDialog>
#include <QString>
#include <vector>

class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quillory {

class HelpViewer;

// The longest text a field of an entry dialog takes; in a memo a line break counts as two.
inline constexpr int EntryFieldLimit = 240;

// What the three entry dialogs share: a fixed-size window with a group box of fields and the
// buttons Add, Cancel and Help. Add is available only while every required field holds more
// than blanks; only Add ends the dialog with OK; Esc and the frame's close button cancel; no
// button is the default, so Enter in a field ends nothing; Enter presses the focused button, as
// Space does.
class EntryDialog : public QDialog {
    Q_OBJECT
public:
    // Empties every field and disables Add: what the Add commands do before showing the dialog.
    void Clear();

    QPushButton* cmdAdd() const { return cmdAdd_; }

    // Shown at the described size or as much more as its font needs.
    void setVisible(bool visible) override;

protected:
    EntryDialog(QWidget* parent, HelpViewer& help, const char* name, const QString& caption,
                QSize client, const QString& groupCaption, int helpContext,
                const QString& cancelCaption);

    // Adds a field row to the group box; an empty label gives a field without one.
    QLineEdit* AddField(const char* name, const QString& label, bool required);
    QPlainTextEdit* AddMemo(const char* name, const QString& label);
    // Adds a hint under the field added last: what would make its address link nowhere.
    AddressHintLabel* AddHint(const char* name, QLineEdit* field, AddressHintLabel::Kind kind);
    // Puts the fields in this tab order, followed by the three buttons.
    void SetTabOrder(const std::vector<QWidget*>& fields);
    // Where the focus goes when the dialog is shown.
    void SetFirstField(QWidget* field) { first_ = field; }

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateAdd();
    // Gives the dialog its described size, or the size its font needs where that is more.
    void FitToFont();

    HelpViewer& help_;
    QSize client_;
    QGroupBox* group_ = nullptr;
    QGridLayout* fields_ = nullptr;
    QPushButton* cmdAdd_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QPushButton* cmdHelp_ = nullptr;
    QWidget* first_ = nullptr;
    std::vector<QLineEdit*> required_;
    std::vector<QLineEdit*> lines_;
    std::vector<QPlainTextEdit*> memos_;
    std::vector<AddressHintLabel*> hints_;
};

// Lines of a memo as the program's text, for the description.
std::vector<std::string> MemoLines(const QPlainTextEdit* memo);

} // namespace quillory
