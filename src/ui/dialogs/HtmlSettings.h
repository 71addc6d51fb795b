#pragma once

#include "ui/main/CommandBoundary.h"

#include <QColor>
#include <QDialog>
#include <array>
#include <functional>
#include <map>
#include <string>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace quillory {

struct FieldInfo;
struct Workspace;

// The page settings dialog: every field of the current links file's page settings, edited in
// place. Creating it fills its font lists with the installed font faces, which the start-up load
// then needs. Every edit runs in the command boundary it is given.
class HtmlSettingsForm : public QDialog {
    Q_OBJECT
public:
    HtmlSettingsForm(Workspace& ws, QWidget* parent, CommandBoundary boundary);

    // The eight font lists, in their fixed order.
    static constexpr std::array<const char*, 8> FontListNames = {
        "cboCatLnkFont", "cboLnkCatFont", "cboLnkMainTF", "cboLnkMainDF",
        "cboLnkMinTF",   "cboLnkMinDF",   "cboLnkAdTF",   "cboLnkAdDF"};

    // Shows the current values of the page settings in the controls.
    void ShowSettings();
    // The links file changed under the dialog (an undo or redo): an open dialog shows it afresh.
    void DocumentChanged();
    // The colour a colour field shows for a stored colour; system colours show as the system's.
    QColor DisplayColour(std::int32_t colour) const;
    // The colour the colour dialog opens on: the one last chosen in it, black at first.
    QColor LastChosenColour() const { return lastColour_; }

    // How the user picks an image file for an image setting: the caption, the folder to start in
    // and the filter in; the path chosen, or nothing, out. The platform's file dialog unless set
    // otherwise.
    using ImageChoice = std::function<QString(const QString& caption, const QString& folder,
                                              const QString& filter)>;
    void SetImageChoice(ImageChoice choose) { chooseImage_ = std::move(choose); }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    // cboLayout and cboEmail with their labels, in the strip of the Finish button.
    void LayoutChoice(QHBoxLayout* strip);
    QWidget* CategoryFramePage();
    QWidget* LinksFramePage();
    QWidget* EntryPage(const QString& group);
    // A control bound to the field section.key; it shows the field and every user change of it
    // is at once the field's new value.
    QLineEdit* TextField(const QString& name, const char* section, const char* key);
    QLineEdit* ColourField(const QString& name, const char* section, const char* key);
    QComboBox* ChoiceList(const QString& name, const char* section, const char* key);
    // Browse beside an image-name field: picks an image, brings it into the images folder and
    // sets the field to its name there.
    QPushButton* BrowseButton(QLineEdit* field, const char* section, const char* key);
    void BrowseImage(QLineEdit* field, const std::string& fieldKey);
    // Reset to Defaults: every setting as a links file without settings has it, one change.
    void ResetToDefaults();
    // PopupMenu1Popup: a right-click on a colour field picks its colour.
    void PickColour(QLineEdit* field, const std::string& fieldKey);
    template <class F> void WithField(const std::string& fieldKey, F&& f);

    Workspace& ws_;
    CommandBoundary run_;
    QTabWidget* frames_ = nullptr;
    QTabWidget* entries_ = nullptr;
    QComboBox* layout_ = nullptr; // cboLayout: the page layout
    QComboBox* email_ = nullptr;  // cboEmail: how e-mail addresses show
    QStringList faces_;
    std::map<std::string, QWidget*> controls_; // "Section.Key" -> its control
    QColor lastColour_ = Qt::black;
    ImageChoice chooseImage_;
    QString imageFolder_; // where the last image was picked, during this run
};

} // namespace quillory
