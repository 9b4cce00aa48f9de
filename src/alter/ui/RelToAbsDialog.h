// "Convert Relative Links to Absolute": a prefix box and a preview of the first addresses; OK
// converts through RelToAbsModel.
#pragma once

#include "alter/LinkConversion.h"

#include <QDialog>

class QLineEdit;
class QListWidget;

namespace quill {

class RelToAbsDialog : public QDialog {
public:
    explicit RelToAbsDialog(IndexTable &index, QWidget *owner = nullptr);
    alter::RelToAbsModel &model() { return model_; }

    QLineEdit *prefixBox() const { return txtAbs_; }
    QListWidget *preview() const { return lstPreview_; }

    void accept() override;  // OK: converts and reports, or says why the prefix will not do

private:
    void showRows();

    alter::RelToAbsModel model_;
    QLineEdit *txtAbs_;
    QListWidget *lstPreview_;
};

}  // namespace quill
