/*
 * Asks for a category name in a one-field dialog and turns typed ASCII punctuation into spaces. An
 * event filter on the field catches each key press before the field does and sends a space in its
 * place where needed.
 */
#include "ui/dialogs/AddCategory.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace quillory {

namespace {
constexpr int HelpContext = 60;
}

QChar CategoryNameCharacter(QChar typed) {
    const char16_t c = typed.unicode();
    // The four ranges are ASCII's punctuation. '&' (38) becomes a space, while letters, digits and
    // characters above 126, such as 'é' (233), pass.
    const bool symbol = (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
                        (c >= 123 && c <= 126);
    return symbol ? QChar(u' ') : typed;
}

AddCategoryForm::AddCategoryForm(QWidget* parent, HelpViewer& help)
    : EntryDialog(parent, help, "frmCategory", "Add Category", QSize(234, 82), "Category Name",
                  HelpContext, "&Cancel") {
    txtName_ = AddField("txtName", {}, true);
    txtName_->installEventFilter(this);
    SetTabOrder({txtName_});
    SetFirstField(txtName_);
}

bool AddCategoryForm::eventFilter(QObject* watched, QEvent* event) {
    // txtNameKeyPress: typed characters only; pasted text arrives as it is.
    if (watched == txtName_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->text().size() == 1 && !(key->modifiers() & Qt::ControlModifier)) {
            const QChar replaced = CategoryNameCharacter(key->text()[0]);
            if (replaced != key->text()[0]) {
                // The new event comes through this filter too, but a space (32) lies outside the
                // ranges, so it goes on to the field.
                QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, key->modifiers(), replaced);
                QCoreApplication::sendEvent(txtName_, &space);
                return true;
            }
        }
    }
    return EntryDialog::eventFilter(watched, event);
}

} // namespace quillory
