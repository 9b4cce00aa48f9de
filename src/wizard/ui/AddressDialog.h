// The address dialogs: "Enter URL" (with the caption its caller gives) and "Enter URL to
// Exclude". Each shows an AddressDialogModel; ask() shows one modally and returns the answer,
// "cancel" when the user did not confirm one.
#pragma once

#include "dialogs/AddressDialogModel.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace quill {

class AddressDialog : public QDialog {
public:
    AddressDialog(AddressDialogModel::Kind kind, const QString &caption, bool fromAddressPage,
                  const QString &startAddress, QWidget *owner = nullptr);

    AddressDialogModel &model() { return model_; }

    // besideOwner: placed at the owner's left + 950 and top + 2374 twips, as the page list's and
    // the start address's dialogs are; otherwise centred on the owner.
    static QString ask(QWidget *owner, AddressDialogModel::Kind kind, const QString &caption,
                       bool fromAddressPage, const QString &startAddress, bool besideOwner = false);

    QLineEdit *txtURL = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdHelp = nullptr;  // the exclude dialog only

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    AddressDialogModel model_;
};

}  // namespace quill
