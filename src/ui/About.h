#pragma once

#include <QDialog>

namespace quillory {

// The About box: names the product and its version.
class AboutForm : public QDialog {
    Q_OBJECT
public:
    explicit AboutForm(QWidget* parent = nullptr);
};

} // namespace quillory
