// The two small dialogs of the stop list: "Reset Stop List" and "Add Stop Word". They show
// their models and hand the result to the caller, who changes the list.
#pragma once

#include "alter/StopListEditor.h"
#include "alter/StopLists.h"

#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quill {

class ResetStopListDialog : public QDialog {
public:
    explicit ResetStopListDialog(QWidget *owner = nullptr);
    const alter::ResetStopListModel &model() const { return model_; }
    // Shows the dialog modally; the words of the chosen list after OK, nothing after Cancel.
    static std::optional<QStringList> choose(QWidget *owner);

    QRadioButton *option(int i) const { return optStop_[i]; }

private:
    alter::ResetStopListModel model_;
    QRadioButton *optStop_[3];
};

class AddStopWordDialog : public QDialog {
public:
    explicit AddStopWordDialog(QWidget *owner = nullptr);
    alter::AddStopWordModel &model() { return model_; }
    // Shows the dialog modally; the trimmed word after OK (possibly empty), nothing after Cancel.
    static std::optional<QString> ask(QWidget *owner);

    QLineEdit *wordBox() const { return txtWord_; }
    QPushButton *okButton() const { return cmdOK_; }

private:
    alter::AddStopWordModel model_;
    QLineEdit *txtWord_;
    QPushButton *cmdOK_;
};

// The stop-list editor's hooks for these dialogs: OK adds the word or loads the chosen list.
void ShowAddStopWord(QWidget *owner, alter::StopListEditor &list);
void ShowResetStopList(QWidget *owner, alter::StopListEditor &list);

}  // namespace quill
