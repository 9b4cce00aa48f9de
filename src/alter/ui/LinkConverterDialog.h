// "Convert Absolute URL to Relative URL": shows LinkConverterModel, the example address split
// in red and black with an arrow under the split, and the list of addresses before and after.
#pragma once

#include "alter/LinkToRelative.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace quill {

class LinkConverterDialog : public QDialog {
public:
    explicit LinkConverterDialog(IndexTable &index, QWidget *owner = nullptr);

    // Shows the dialog modally over `index`.
    static void run(IndexTable &index, QWidget *owner);

    alter::LinkConverterModel &model() { return model_; }
    void accept() override;  // OK: writes the addresses and reports

    QPushButton *cmdLeft = nullptr;
    QPushButton *cmdRight = nullptr;
    QLabel *lblAbs = nullptr;
    QLabel *lblRel = nullptr;
    QLabel *lblArrow = nullptr;
    QTreeWidget *lvConvert = nullptr;

private:
    void showSplitPoint();

    alter::LinkConverterModel model_;
};

}  // namespace quill
