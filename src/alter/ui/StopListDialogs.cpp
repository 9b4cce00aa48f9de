/*
 * Two small modal dialogs over their models, sharing two helpers. fixedDialog sets the caption,
 * the fixed border and modality, and okCancel adds OK and Cancel wired to accept and reject. In
 * Reset Stop List the radio toggles write the model's option, and choose returns its chosenWords
 * after OK. Add Stop Word enables OK as the model's okEnabled says, and ask returns the model's
 * word. The Show functions change the editor only when a value comes back.
 */
#include "alter/ui/StopListDialogs.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quill {

namespace {

// The fixed border without minimise and maximise buttons of the program's small dialogs.
void fixedDialog(QDialog *d, const QString &caption) {
    d->setWindowTitle(caption);
    d->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                      Qt::WindowCloseButtonHint);
    d->setModal(true);
}

// The OK button is handed back through ok, so a caller can enable or disable it.
// ResetStopListDialog only discards it.
QDialogButtonBox *okCancel(QDialog *d, QPushButton **ok) {
    auto *buttons = new QDialogButtonBox(d);
    *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    (*ok)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return buttons;
}

}  // namespace

ResetStopListDialog::ResetStopListDialog(QWidget *owner) : QDialog(owner) {
    fixedDialog(this, QStringLiteral("Reset Stop List"));
    if (owner) setWindowIcon(owner->window()->windowIcon());
    auto *frame = new QGroupBox(QStringLiteral("Reset Stop List:"), this);
    auto *inner = new QVBoxLayout(frame);
    for (int i = 0; i < 3; ++i) {
        const auto o = alter::ResetStopListModel::Option(i);
        optStop_[i] = new QRadioButton(alter::ResetStopListModel::caption(o), frame);
        inner->addWidget(optStop_[i]);
        // toggled fires for both the button turned off and the one turned on, and only the one
        // turned on writes the option.
        connect(optStop_[i], &QRadioButton::toggled, this, [this, o](bool on) {
            if (on) model_.option = o;
        });
    }
    // Checking the button after the connection fires toggled(true), which writes the same option
    // back into the model.
    optStop_[model_.option]->setChecked(true);
    QPushButton *ok = nullptr;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(okCancel(this, &ok));
}

std::optional<QStringList> ResetStopListDialog::choose(QWidget *owner) {
    ResetStopListDialog d(owner);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return d.model().chosenWords();
}

AddStopWordDialog::AddStopWordDialog(QWidget *owner) : QDialog(owner) {
    fixedDialog(this, QStringLiteral("Add Stop Word"));
    txtWord_ = new QLineEdit(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter New Stop Word:"), this));
    layout->addWidget(txtWord_);
    layout->addWidget(okCancel(this, &cmdOK_));
    // OK starts disabled, because an empty box has raised no textChanged yet.
    cmdOK_->setEnabled(false);
    connect(txtWord_, &QLineEdit::textChanged, this, [this](const QString &text) {
        model_.word = text;
        cmdOK_->setEnabled(model_.okEnabled());
    });
    // accepted is emitted before exec returns. Setting the box to ok()'s result goes back through
    // the textChanged handler, so model_.word holds that result when ask reads it.
    connect(this, &QDialog::accepted, this, [this] { txtWord_->setText(model_.ok()); });
}

std::optional<QString> AddStopWordDialog::ask(QWidget *owner) {
    AddStopWordDialog d(owner);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return d.model().word;
}

void ShowAddStopWord(QWidget *owner, alter::StopListEditor &list) {
    // addWord runs only when OK closed the dialog.
    if (const std::optional<QString> word = AddStopWordDialog::ask(owner)) list.addWord(*word);
}

void ShowResetStopList(QWidget *owner, alter::StopListEditor &list) {
    // The editor reloads only after OK; Cancel leaves the list as it was.
    if (const std::optional<QStringList> words = ResetStopListDialog::choose(owner)) list.load(*words);
}

}  // namespace quill
