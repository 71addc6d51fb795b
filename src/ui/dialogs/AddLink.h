/*
 * Declares the link variant of the shared entry dialog, whose accessors hand callers the live
 * widgets to fill and read.
 */
#pragma once

#include "ui/dialogs/EntryDialog.h"

class QLineEdit;
class QPlainTextEdit;

namespace quillory {

// "Add Link": a link's title, address and description.
class AddLinkForm : public EntryDialog {
    Q_OBJECT
public:
    AddLinkForm(QWidget* parent, HelpViewer& help);

    QLineEdit* txtTitle() const { return txtTitle_; }
    QLineEdit* txtAddress() const { return txtAddress_; }
    QPlainTextEdit* memDesc() const { return memDesc_; }
    AddressHintLabel* lblAddressHint() const { return lblAddressHint_; }

private:
    // These four are children of the dialog's group box, which deletes them.
    QLineEdit* txtTitle_;
    QLineEdit* txtAddress_;
    AddressHintLabel* lblAddressHint_;
    QPlainTextEdit* memDesc_;
};

} // namespace quillory
