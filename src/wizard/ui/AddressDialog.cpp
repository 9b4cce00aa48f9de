/*
 * Builds and runs the address dialogs around an AddressDialogModel. The widgets pass typing, OK,
 * Cancel and Help to the model. The model decides whether OK may close the dialog. Once the modal
 * loop ends, ask() reads the model's answer, and the widgets keep no state of their own.
 */
#include "wizard/ui/AddressDialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

using Kind = AddressDialogModel::Kind;

AddressDialog::AddressDialog(Kind kind, const QString &caption, bool fromAddressPage, const QString &startAddress,
                             QWidget *owner)
    : QDialog(owner), model_(kind, fromAddressPage, startAddress) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (owner) setWindowIcon(owner->window()->windowIcon());
    const bool exclude = kind == Kind::Exclude;
    // The exclude dialog ignores the caption. Any other kind with an empty caption falls back to
    // "Enter URL".
    setWindowTitle(exclude ? QStringLiteral("Enter URL to Exclude")
                           : caption.isEmpty() ? QStringLiteral("Enter URL") : caption);

    auto *outer = new QVBoxLayout(this);
    auto *line = new QHBoxLayout;
    auto *label = new QLabel(exclude ? QStringLiteral("URL:") : QStringLiteral("Enter URL:"));
    label->setObjectName(QStringLiteral("lblURL"));
    line->addWidget(label);
    // The field is filled from the model before textChanged is connected below, so the starting
    // text is not sent back to the model.
    txtURL = new QLineEdit(model_.text());
    txtURL->setObjectName(QStringLiteral("txtURL"));
    txtURL->setMinimumWidth(340);
    txtURL->setCursorPosition(model_.cursorPosition());
    label->setBuddy(txtURL);
    line->addWidget(txtURL, 1);
    outer->addLayout(line);
    if (exclude) {
        outer->addWidget(new QLabel(QStringLiteral("Surround with * for wildcard.")));
        outer->addWidget(new QLabel(QStringLiteral("Examples:")));
        for (const char *example : {"http://www.example.com/page.htm", "*www.example.com/forum/*", "*shoppingcart*"}) {
            auto *l = new QLabel(QString::fromLatin1(example));
            l->setIndent(16);
            outer->addWidget(l);
        }
    }

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    cmdOK = new QPushButton(QStringLiteral("OK"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // OK is the default button, so Enter runs OK's check. Cancel and Help set autoDefault false,
    // so giving them the focus does not take Enter from OK.
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    row->addWidget(cmdOK);
    row->addWidget(cmdCancel);
    if (exclude) {
        cmdHelp = new QPushButton(QStringLiteral("Help"));
        cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
        cmdHelp->setAutoDefault(false);
        row->addWidget(cmdHelp);
        connect(cmdHelp, &QPushButton::clicked, this, [this] { model_.help(); });
    }
    outer->addLayout(row);

    connect(txtURL, &QLineEdit::textChanged, this, [this](const QString &t) { model_.setText(t); });
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        // When ok() returns false the dialog stays open with the text as typed.
        if (model_.ok()) accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        model_.cancel();
        reject();
    });
}

void AddressDialog::keyPressEvent(QKeyEvent *event) {
    // F1 opens help only in the exclude dialog, the one kind with a Help button. Every other key
    // goes to QDialog, which handles Esc and Enter.
    if (event->key() == Qt::Key_F1 && model_.kind() == Kind::Exclude) {
        model_.help();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString AddressDialog::ask(QWidget *owner, Kind kind, const QString &caption, bool fromAddressPage,
                           const QString &startAddress, bool besideOwner) {
    AddressDialog dialog(kind, caption, fromAddressPage, startAddress, owner);
    if (besideOwner && owner) {
        const QRect frame = owner->window()->frameGeometry();
        // Twips become pixels at 15 to the pixel with integer division: 950/15 gives 63 and
        // 2374/15 gives 158.
        dialog.move(frame.left() + 950 / 15, frame.top() + 2374 / 15);
    }
    dialog.exec();
    // The answer is read whatever exec() returned, so only the model's answer tells a confirmed
    // address from a refusal.
    return dialog.model().answer();
}

}  // namespace quill
