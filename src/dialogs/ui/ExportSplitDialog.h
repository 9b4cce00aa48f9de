// "Split HTML and JavaScript": shows ExportSplitModel and forwards what the user does.
#pragma once

#include "generator/ExportSplit.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace quill {

class ExportSplitDialog : public QDialog {
public:
    explicit ExportSplitDialog(QWidget *owner = nullptr);
    const ExportSplitModel &model() const { return model_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    ExportSplitModel model_;
    QLineEdit *txtHTMLFile_;
    QLineEdit *txtJavaScriptFile_;
    QPushButton *cmdSave_;
};

}  // namespace quill
