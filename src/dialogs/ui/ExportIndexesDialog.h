// "Export Indexes as Text": shows ExportIndexesModel and forwards what the user does.
#pragma once

#include "generator/ExportIndexes.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace quill {

class ExportIndexesDialog : public QDialog {
public:
    explicit ExportIndexesDialog(QWidget *owner = nullptr);
    const ExportIndexesModel &model() const { return model_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showFormat();
    void separatorChanged(const QString &text);
    void showSeparator();

    ExportIndexesModel model_;
    QRadioButton *optExport2_;
    QRadioButton *optExport_;
    QCheckBox *chkHeader_;
    QComboBox *cmbChar_;
    QLabel *label2_;
    bool separatorGuard_ = false;  // set while the box's text is being put right
};

}  // namespace quill
