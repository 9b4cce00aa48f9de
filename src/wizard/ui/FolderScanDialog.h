// "Add All Files in Folder": the folder scan's dialog. It shows FolderScanModel and forwards the
// user's presses; scan() shows it modally and returns the paths of the files found.
#pragma once

#include "wizard/FolderScan.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quill {

class FolderScanDialog : public QDialog {
public:
    explicit FolderScanDialog(QWidget *owner = nullptr);

    FolderScanModel &model() { return model_; }
    static QStringList scan(QWidget *owner);

    QLineEdit *txtPath = nullptr;
    QToolButton *cmdBrowse = nullptr;
    QCheckBox *chkSub = nullptr;
    QLineEdit *txtExtension = nullptr;
    QLabel *lblProgress = nullptr;
    QPushButton *cmdAddFiles = nullptr;
    QPushButton *cmdCancel = nullptr;

    // The folder picker; replaced by tests. Returns the folder or an empty text.
    std::function<QString(const QString &start)> pickFolder;

    void reject() override;  // Esc: as Cancel
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void refresh();
    void showProgress();

    FolderScanModel model_;
    bool unloaded_ = false;
};

}  // namespace quill
