/*
 * Fills the shared entry dialog with a link's two required fields, an address hint and an optional
 * memo.
 */
#include "ui/dialogs/AddLink.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace quillory {

namespace {
constexpr int HelpContext = 70;
}

AddLinkForm::AddLinkForm(QWidget* parent, HelpViewer& help)
    : EntryDialog(parent, help, "frmLink", "Add Link", QSize(347, 184), "Link Details", HelpContext,
                  "Cancel") {
    txtTitle_ = AddField("txtTitle", "Title:", true);
    txtAddress_ = AddField("txtAddress", "Address:", true);
    // The hint takes the next free grid row, so it is added right after its address field.
    lblAddressHint_ = AddHint("lblAddressHint", txtAddress_, AddressHintLabel::Kind::LinkAddress);
    memDesc_ = AddMemo("memDesc", "Description:");
    SetTabOrder({txtTitle_, txtAddress_, memDesc_});
    SetFirstField(txtTitle_);
}

} // namespace quillory
