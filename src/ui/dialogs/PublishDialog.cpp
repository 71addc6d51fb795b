/*
 * Asks where a site is published to and hands the answer back as a target. Ask fills the fields
 * from the current target, runs the dialog and writes to chosen only after acceptance; the Browse
 * handlers only replace the text of their field. A change of the folder field, typed or browsed,
 * reaches UpdateOk, which keeps the Publish button in step with it. Paths are held as bytes in the
 * target and as QString in the fields, with a conversion on each way.
 */
#include "ui/dialogs/PublishDialog.h"

#include "qt/Charset.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillory {

namespace {

// A path field with its Browse button beside it.
QWidget* PathRow(QWidget* parent, QLineEdit* edit, QPushButton* browse) {
    // The layout moves the field and the button into row, which from then on owns them in place of
    // the dialog. Only the field stretches.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit, 1);
    layout->addWidget(browse);
    return row;
}

} // namespace

PublishForm::PublishForm(QWidget* parent) : QDialog(parent) {
    setObjectName("frmPublish");
    setWindowTitle("Publish");
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(this);
    intro->setObjectName("lblIntro");
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    txtFolder_ = new QLineEdit(this);
    txtFolder_->setObjectName("txtFolder");
    auto* browseFolder = new QPushButton("B&rowse...", this);
    browseFolder->setObjectName("cmdBrowseFolder");
    auto* folderLabel = new QLabel("&Folder:", this);
    folderLabel->setObjectName("lblFolder");
    folderLabel->setBuddy(txtFolder_);
    form->addRow(folderLabel, PathRow(this, txtFolder_, browseFolder));

    txtIcon_ = new QLineEdit(this);
    txtIcon_->setObjectName("txtIcon");
    txtIcon_->setPlaceholderText("Quillory's icon");
    auto* browseIcon = new QPushButton("Br&owse...", this);
    browseIcon->setObjectName("cmdBrowseIcon");
    auto* iconLabel = new QLabel("&Icon:", this);
    iconLabel->setObjectName("lblIcon");
    iconLabel->setBuddy(txtIcon_);
    form->addRow(iconLabel, PathRow(this, txtIcon_, browseIcon));
    layout->addLayout(form);

    chkSeparateWindow_ = new QCheckBox("Open the links in a &separate browser window", this);
    chkSeparateWindow_->setObjectName("chkSeparateWindow");
    layout->addWidget(chkSeparateWindow_);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName("btnsPublish");
    cmdOK_ = buttons->addButton("&Publish", QDialogButtonBox::AcceptRole);
    cmdOK_->setObjectName("cmdOK");
    cmdOK_->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName("cmdCancel");
    layout->addWidget(buttons);

    connect(browseFolder, &QPushButton::clicked, this, &PublishForm::BrowseFolder);
    connect(browseIcon, &QPushButton::clicked, this, &PublishForm::BrowseIcon);
    connect(txtFolder_, &QLineEdit::textChanged, this, &PublishForm::UpdateOk);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(480, sizeHint().height());
}

bool PublishForm::Ask(const QString& name, const PublishTarget& current, PublishTarget& chosen) {
    findChild<QLabel*>("lblIntro")
        ->setText("The site of " + name +
                  " goes into one folder, ready for any web host: index.html, its images and "
                  "its icon. Files of your own in the folder are left alone.");
    // The intro wraps to as many lines as the name asks for: the dialog grows to show them all.
    layout()->activate();
    // The dialog only grows: at width 480, a text needing 300 over a height of 260 gives 300,
    // while a height of 340 stays.
    resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
    txtFolder_->setText(QFile::decodeName(QByteArray::fromStdString(current.folder)));
    txtIcon_->setText(QFile::decodeName(QByteArray::fromStdString(current.iconFile)));
    chkSeparateWindow_->setChecked(current.separateWindow);
    // Needed although textChanged is connected: setText with the text already there sends no
    // signal, so a first Ask without a folder would leave the button enabled.
    UpdateOk();
    txtFolder_->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    // Blanks around the path and doubled or closing slashes go: /srv//site/ becomes /srv/site.
    chosen.folder = ToSystemPath(QDir::cleanPath(txtFolder_->text().trimmed()));
    const QString icon = txtIcon_->text().trimmed();
    // A blank field gives an empty iconFile, which stands for the program's own icon.
    chosen.iconFile = icon.isEmpty() ? std::string() : ToSystemPath(icon);
    chosen.separateWindow = chkSeparateWindow_->isChecked();
    return !chosen.folder.empty();
}

void PublishForm::BrowseFolder() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, "Folder to Publish to", txtFolder_->text());
    // An empty answer means the file dialog was cancelled; the field keeps its text.
    if (!folder.isEmpty())
        txtFolder_->setText(folder);
}

void PublishForm::BrowseIcon() {
    const QString icon = QFileDialog::getOpenFileName(this, "Icon of the Site", txtIcon_->text(),
                                                      "Icons (*.ico *.png);;All Files (*)");
    if (!icon.isEmpty())
        txtIcon_->setText(icon);
}

void PublishForm::UpdateOk() {
    // A folder of blanks alone counts as none, as Ask trims it to nothing.
    cmdOK_->setEnabled(!txtFolder_->text().trimmed().isEmpty());
}

} // namespace quillory
