// The "Alter Indexes" dialog: shows AlterIndexesModel and forwards the user's choices and
// presses to it. The window around it hands in its hooks (bringing the last page up to date,
// the tree editor, the import's tree nodes); the converter and stop-list dialogs it opens
// itself unless a hook says otherwise.
#pragma once

#include "alter/AlterIndexes.h"

#include <QDialog>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace quill {

class AlterIndexesDialog : public QDialog {
public:
    // Opens on tool `alterTool` (the main window passes g().alterTool).
    AlterIndexesDialog(int alterTool, alter::AlterHooks hooks, QWidget *owner = nullptr);
    ~AlterIndexesDialog() override;

    // Shows the dialog modally on g().alterTool.
    static void run(QWidget *owner, alter::AlterHooks hooks);

    alter::AlterIndexesModel &model() { return *model_; }

    // The controls, for the window's tests.
    QComboBox *cmbChoice = nullptr;
    QLabel *lblOption = nullptr;
    QLineEdit *txtRemove = nullptr;
    QLabel *lblReplace = nullptr;
    QLineEdit *txtReplace = nullptr;
    QLineEdit *txtChars = nullptr;
    QLabel *lblChars = nullptr;
    QLabel *lblMaximum = nullptr;
    QLabel *lblIndex = nullptr;
    std::array<QCheckBox *, 4> chkIndexes{};
    QCheckBox *chkCase = nullptr;
    QLabel *lblNote1 = nullptr;
    QListWidget *lstStop = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdRemoveWord = nullptr;
    QPushButton *cmdSaveListXP = nullptr;
    QPushButton *cmdOpenListXP = nullptr;
    QPushButton *cmdResetListXP = nullptr;
    QPushButton *cmdTest = nullptr;
    QPushButton *cmdRemove = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdHelp = nullptr;
    // How far a running tool has come; shown only while one runs.
    QProgressBar *barProgress = nullptr;

    // Cancel, Esc and the close box: a running tool stops and changes nothing; the dialog closes.
    void reject() override;

private:
    void build();
    void refresh();
    void showStopList();
    void pushStopSelection();

    std::unique_ptr<alter::AlterIndexesModel> model_;
    QGroupBox *frame_ = nullptr;
    bool refreshing_ = false;
};

}  // namespace quill
