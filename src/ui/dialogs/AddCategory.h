#pragma once

#include "ui/dialogs/EntryDialog.h"

class QLineEdit;

namespace quillory {

// "Add Category": the name of a new category.
class AddCategoryForm : public EntryDialog {
    Q_OBJECT
public:
    AddCategoryForm(QWidget* parent, HelpViewer& help);

    QLineEdit* txtName() const { return txtName_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* txtName_;
};

// The character a key typed into a category name puts there: punctuation and symbols become a
// space; letters, digits, spaces, control characters and everything from code 127 up stay.
QChar CategoryNameCharacter(QChar typed);

} // namespace quillory
