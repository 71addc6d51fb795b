#pragma once

#include "ui/dialogs/EntryDialog.h"

class QLineEdit;
class QPlainTextEdit;

namespace quillory {

// "Add to Address Book": a person's name, e-mail address and description.
class AddEmailForm : public EntryDialog {
    Q_OBJECT
public:
    AddEmailForm(QWidget* parent, HelpViewer& help);

    QLineEdit* txtName() const { return txtName_; }
    QLineEdit* txtEmail() const { return txtEmail_; }
    QPlainTextEdit* memDesc() const { return memDesc_; }
    AddressHintLabel* lblEmailHint() const { return lblEmailHint_; }

private:
    QLineEdit* txtName_;
    QLineEdit* txtEmail_;
    AddressHintLabel* lblEmailHint_;
    QPlainTextEdit* memDesc_;
};

} // namespace quillory
