/*
 * Draws the program's icon in code and builds two small dialogs: an about box with that icon
 * beside a bold title, and a tip dialog listing one tip's lines above a "Don't show this message
 * again" box. The tip dialog finds its lines by key through searchOutputs::FindTip. When it is
 * accepted with the box ticked, it hands the same key to userSettings::DisableTip. Both dialogs
 * keep a fixed size: the about box from its size hint, the tip dialog through its layout's size
 * constraint, and the tip dialog also undoes any maximise.
 */
#include "wizard/ui/TipsAndAbout.h"

#include "settings/SettingsStore.h"
#include "wizard/PageCommands.h"
#include "wizard/SearchOutputs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

// Paints on a transparent 48x48 pixmap: a white page with ruled lines at y = 12, 18, 24 and 30
// (the loop stops before 36), then a translucent circle over its lower right and a round-capped
// handle running down to (44, 42).
QIcon ProgramIcon() {
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x55, 0x6b, 0x8e), 2));
    p.setBrush(Qt::white);
    p.drawRect(6, 4, 28, 36);
    p.setPen(QPen(QColor(0xa0, 0xb4, 0xd0), 2));
    for (int y = 12; y <= 32; y += 6) p.drawLine(11, y, 29, y);
    p.setPen(QPen(QColor(0x74, 0x96, 0xe7), 4));
    p.setBrush(QColor(255, 255, 255, 160));
    p.drawEllipse(QPointF(30, 28), 9, 9);
    p.setPen(QPen(QColor(0x3a, 0x50, 0x80), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(37, 35), QPointF(44, 42));
    return QIcon(pm);
}

AboutBox::AboutBox(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Quillmaze"));
    // Only the context-help button is taken from the title bar; every other flag the window
    // already has is kept.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Without a parent the window keeps its default icon.
    if (parent) setWindowIcon(parent->windowIcon());
    auto *icon = new QLabel;
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    auto *title = new QLabel(pageCommands::AboutTitle());
    title->setObjectName(QStringLiteral("lbl0"));
    QFont bold = title->font();
    bold.setBold(true);
    // The title is drawn at 1.3 times its base size, so a 9 pt font becomes 11.7 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    top->addWidget(title, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // The stretch holds the OK row at the bottom however tall the dialog is.
    layout->addStretch();
    layout->addLayout(bottom);
    // The size is at least 300x130: a size hint of 250x110 gives 300x130, and a wider hint keeps
    // its width.
    setFixedSize(sizeHint().expandedTo(QSize(300, 130)));
}

TipDialog::TipDialog(const QString &key, QWidget *parent) : QDialog(parent), key_(key) {
    setWindowTitle(QStringLiteral("Quillmaze Tip"));
    // A small tool window of a fixed size: its few lines have nothing to gain from more room, so
    // it is neither resized nor maximised.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *icon = new QLabel;
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    // An unknown key adds no lines, but the dialog still shows its icon, its box and OK.
    if (const searchOutputs::Tip *tip = searchOutputs::FindTip(key)) {
        for (const QString &line : tip->lines) {
            auto *label = new QLabel(line);
            // Plain text, so a tip line is shown as written and never read as markup.
            label->setTextFormat(Qt::PlainText);
            lines->addWidget(label);
        }
    }
    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(8);
    top->addLayout(lines, 1);
    auto *rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    showAgain_ = new QCheckBox(QStringLiteral("Don't show this message again"));
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TipDialog::accept);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(showAgain_);
    bottom->addStretch();
    bottom->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(rule);
    layout->addLayout(bottom);
    // The dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TipDialog::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    // Only the maximised and full-screen bits are cleared; any other state bit, such as minimised,
    // is left as it is.
    if (event->type() == QEvent::WindowStateChange && (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
}

void TipDialog::accept() {
    // Only OK reaches this point. Escape or the close box go through reject, so the tip stays on
    // even with the box ticked.
    if (showAgain_->isChecked()) userSettings::DisableTip(key_);
    QDialog::accept();
}

}  // namespace quill
