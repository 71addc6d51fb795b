#pragma once

#include "ui/main/Session.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quillory {

// Publish's dialog: the folder the site goes into, the icon it carries (none: the program's) and
// whether its links open in a separate window. OK is offered once a folder is named.
class PublishForm : public QDialog {
    Q_OBJECT
public:
    explicit PublishForm(QWidget* parent = nullptr);

    // Shows `current` (the links file's remembered target) and waits for the user; gives whether
    // to publish, with the choice in chosen.
    bool Ask(const QString& name, const PublishTarget& current, PublishTarget& chosen);

private:
    void BrowseFolder();
    void BrowseIcon();
    void UpdateOk();

    QLineEdit* txtFolder_ = nullptr;
    QLineEdit* txtIcon_ = nullptr;
    QCheckBox* chkSeparateWindow_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
};

} // namespace quillory
