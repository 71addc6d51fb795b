/*
 * Builds the page settings dialog in code and ties its controls to the settings of the open
 * document. The page functions create their controls through TextField, ColourField and
 * ChoiceList, which file them in controls_ under a "Section.Key" string. A user's change goes from
 * the control's signal through run_ to EditField with that same string, so the document changes at
 * once and Finish has nothing left to save. In the other direction ShowSettings walks the
 * document's fields and looks up the control of each. The pages must exist before FormCreate runs,
 * because it finds the font lists by object name.
 */
#include "ui/dialogs/HtmlSettings.h"

#include "document/Document.h"
#include "document/PageImages.h"
#include "document/Workspace.h"
#include "format/PageSettings.h"
#include "qt/Charset.h"
#include "qt/FontFaces.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <limits>
#include <type_traits>
#include <vector>

namespace quillory {

namespace {

// A stored colour with this top bit set carries a system colour's index in its low byte instead of
// red, green and blue: 0x80000005 is index 5, the window colour.
constexpr std::uint32_t SystemColourFlag = 0x80000000u;
constexpr int WindowColourIndex = 5;

// Makes the one string that both finds a control and names the field to edit: "CatFrame" and
// "BGImg" give "CatFrame.BGImg". Both parts are copied, so the caller's strings need not live on.
std::string FieldKey(std::string_view section, std::string_view key) {
    return std::string(section) + "." + std::string(key);
}

// A page of rows, each a bold label right-aligned before its control or controls.
class Rows {
public:
    // The grid is installed on the page, which then owns it. Column 1 takes the spare width, so
    // the labels stay as narrow as their text allows.
    explicit Rows(QWidget* page) : grid_(new QGridLayout(page)) {
        grid_->setColumnStretch(1, 1);
        grid_->setContentsMargins(6, 6, 6, 6);
        grid_->setVerticalSpacing(4);
    }
    // The controls share a nested row in column 1, so a field with its button or a pair of fields
    // still counts as one grid row. Adding them to the layout makes them children of the page,
    // which is why they are created without a parent.
    void Add(const QString& label, const std::vector<QWidget*>& controls) {
        auto* text = new QLabel(label);
        QFont bold = text->font();
        bold.setBold(true);
        text->setFont(bold);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        // A button stands at its own width beside the field it serves.
        for (QWidget* control : controls)
            row->addWidget(control, qobject_cast<QPushButton*>(control) ? 0 : 1);
        grid_->addWidget(text, row_, 0);
        grid_->addLayout(row, row_, 1);
        ++row_;
    }
    void AddWide(QWidget* widget) { grid_->addWidget(widget, row_++, 0, 1, 2); }
    // Call this after the last row: row_ is then the first empty row, and its stretch takes up the
    // spare height so that the rows stay together at the top.
    void End() { grid_->setRowStretch(row_, 1); }

private:
    QGridLayout* grid_;
    int row_ = 0;
};

// The scroll area takes ownership of the page. Being resizable, it lets the page grow with the
// window and scrolls only when the page's minimum size no longer fits.
QWidget* Scrolled(QWidget* page) {
    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

QTabWidget* BoldTabs(QWidget* parent) {
    auto* tabs = new QTabWidget(parent);
    QFont bold = tabs->tabBar()->font();
    bold.setBold(true);
    tabs->tabBar()->setFont(bold);
    return tabs;
}

} // namespace

// Lays out the controls but leaves the document's values to ShowSettings, which the first
// showEvent calls.
HtmlSettingsForm::HtmlSettingsForm(Workspace& ws, QWidget* parent, CommandBoundary boundary)
    : QDialog(parent), ws_(ws), run_(std::move(boundary)) {
    setObjectName("frmHtmlSettings");
    QFont font("MS Sans Serif", 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    frames_ = BoldTabs(this);
    frames_->addTab(Scrolled(CategoryFramePage()), "Category Frame");
    frames_->addTab(LinksFramePage(), "Links Frame");
    layout->addWidget(frames_, 1);

    auto* strip = new QFrame(this);
    strip->setFixedHeight(36);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(6, 4, 6, 4);
    auto* finish = new QPushButton("&Finish", strip);
    finish->setObjectName("BitBtn1");
    finish->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    connect(finish, &QPushButton::clicked, this, &QDialog::accept);
    // The layout of the whole site sits beside Finish, below the tabs of the frames' settings,
    // which keep all their room.
    LayoutChoice(stripLayout);
    stripLayout->addStretch();
    stripLayout->addWidget(finish);
    stripLayout->addStretch();
    auto* reset = new QPushButton("&Reset to Defaults", strip);
    reset->setObjectName("cmdResetDefaults");
    reset->setToolTip("Set every field back to the values of a new links file (Undo in the Edit "
                      "menu takes the reset back)");
    // Push buttons in a QDialog are auto-default, so Enter in a text field could press this one
    // and reset everything.
    reset->setAutoDefault(false);
    connect(reset, &QPushButton::clicked, this, [this] { run_([this] { ResetToDefaults(); }); });
    stripLayout->addWidget(reset);
    layout->addWidget(strip);

    // The first showing opens on the links frame's address links; later ones keep the last tabs.
    frames_->setCurrentIndex(1);
    // LinksFramePage has set entries_ by now; index 2 is the Address Link tab, the third one it
    // adds.
    entries_->setCurrentIndex(2);

    // This is the picker until SetImageChoice replaces it; BrowseImage calls whichever is set and
    // takes an empty path as a cancel.
    chooseImage_ = [this](const QString& caption, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(this, caption, folder, filter);
    };

    resize(370, 324);
    move(187, 213);
    FormCreate();
}

// Stores the installed faces in the workspace, where ResetToDefaults reads them later, and keeps
// them as QStrings in faces_ for the lists.
void HtmlSettingsForm::FormCreate() {
    setWindowTitle("Link File Settings");
    ws_.fontFaces = InstalledFontFaces();
    for (const std::string& face : ws_.fontFaces)
        faces_ << FromProgramText(face);
    // The search goes down through tabs and scroll areas. Its result is used without a check, so
    // each name in FontListNames must match a list made by the page functions, such as
    // "cboLnkAdTF" from EntryPage("Ad").
    for (const char* name : FontListNames)
        findChild<QComboBox*>(name)->addItems(faces_);
}

// A hidden dialog needs no refresh here, because showEvent reads the settings again when it next
// opens.
void HtmlSettingsForm::DocumentChanged() {
    // An undo or redo may take a setting back while the dialog is open.
    if (isVisible())
        run_([this] { ShowSettings(); });
}

// These two lists stay out of controls_; ShowSettings therefore sets them by themselves, apart
// from its walk over the fields.
void HtmlSettingsForm::LayoutChoice(QHBoxLayout* strip) {
    auto* label = new QLabel("Page &Layout:");
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    layout_ = new QComboBox;
    layout_->setObjectName("cboLayout");
    // The position of a text is the value stored, and ShowSettings turns the stored value back
    // into a position, so the order of the texts must agree with the numbering of the setting.
    for (std::string_view text : PageLayoutTexts)
        layout_->addItem(FromProgramText(text));
    layout_->setToolTip("Frames: the page to bookmark shows the categories and the links in two "
                        "frames. Single Page: one page that fits a phone, follows dark mode and "
                        "can be searched.");
    label->setBuddy(layout_);
    // The activated signal comes only from the user's choice, not from setCurrentIndex, so a
    // refresh does not count as an edit. The inner lambda holds index by reference, so run_ has to
    // call it before returning.
    connect(layout_, &QComboBox::activated, this, [this](int index) {
        run_([&] { EditField(ws_.document, std::string(LayoutFieldKey), std::int32_t{index}); });
    });
    strip->addWidget(label);
    strip->addWidget(layout_);

    auto* emailLabel = new QLabel("&E-mail:");
    emailLabel->setFont(bold);
    email_ = new QComboBox;
    email_->setObjectName("cboEmail");
    for (std::string_view text : EmailDisplayTexts)
        email_->addItem(FromProgramText(text));
    email_->setToolTip("How the address book's e-mail addresses show on the page. Mail Links: "
                       "as mailto links. Links Made by Script: the page's script puts each link "
                       "together, so that no address stands in the page for harvesters to "
                       "find; without JavaScript the person shows with \"address hidden\". Not "
                       "Shown: names and descriptions only.");
    emailLabel->setBuddy(email_);
    connect(email_, &QComboBox::activated, this, [this](int index) {
        run_([&] { EditField(ws_.document, std::string(EmailFieldKey), std::int32_t{index}); });
    });
    strip->addWidget(emailLabel);
    strip->addWidget(email_);
}

QWidget* HtmlSettingsForm::CategoryFramePage() {
    auto* page = new QWidget;
    Rows rows(page);
    const char* c = "CatFrame";
    // The text field must exist before its button, since the button takes its own name from the
    // field and writes the picked image name back into it.
    const auto image = [&](const char* name, const char* section, const char* key) {
        QLineEdit* field = TextField(name, section, key);
        return std::vector<QWidget*>{field, BrowseButton(field, section, key)};
    };
    rows.Add("Background Image:", image("mskCatBGImg", c, "BGImg"));
    rows.Add("Background Color:", {ColourField("mskCatBGCol", c, "BGCol")});
    // Width and its unit are two separate fields of the document that share one row.
    rows.Add("Frame Width:",
             {TextField("mskCatWidth", c, "Width"), ChoiceList("cboCatWidth", c, "WType")});
    rows.Add("Address Book Image:", image("mskCatABImg", c, "ABImg"));
    rows.Add("Links Image:", image("mskCatLnkImg", c, "LnkImg"));
    rows.Add("Link Font:", {ChoiceList("cboCatLnkFont", c, "LnkFont")});
    rows.Add("Link Size/Color:",
             {ChoiceList("cboCatLnkSize", c, "LnkSize"), ColourField("mskCatLnkCol", c, "LnkCol")});
    rows.Add("ALink Color:", {ColourField("mskCatALnkCol", c, "ALnkCol")});
    rows.Add("VLink Color:", {ColourField("mskCatVLnkCol", c, "VLnkCol")});
    rows.End();
    return page;
}

// The upper rows and the tabs below scroll separately, so this page is not put into a scroll area
// as a whole. The three tabs have the same rows and differ only in the group that EntryPage is
// given.
QWidget* HtmlSettingsForm::LinksFramePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* upper = new QWidget;
    Rows rows(upper);
    const char* l = "LnkFrame";
    QLineEdit* background = TextField("mskLnkBGImg", l, "BGImg");
    rows.Add("Background Image:", {background, BrowseButton(background, l, "BGImg")});
    rows.Add("Back/Font Color:", {ColourField("mskLnkBackCol", l, "BGCol"),
                                  ColourField("mskLnkFontCol", l, "LnkFCol")});
    rows.Add("Category Font:", {ChoiceList("cboLnkCatFont", l, "CatFont")});
    layout->addWidget(Scrolled(upper));
    entries_ = BoldTabs(page);
    entries_->addTab(Scrolled(EntryPage("Main")), "Main Link");
    entries_->addTab(Scrolled(EntryPage("Min")), "Minor Link");
    entries_->addTab(Scrolled(EntryPage("Ad")), "Address Link");
    layout->addWidget(entries_, 1);
    return page;
}

// Builds one tab from its group name, which goes into both the field keys and the object names.
// For "Ad" the title font list is "cboLnkAdTF" and is bound to "LnkFrame.AdTF".
QWidget* HtmlSettingsForm::EntryPage(const QString& group) {
    auto* page = new QWidget;
    Rows rows(page);
    const std::string g = group.toStdString();
    // The keys outlive the page: the controls are bound by "Section.Key".
    const auto key = [&](const char* suffix) { return g + suffix; };
    const auto control = [&](const char* prefix, const char* suffix) {
        return QString(prefix) + group + suffix;
    };
    // These strings must stay alive while the rows below use their c_str() pointers. After that
    // they may go, as FieldKey has made copies for the signal handlers.
    const std::string img = key("Img"), tf = key("TF"), ts = key("TS"), tc = key("TC"),
                      df = key("DF"), ds = key("DS"), dc = key("DC");
    const char* l = "LnkFrame";
    QLineEdit* click = TextField(control("mskLnk", "Img"), l, img.c_str());
    rows.Add("Click Image:", {click, BrowseButton(click, l, img.c_str())});
    rows.Add("Title Font:", {ChoiceList(control("cboLnk", "TF"), l, tf.c_str())});
    rows.Add("Title Size/Color:", {ChoiceList(control("cboLnk", "TS"), l, ts.c_str()),
                                   ColourField(control("mskLnk", "TC"), l, tc.c_str())});
    rows.Add("Description Font:", {ChoiceList(control("cboLnk", "DF"), l, df.c_str())});
    rows.Add("Desc Size/Color:", {ChoiceList(control("cboLnk", "DS"), l, ds.c_str()),
                                  ColourField(control("mskLnk", "DC"), l, dc.c_str())});
    rows.End();
    return page;
}

// Finds a field by comparing its key with that of every field and passes it to f with its own
// type. As f is compiled for each field type, callers separate strings from numbers with if
// constexpr. For an unknown key f is not called at all.
template <class F> void HtmlSettingsForm::WithField(const std::string& fieldKey, F&& f) {
    ForEachField(ws_.document.Settings(), [&](const FieldInfo& info, auto& field) {
        if (FieldKey(info.section, info.key) == fieldKey)
            f(info, field);
    });
}

QLineEdit* HtmlSettingsForm::TextField(const QString& name, const char* section, const char* key) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    // A value is shown and kept whole, however long: no limit of the line edit's own.
    edit->setMaxLength(std::numeric_limits<int>::max());
    const std::string fieldKey = FieldKey(section, key);
    controls_[fieldKey] = edit;
    // The textEdited signal is sent for typing but not for setText, so ShowSettings does not write
    // back what it shows. Each change while typing is an EditField call of its own.
    connect(edit, &QLineEdit::textEdited, this, [this, fieldKey](const QString& text) {
        run_([&] { EditField(ws_.document, fieldKey, ToProgramText(text)); });
    });
    return edit;
}

// Shows a colour as the background of an empty, read-only line edit. Right-clicks arrive through
// the custom context menu signal, left clicks and keys through eventFilter; all of them end in
// PickColour.
QLineEdit* HtmlSettingsForm::ColourField(const QString& name, const char* section,
                                         const char* key) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setReadOnly(true);
    // Reached by Tab too: Space or Enter picks the colour, as a right-click does.
    edit->setFocusPolicy(Qt::StrongFocus);
    edit->installEventFilter(this);
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    const std::string fieldKey = FieldKey(section, key);
    controls_[fieldKey] = edit;
    connect(edit, &QWidget::customContextMenuRequested, this,
            [this, edit, fieldKey] { run_([&] { PickColour(edit, fieldKey); }); });
    return edit;
}

QComboBox* HtmlSettingsForm::ChoiceList(const QString& name, const char* section, const char* key) {
    auto* list = new QComboBox;
    list->setObjectName(name);
    const std::string fieldKey = FieldKey(section, key);
    controls_[fieldKey] = list;
    // The field's type decides which texts the list offers. For sizes and width units the position
    // in the list is the stored number, so these texts must keep their order.
    WithField(fieldKey, [&](const FieldInfo& info, auto&) {
        if (info.type == FieldType::SizeStep)
            for (std::string_view text : SizeStepTexts)
                list->addItem(FromProgramText(text));
        else if (info.type == FieldType::WidthUnit)
            for (std::string_view text : WidthUnitTexts)
                list->addItem(FromProgramText(text));
        // font lists are filled with the installed faces when the dialog is created
    });
    connect(list, &QComboBox::activated, this, [this, list, fieldKey](int index) {
        run_([&] {
            // Only the field's type is used here: a string field, such as a font, stores the text
            // of the chosen item, any other field its index. The third item of a size list is thus
            // stored as 2.
            WithField(fieldKey, [&](const FieldInfo&, auto& field) {
                if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>)
                    EditField(ws_.document, fieldKey, ToProgramText(list->itemText(index)));
                else
                    EditField(ws_.document, fieldKey, std::int32_t{index});
            });
        });
    });
    return list;
}

QPushButton* HtmlSettingsForm::BrowseButton(QLineEdit* field, const char* section,
                                            const char* key) {
    auto* button = new QPushButton("Browse...");
    // mskCatBGImg: cmdBrowseCatBGImg.
    button->setObjectName("cmdBrowse" + field->objectName().mid(3));
    button->setToolTip("Pick an image file; one from another folder is copied into the Gfx "
                       "folder that the pages take their images from");
    // Keeps Enter in a text field from opening the file picker.
    button->setAutoDefault(false);
    const std::string fieldKey = FieldKey(section, key);
    connect(button, &QPushButton::clicked, this,
            [this, field, fieldKey] { run_([&] { BrowseImage(field, fieldKey); }); });
    return button;
}

// Asks for an image, lets TakeIntoImagesFolder bring it in, and stores the name which that call
// returns rather than the path picked.
void HtmlSettingsForm::BrowseImage(QLineEdit* field, const std::string& fieldKey) {
    const QString gfx = QString::fromLocal8Bit(ImagesFolder(ws_.programDir));
    const QString path =
        chooseImage_("Choose an Image", imageFolder_.isEmpty() ? gfx : imageFolder_,
                     "Images (*.gif *.jpg *.jpeg *.png *.webp *.svg *.bmp *.ico);;All files (*)");
    if (path.isEmpty())
        return;
    // Remembered before the image is taken in, so the next Browse on any field starts in this
    // folder, whatever becomes of this image.
    imageFolder_ = QFileInfo(path).absolutePath();
    const std::string name = TakeIntoImagesFolder(ws_.programDir, ToSystemPath(path));
    // The document comes first, so the field shows the new name only once the edit has gone
    // through. The setText call sends no textEdited and so causes no second edit.
    EditField(ws_.document, fieldKey, name);
    field->setText(FromProgramText(name));
}

// The reset changes the document, not the controls, so they have to be read in again afterwards.
void HtmlSettingsForm::ResetToDefaults() {
    if (ResetPageSettings(ws_.document, ws_.fontFaces))
        ShowSettings();
}

// Red is in the lowest byte, then green, then blue: 0x00FF8000 shows as red 0, green 128, blue
// 255. The value is made unsigned first because a system colour, with its top bit set, is negative
// as a signed number.
QColor HtmlSettingsForm::DisplayColour(std::int32_t colour) const {
    const auto value = static_cast<std::uint32_t>(colour);
    if (value & SystemColourFlag) {
        // The window colour is the background of edit fields; other system colours are shown
        // as the window's own background.
        const int index = static_cast<int>(value & 0xFF);
        return palette().color(index == WindowColourIndex ? QPalette::Base : QPalette::Window);
    }
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

// The dialog opens on the colour last chosen for any field, not on this field's present one.
// Cancelling leaves the document, the field and lastColour_ as they were.
void HtmlSettingsForm::PickColour(QLineEdit* field, const std::string& fieldKey) {
    QColorDialog dialog(lastColour_, this);
    dialog.setObjectName("dlgColor");
    if (dialog.exec() != QDialog::Accepted)
        return;
    lastColour_ = dialog.selectedColor();
    // Packs the colour the way DisplayColour unpacks it: red 255, green 128, blue 0 become 255 +
    // 128 * 256 = 33023. Three bytes never reach the top bit, so a picked colour cannot be
    // mistaken for a system colour.
    const auto colour =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(lastColour_.red()) |
                                  (static_cast<std::uint32_t>(lastColour_.green()) << 8) |
                                  (static_cast<std::uint32_t>(lastColour_.blue()) << 16));
    EditField(ws_.document, fieldKey, colour);
    QPalette p = field->palette();
    p.setColor(QPalette::Base, DisplayColour(colour));
    field->setPalette(p);
}

// Copies the settings from the document into the controls and edits nothing. The blockers keep the
// controls' change signals quiet during the refresh.
void HtmlSettingsForm::ShowSettings() {
    {
        const QSignalBlocker quiet(layout_);
        layout_->setCurrentIndex(static_cast<int>(ws_.document.Settings().Layout));
    }
    {
        const QSignalBlocker quiet(email_);
        email_->setCurrentIndex(static_cast<int>(ws_.document.Settings().Email));
    }
    ForEachField(ws_.document.Settings(), [&](const FieldInfo& info, const auto& field) {
        // The at() call throws when a field has no control, so a setting added to those
        // ForEachField visits also needs a control on one of the pages.
        QWidget* control = controls_.at(FieldKey(info.section, info.key));
        const QSignalBlocker quiet(control);
        // A string field is bound to either a line edit or a font list. A font that is not in the
        // list gives index -1 and an empty selection, while the document keeps its name.
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>) {
            if (auto* edit = qobject_cast<QLineEdit*>(control))
                edit->setText(FromProgramText(field));
            else if (auto* list = qobject_cast<QComboBox*>(control))
                list->setCurrentIndex(list->findText(FromProgramText(field),
                                                     Qt::MatchExactly | Qt::MatchCaseSensitive));
        } else if (info.type == FieldType::Colour) {
            QPalette p = control->palette();
            p.setColor(QPalette::Base, DisplayColour(field));
            control->setPalette(p);
        } else {
            // What remains is shown by position, and the cast is unchecked, so a field that is
            // neither text nor colour has to be bound through ChoiceList.
            static_cast<QComboBox*>(control)->setCurrentIndex(field);
        }
    });
}

// Runs at each showing, so changes made to the document while the dialog was hidden appear too.
void HtmlSettingsForm::showEvent(QShowEvent* event) {
    run_([this] { ShowSettings(); });
    QDialog::showEvent(event);
}

// Only colour fields install this filter; the search through controls_ is there to find the key
// that belongs to the field. Right-clicks pass through and reach the context menu signal.
bool HtmlSettingsForm::eventFilter(QObject* watched, QEvent* event) {
    // A click on a colour field picks its colour too; the double click that may follow the
    // click has opened the dialog already.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            for (const auto& [fieldKey, control] : controls_)
                if (control == watched) {
                    if (event->type() == QEvent::MouseButtonPress) {
                        auto* edit = static_cast<QLineEdit*>(control);
                        run_([&] { PickColour(edit, fieldKey); });
                    }
                    // The press is consumed, so the line edit does not start a text selection with
                    // it.
                    return true;
                }
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            for (const auto& [fieldKey, control] : controls_)
                if (control == watched) {
                    auto* edit = static_cast<QLineEdit*>(control);
                    run_([&] { PickColour(edit, fieldKey); });
                    // Consumed as well, since Enter would otherwise travel on to the dialog and
                    // could press its default button.
                    return true;
                }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog itself would reject, and so close, on Esc; the other keys keep their usual effect.
void HtmlSettingsForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // Esc does not close this dialog; Finish and the frame's button do
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace quillory
