#include "ui/dialogs/About.h"

#include "ui/main/WindowColours.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace quillory {

namespace {

// Named faces are Windows faces; the hint makes the stand-in on a machine without them a face of
// the same kind.
QFont BoldFont(const QString& family, QFont::StyleHint hint, int pixelSize) {
    QFont font(family);
    font.setStyleHint(hint);
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

QLabel* CentredLabel(const QString& name, const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    FollowDarkPalette(label, QPalette::WindowText, Qt::black);
    return label;
}

} // namespace

AboutForm::AboutForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("frmAbout");
    // Never shown, having no caption bar; task switchers may still show it.
    setWindowTitle("About Quillory v1.0");
    setFixedSize(306, 169);

    // The panel's two bevels: lowered outside, raised inside.
    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(0, 0, 305, 169);
    auto* inner = new QFrame(panel);
    inner->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* outerLayout = new QVBoxLayout(panel);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    outerLayout->addWidget(inner);

    auto* productName = CentredLabel("ProductName", "Quillory",
                                     BoldFont("Times New Roman", QFont::Serif, 23), inner);
    auto* version = CentredLabel("Version", "Version 1.0a",
                                 BoldFont("Times New Roman", QFont::Serif, 16), inner);
    auto* credit = CentredLabel("Credit",
                                "Written by the Quillory developers\n"
                                "for everyone who keeps a links page",
                                BoldFont("MS Sans Serif", QFont::SansSerif, 12), inner);
    credit->setWordWrap(true);

    auto* ok = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "OK", inner);
    ok->setObjectName("BitBtn1");
    ok->setFont(BoldFont("Comic Sans MS", QFont::SansSerif, 12));
    FollowDarkPalette(ok, QPalette::ButtonText, QColor(0x00, 0x00, 0x80));
    ok->setMinimumSize(82, 27);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(8, 6, 8, 9);
    layout->setSpacing(0);
    layout->addWidget(productName);
    layout->addSpacing(2);
    layout->addWidget(version);
    layout->addStretch(1);
    layout->addWidget(credit);
    layout->addStretch(1);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

void AboutForm::keyPressEvent(QKeyEvent* event) {
    // The box has no Cancel: Esc is taken here so that QDialog does not reject it.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AboutForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Over the screen's centre wherever the main window stands (QDialog would centre it over
    // its parent).
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        QRect box = frameGeometry();
        box.moveCenter(screen->geometry().center());
        move(box.topLeft());
    }
}

} // namespace quillory
