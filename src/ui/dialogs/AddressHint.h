#pragma once

#include "model/AddressHints.h"

#include <QLabel>

class QLineEdit;

namespace quillory {

// A line under an address field that says when the address would link nowhere (no scheme, no
// @), with "Add https:// in front?" as a link that mends a missing scheme in one click. It
// shows only while the field's text needs it, takes no focus and refuses nothing.
class AddressHintLabel : public QLabel {
    Q_OBJECT
public:
    enum class Kind { LinkAddress, EmailAddress };

    AddressHintLabel(QLineEdit* field, Kind kind, QWidget* parent);

    // The hint for the field's text as it stands.
    AddressHint Hint() const { return hint_; }
    // Follows the field's text: also after a change made with its signals blocked.
    void Update();
    // Puts https:// in front of the field's text, as the link in the hint does.
    void AddScheme();

signals:
    // The hint came or went.
    void hintChanged();

private:
    QLineEdit* field_;
    Kind kind_;
    AddressHint hint_ = AddressHint::None;
};

} // namespace quillory
