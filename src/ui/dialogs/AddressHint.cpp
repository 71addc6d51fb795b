/*
 * Keeps a label in step with an address field: a text change runs Update, which picks the hint
 * and, if it differs, shows or hides the label and signals it, while a click on the link runs
 * AddScheme.
 */
#include "ui/dialogs/AddressHint.h"

#include "qt/Charset.h"

#include <QLineEdit>

namespace quillory {

namespace {
constexpr auto AddSchemeLink = "add-scheme";
}

AddressHintLabel::AddressHintLabel(QLineEdit* field, Kind kind, QWidget* parent)
    : QLabel(parent), field_(field), kind_(kind) {
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    // Only the mouse follows the link: the field keeps the focus and the dialog its tab order.
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setFocusPolicy(Qt::NoFocus);
    QFont small = font();
    small.setBold(false);
    setFont(small);
    // A first hint of None makes Update return early, so the label must start hidden.
    hide();
    connect(field_, &QLineEdit::textChanged, this, &AddressHintLabel::Update);
    connect(this, &QLabel::linkActivated, this, [this](const QString& link) {
        if (link == AddSchemeLink)
            AddScheme();
    });
    Update();
}

void AddressHintLabel::AddScheme() {
    // setText emits textChanged, so Update reworks the hint without a call here.
    field_->setText(FromProgramText(WithWebScheme(ToProgramText(field_->text()))));
    field_->setFocus();
}

void AddressHintLabel::Update() {
    const std::string text = ToProgramText(field_->text());
    const AddressHint hint =
        kind_ == Kind::LinkAddress ? LinkAddressHint(text) : EmailAddressHint(text);
    if (hint == hint_)
        return;
    hint_ = hint;
    QString words = FromMessageText(AddressHintText(hint)).toHtmlEscaped();
    if (hint == AddressHint::NoScheme)
        words += QStringLiteral(" <a href=\"%1\">Add https:// in front?</a>").arg(AddSchemeLink);
    setText(words);
    setVisible(hint != AddressHint::None);
    // Sent after the visibility is set, because EntryDialog measures its layout again on this
    // signal.
    emit hintChanged();
}

} // namespace quillory
