#include "ui/dialogs/AddEmail.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace quillory {

namespace {
constexpr int HelpContext = 80;
}

AddEmailForm::AddEmailForm(QWidget* parent, HelpViewer& help)
    : EntryDialog(parent, help, "frmEmail", "Add to Address Book", QSize(360, 184), "Email Details",
                  HelpContext, "&Cancel") {
    txtName_ = AddField("txtName", "Person:", true);
    txtEmail_ = AddField("txtEmail", "E-mail Address:", true);
    lblEmailHint_ = AddHint("lblEmailHint", txtEmail_, AddressHintLabel::Kind::EmailAddress);
    memDesc_ = AddMemo("memDesc", "Description:");
    // The bottom field first: Tab from Person goes on to the buttons.
    SetTabOrder({memDesc_, txtEmail_, txtName_});
    SetFirstField(txtName_);
}

} // namespace quillory
