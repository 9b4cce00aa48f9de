// "Auto Minimize Size": shows MinimizeModel and forwards typing, option clicks and OK to it.
// The model decides everything; the window keeps the boxes, labels and option buttons in step.
#pragma once

#include "alter/Minimize.h"

#include <QDialog>
#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quill {

class MinimizeDialog : public QDialog {
public:
    explicit MinimizeDialog(QWidget *owner = nullptr);

    // Shows the dialog modally, loaded afresh. When OK reduced the indexes, `afterChange` runs
    // (the main window brings its last page up to date there). Returns whether OK closed it.
    static bool run(QWidget *owner, const std::function<void()> &afterChange);

    MinimizeModel &model() { return model_; }

    // OK: the dialog closes only when the model acted.
    void accept() override;

    // The controls, for the tests.
    std::array<QRadioButton *, 3> optMin{};
    QLineEdit *txtChars = nullptr;
    QLineEdit *txtSize = nullptr;
    QLabel *lblEst1 = nullptr;
    QLabel *lblEst2 = nullptr;
    QLabel *lblEst3 = nullptr;
    QPushButton *cmdOKMinimize = nullptr;
    QPushButton *cmdCancel = nullptr;

private:
    void build();
    void boxChanged(QLineEdit *box, const QString &kept);
    void refresh();

    MinimizeModel model_;
};

}  // namespace quill
