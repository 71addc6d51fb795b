#include "ui/dialogs/EntryDialog.h"

#include "model/TextRules.h"
#include "qt/Charset.h"
#include "ui/dialogs/HelpViewer.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <limits>

namespace quillory {

namespace {

// A memo's length as stored: every character as the user sees it, a line break as two (CR LF).
int MemoLength(const QString& text) {
    return VisibleLength(text) + static_cast<int>(text.count('\n'));
}

// A font that sets only the weight: family and size come from the dialog, so that they follow
// a change of its font.
QFont WeightOnly(bool bold) {
    QFont font;
    font.setBold(bold);
    return font;
}

// A button that Enter presses as Space does, when it has the focus. No button is the default
// one, so Enter elsewhere ends nothing. It may be as narrow as its caption and picture allow.
class EntryButton : public QPushButton {
public:
    EntryButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize minimumSizeHint() const override {
        QStyleOptionButton option;
        initStyleOption(&option);
        int width = fontMetrics().size(Qt::TextShowMnemonic, text()).width();
        if (!icon().isNull())
            width += iconSize().width() + 4;
        width += style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this) +
                 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
        return QSize(std::min(width, sizeHint().width()), sizeHint().height());
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            !event->isAutoRepeat()) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

// A description memo: a paste (or a drop) takes as much as fits the limit.
class EntryMemo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void insertFromMimeData(const QMimeData* source) override {
        if (!source->hasText())
            return;
        QString text = source->text();
        text.replace("\r\n", "\n");
        text.replace('\r', '\n');
        QString selected = textCursor().selectedText();
        selected.replace(QChar::ParagraphSeparator, '\n');
        int room = EntryFieldLimit - (MemoLength(toPlainText()) - MemoLength(selected));
        // Characters as the user sees them are taken whole or not at all.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        qsizetype kept = 0;
        for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
            room -= text[kept] == '\n' ? 2 : 1;
            if (room < 0)
                break;
            kept = next;
        }
        QMimeData fitting;
        fitting.setText(text.left(kept));
        QPlainTextEdit::insertFromMimeData(&fitting);
    }
};

} // namespace

EntryDialog::EntryDialog(QWidget* parent, HelpViewer& help, const char* name,
                         const QString& caption, QSize client, const QString& groupCaption,
                         int helpContext, const QString& cancelCaption)
    : QDialog(parent), help_(help) {
    setObjectName(name);
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    QFont font("MS Sans Serif", 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    setFixedSize(client);
    client_ = client;

    // Margins as narrow as the described size needs for a field and a button to stand whole.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    group_ = new QGroupBox(groupCaption, this);
    group_->setFont(WeightOnly(true));
    fields_ = new QGridLayout(group_);
    fields_->setContentsMargins(6, 0, 6, 2);
    fields_->setVerticalSpacing(3);
    layout->addWidget(group_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    const auto button = [&](const char* buttonName, const QString& text) {
        auto* frame = new QFrame(this);
        frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
        auto* inFrame = new QHBoxLayout(frame);
        inFrame->setContentsMargins(1, 1, 1, 1);
        auto* b = new EntryButton(text, frame);
        b->setObjectName(buttonName);
        b->setAutoDefault(false);
        b->setDefault(false);
        inFrame->addWidget(b);
        buttons->addWidget(frame);
        return b;
    };
    cmdAdd_ = button("cmdAdd", "&Add");
    cmdAdd_->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    cmdCancel_ = button("cmdCancel", cancelCaption);
    cmdHelp_ = button("cmdHelp", "&Help");
    layout->addLayout(buttons);

    connect(cmdAdd_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp_, &QPushButton::clicked, this,
            [this, helpContext] { help_.ShowTopic(helpContext); });
}

void EntryDialog::keyPressEvent(QKeyEvent* event) {
    // F1, wherever the focus is, opens this dialog's own help topic, as its Help button does.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        cmdHelp_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

QLineEdit* EntryDialog::AddField(const char* name, const QString& label, bool required) {
    auto* edit = new QLineEdit(group_);
    edit->setObjectName(name);
    edit->setFont(WeightOnly(false)); // what is typed is not bold like the group's caption
    // The limit counts characters as the user sees them, not the UTF-16 units of maxLength.
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setValidator(NewVisibleLengthValidator(EntryFieldLimit, edit));
    const int row = fields_->rowCount();
    if (label.isEmpty()) {
        fields_->addWidget(edit, row, 0, 1, 2);
    } else {
        auto* text = new QLabel(label, group_);
        text->setFont(WeightOnly(true));
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fields_->addWidget(text, row, 0);
        fields_->addWidget(edit, row, 1);
    }
    lines_.push_back(edit);
    if (required) {
        required_.push_back(edit);
        connect(edit, &QLineEdit::textChanged, this, &EntryDialog::UpdateAdd);
    }
    return edit;
}

AddressHintLabel* EntryDialog::AddHint(const char* name, QLineEdit* field,
                                       AddressHintLabel::Kind kind) {
    auto* hint = new AddressHintLabel(field, kind, group_);
    hint->setObjectName(name);
    hint->setFont(WeightOnly(false));
    fields_->addWidget(hint, fields_->rowCount(), 1);
    hints_.push_back(hint);
    // The window grows by the hint's line while it shows.
    connect(hint, &AddressHintLabel::hintChanged, this, &EntryDialog::FitToFont);
    return hint;
}

QPlainTextEdit* EntryDialog::AddMemo(const char* name, const QString& label) {
    auto* memo = new EntryMemo(group_);
    memo->setObjectName(name);
    memo->setFont(WeightOnly(false));
    memo->setTabChangesFocus(true);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto* text = new QLabel(label, group_);
    text->setFont(WeightOnly(true));
    text->setAlignment(Qt::AlignRight | Qt::AlignTop);
    const int row = fields_->rowCount();
    fields_->addWidget(text, row, 0);
    fields_->addWidget(memo, row, 1);
    fields_->setRowStretch(row, 1);
    memos_.push_back(memo);
    // An edit that would pass the limit is taken back.
    auto accepted = std::make_shared<QString>();
    connect(memo, &QPlainTextEdit::textChanged, this, [memo, accepted] {
        const QString text = memo->toPlainText();
        if (MemoLength(text) <= EntryFieldLimit) {
            *accepted = text;
            return;
        }
        const int position = memo->textCursor().position();
        const QSignalBlocker quiet(memo);
        memo->setPlainText(*accepted);
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(
            std::min<int>(position - static_cast<int>(text.size() - accepted->size()),
                          static_cast<int>(accepted->size())));
        memo->setTextCursor(cursor);
    });
    return memo;
}

void EntryDialog::SetTabOrder(const std::vector<QWidget*>& fields) {
    std::vector<QWidget*> order = fields;
    order.insert(order.end(), {cmdAdd_, cmdCancel_, cmdHelp_});
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void EntryDialog::Clear() {
    for (QLineEdit* edit : lines_) {
        const QSignalBlocker quiet(edit);
        edit->clear();
    }
    for (QPlainTextEdit* memo : memos_)
        memo->clear();
    for (AddressHintLabel* hint : hints_)
        hint->Update();
    cmdAdd_->setEnabled(false);
}

void EntryDialog::UpdateAdd() {
    bool available = true;
    for (const QLineEdit* edit : required_)
        available = available && !TreeText(ToProgramText(edit->text())).empty();
    cmdAdd_->setEnabled(available);
}

void EntryDialog::FitToFont() {
    // The described size, or more where the font needs it: no field or button is cut.
    if (!layout())
        return; // still being built
    // The group's size as its fields stand now, a hint that came or went among them.
    fields_->invalidate();
    group_->updateGeometry();
    layout()->invalidate();
    setFixedSize(client_.expandedTo(layout()->totalMinimumSize()));
}

void EntryDialog::setVisible(bool visible) {
    if (visible) {
        ensurePolished(); // a style sheet's fonts first: the window opens at its final size
        FitToFont();
    }
    QDialog::setVisible(visible);
}

void EntryDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        FitToFont();
    QDialog::changeEvent(event);
}

void EntryDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Over the screen's centre wherever the main window stands (QDialog would centre it over
    // its parent); the frame is known once the window is.
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    if (first_)
        first_->setFocus();
}

std::vector<std::string> MemoLines(const QPlainTextEdit* memo) {
    std::vector<std::string> lines;
    for (const QString& line : memo->toPlainText().split('\n'))
        lines.push_back(ToProgramText(line));
    return lines;
}

} // namespace quillory
