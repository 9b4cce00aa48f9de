// The small boxes of the settings dialogs, the colour and font ports, flat headers and the help
// behaviour the settings dialogs share.
#include "dialogs/ui/SettingsDialogs.h"

#include "dialogs/AddressDialogModel.h"
#include "settings/Globals.h"
#include "settings/PathRoutines.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill::ui {

void FlattenListHeader(QHeaderView *header) {
    if (!header) return;
    header->setSectionsClickable(!header->sectionsClickable());
    header->setHighlightSections(header->sectionsClickable());
}

// ---- ports ----

std::optional<std::uint32_t> WidgetColorDialogPort::chooseColor(std::uint32_t start) {
    const QColor initial(int(start & 0xFF), int((start >> 8) & 0xFF), int((start >> 16) & 0xFF));
    const QColor chosen = QColorDialog::getColor(initial, owner_);
    if (!chosen.isValid()) return std::nullopt;
    return std::uint32_t(chosen.red()) | std::uint32_t(chosen.green()) << 8 |
           std::uint32_t(chosen.blue()) << 16;
}

std::optional<FontChoice> WidgetFontDialogPort::chooseFont(const FontChoice &start) {
    QFont initial(start.face);
    initial.setPointSizeF(start.pointSize);
    initial.setBold(start.bold);
    initial.setItalic(start.italic);
    // The search page's formatting takes a face, a size, bold and italic; underline and strikeout
    // have no place in it, so the dialog does not offer them (its own effects box goes).
    QFontDialog dialog(initial, owner_);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    for (QGroupBox *group : dialog.findChildren<QGroupBox *>())
        if (!group->findChildren<QCheckBox *>().isEmpty()) group->hide();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QFont chosen = dialog.selectedFont();
    return FontChoice{chosen.family(), chosen.pointSizeF(), chosen.bold(), chosen.italic()};
}

void InstallDialogPorts(QWidget *owner) {
    Ports &ports = g().ports;
    if (!ports.colors) ports.colors = std::make_shared<WidgetColorDialogPort>(owner);
    if (!ports.fonts) ports.fonts = std::make_shared<WidgetFontDialogPort>(owner);
}

namespace {

void fixedDialog(QDialog *d, const QString &caption) {
    d->setWindowTitle(caption);
    d->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                      Qt::WindowCloseButtonHint);
    if (d->parentWidget()) d->setWindowIcon(d->parentWidget()->window()->windowIcon());
}

// OK (default) and Cancel at the bottom right.
QPushButton *okCancelRow(QDialog *d, QBoxLayout *layout) {
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    return ok;
}

// OK can be pressed while the model takes the box's text; every change goes to the model.
template <class Model>
void okFollowsText(QDialog *d, Model &model, QLineEdit *edit, QPushButton *ok) {
    ok->setEnabled(model.okEnabled());
    QObject::connect(edit, &QLineEdit::textChanged, d, [&model, ok](const QString &t) {
        model.setText(t);
        ok->setEnabled(model.okEnabled());
    });
}

}  // namespace

// ---- NewValueModel ----

NewValueDialog::NewValueDialog(NewValueModel &model, QWidget *owner) : QDialog(owner), model_(model) {
    fixedDialog(this, QStringLiteral("Advanced Options"));
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(model.caption());
    caption->setObjectName(QStringLiteral("lblOption"));
    // Captions name tags such as "<meta>": they are shown as written, never read as markup.
    caption->setTextFormat(Qt::PlainText);
    layout->addWidget(caption);
    auto *line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("Enter New Value:")));
    edit_ = new QLineEdit(model.text());
    edit_->setObjectName(QStringLiteral("txtNew"));
    edit_->setMinimumWidth(220);
    edit_->deselect();
    edit_->setCursorPosition(int(model.text().size()));
    line->addWidget(edit_);
    layout->addLayout(line);
    ok_ = okCancelRow(this, layout);
    okFollowsText(this, model_, edit_, ok_);
    connect(ok_, &QPushButton::clicked, this, [this] {
        model_.ok();
        accept();
    });
}

QString AskNewValue(QWidget *owner, const QString &caption, const QString &value, bool isSiteUrl) {
    NewValueModel model(caption, value, isSiteUrl);
    NewValueDialog box(model, owner);
    box.exec();
    return model.result();
}

// ---- ColorCodeModel ----

ColorCodeWindow::ColorCodeWindow(ColorCodeModel &model, QWidget *owner) : QDialog(owner), model_(model) {
    fixedDialog(this, QStringLiteral("Choose Color"));
    setWindowFlag(Qt::Tool);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter 6 character hex color code:")));
    auto *line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("#")));
    edit_ = new QLineEdit(model.text());
    edit_->setObjectName(QStringLiteral("txtColor"));
    edit_->setMaxLength(ColorCodeModel::MaxLength);
    // Text reaches the box only through the key filter: no pasting from a context menu.
    edit_->setContextMenuPolicy(Qt::NoContextMenu);
    edit_->installEventFilter(this);
    edit_->selectAll();
    line->addWidget(edit_);
    layout->addLayout(line);
    ok_ = okCancelRow(this, layout);
    okFollowsText(this, model_, edit_, ok_);
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (!model_.okEnabled()) return;
        model_.ok();
        accept();
    });
}

bool ColorCodeWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter, Escape and the caret keys keep their meaning; typed characters are filtered.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape ||
            key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Home ||
            key->key() == Qt::Key_End || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Delete)
            return false;
        if (key->key() == Qt::Key_Backspace) return false;
        const QString text = key->text();
        if (text.size() != 1) return true;
        const QChar c = ColorCodeModel::FilterKey(text[0]);
        if (c.isNull()) return true;
        edit_->insert(QString(c));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QString AskColorCode(QWidget *owner, const QString &colorExchange, std::optional<QPoint> place) {
    ColorCodeModel model(colorExchange);
    ColorCodeWindow box(model, owner);
    // Unless its caller places it, the box opens at its own place on the screen.
    box.move(place ? *place : QPoint(6330 * 96 / 1440, 5115 * 96 / 1440));
    box.exec();
    return model.exchange;
}

// ---- the Internet address box ----

QString AskInternetAddress(QWidget *owner, const QString &caption) {
    // Opened from a settings dialog, never from the start-address step.
    AddressDialogModel model(AddressDialogModel::Kind::Url, false, g().wizard.startAddress);
    QDialog box(owner);
    fixedDialog(&box, caption);
    auto *layout = new QVBoxLayout(&box);
    auto *edit = new QLineEdit(model.text());
    edit->setObjectName(QStringLiteral("txtURL"));
    edit->setMinimumWidth(300);
    edit->setCursorPosition(model.cursorPosition());
    layout->addWidget(edit);
    QPushButton *ok = okCancelRow(&box, layout);
    QObject::connect(ok, &QPushButton::clicked, &box, [&] {
        model.setText(edit->text());
        if (model.ok()) box.accept();
    });
    box.exec();
    return model.answer();
}

// ---- AddIgnoredModel ----

AddIgnoredDialog::AddIgnoredDialog(AddIgnoredModel &model, QWidget *owner) : QDialog(owner), model_(model) {
    fixedDialog(this, QStringLiteral("Add Tag to Ignore"));
    auto *layout = new QVBoxLayout(this);
    auto *line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("Tag:")));
    edit_ = new QLineEdit(model.text());
    edit_->setObjectName(QStringLiteral("txtTag"));
    line->addWidget(edit_);
    layout->addLayout(line);
    ok_ = okCancelRow(this, layout);
    okFollowsText(this, model_, edit_, ok_);
    // A text that is not one element name is refused with a message and stays for correcting.
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (model_.ok()) accept();
    });
}

QString AskIgnoredTag(QWidget *owner) {
    AddIgnoredModel model;
    AddIgnoredDialog box(model, owner);
    box.exec();
    return model.result();
}

// ---- help ----

HelpDialog::HelpDialog(QWidget *owner, const char *helpPage) : QDialog(owner), helpPage_(helpPage) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    if (owner) setWindowIcon(owner->window()->windowIcon());
}

void HelpDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_F1) {
        paths::OpenHelpPage(QString::fromLatin1(helpPage_));
        return;
    }
    QDialog::keyPressEvent(event);
}

QPushButton *HelpDialog::helpButton(const QString &objectName) {
    auto *help = new QPushButton(QStringLiteral("Help"));
    help->setObjectName(objectName);
    help->setAutoDefault(false);
    connect(help, &QPushButton::clicked, this,
            [this] { paths::OpenHelpPage(QString::fromLatin1(helpPage_)); });
    return help;
}

}  // namespace quill::ui
