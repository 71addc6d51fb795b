/*
 * Creates the About dialog and sets its object name, frmAbout.
 */
#include "ui/About.h"

namespace quillory {

AboutForm::AboutForm(QWidget* parent) : QDialog(parent) { setObjectName("frmAbout"); }

} // namespace quillory
