/*
 * Shows a prefix box and a preview list over a RelToAbsModel built on the given index table. Each
 * edit of the prefix goes to the model, and the list is rebuilt from the model's rows. OK closes
 * the dialog only when the model's ok() is not negative.
 */
#include "alter/ui/RelToAbsDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

RelToAbsDialog::RelToAbsDialog(IndexTable &index, QWidget *owner) : QDialog(owner), model_(index) {
    setWindowTitle(QStringLiteral("Convert Relative Links to Absolute"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    if (owner) setWindowIcon(owner->window()->windowIcon());

    txtAbs_ = new QLineEdit(model_.prefix(), this);
    lstPreview_ = new QListWidget(this);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    // accept is virtual, so this connection reaches RelToAbsDialog::accept.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Preface relative URL with this:"), this));
    layout->addWidget(txtAbs_);
    layout->addWidget(new QLabel(QStringLiteral("Preview:"), this));
    layout->addWidget(lstPreview_);
    layout->addWidget(buttons);

    // The preview and the model's selection are set before textChanged is connected, so the
    // initial prefix is not sent back to setPrefix.
    showRows();
    txtAbs_->setSelection(model_.selectionStart, model_.selectionLength);
    connect(txtAbs_, &QLineEdit::textChanged, this, [this](const QString &text) {
        model_.setPrefix(text);
        showRows();
    });
}

void RelToAbsDialog::showRows() {
    // The list is cleared first, so it holds only the rows for the current prefix.
    lstPreview_->clear();
    lstPreview_->addItems(model_.rows());
}

void RelToAbsDialog::accept() {
    // A refused prefix keeps the dialog open with the prefix selected, ready to be typed over.
    if (model_.ok() < 0) {
        txtAbs_->setFocus();
        txtAbs_->selectAll();
        return;
    }
    QDialog::accept();
}

}  // namespace quill
