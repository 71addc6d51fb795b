/*
 * Creates the font lists, fills them with the installed faces and starts the file list load.
 */
#include "ui/HtmlSettings.h"

#include "storage/Workspace.h"
#include "ui/Charset.h"
#include "ui/FontFaces.h"
#include "ui/MainForm.h"

#include <QComboBox>
#include <QFormLayout>

namespace quillory {

HtmlSettingsForm::HtmlSettingsForm(Workspace& ws, MainForm& mainForm)
    : QDialog(&mainForm), ws_(ws) {
    setObjectName("frmHtmlSettings");
    auto* layout = new QFormLayout(this);
    for (std::size_t i = 0; i < fontLists_.size(); ++i) {
        fontLists_[i] = new QComboBox(this);
        fontLists_[i]->setObjectName(FontListNames[i]);
        layout->addRow(fontLists_[i]);
    }
    // Runs last because it adds items to the combo boxes created in the loop above.
    FormCreate(mainForm);
}

void HtmlSettingsForm::FormCreate(MainForm& mainForm) {
    setWindowTitle("Link File Settings");
    ws_.fontFaces = InstalledFontFaces();
    QStringList faces;
    // The workspace keeps the faces as program bytes; only the copies shown are converted to
    // Unicode.
    for (const std::string& face : ws_.fontFaces)
        faces << FromProgramText(face);
    for (QComboBox* list : fontLists_)
        list->addItems(faces);
    mainForm.ReadFileList();
}

} // namespace quillory
