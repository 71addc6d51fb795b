#pragma once

#include "ui/main/CommandBoundary.h"

#include <QColor>
#include <QDialog>
#include <array>
#include <map>
#include <string>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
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
};

} // namespace quillory
