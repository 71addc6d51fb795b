#pragma once

#include <QDialog>

class QKeyEvent;
class QShowEvent;

namespace quillory {

// The About box: names the product and its version. A frameless box that opens centred on the
// screen and is closed only by its OK button (or Enter); Esc does nothing.
class AboutForm : public QDialog {
    Q_OBJECT
public:
    explicit AboutForm(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

} // namespace quillory
