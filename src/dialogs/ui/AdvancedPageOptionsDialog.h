// "Create Advanced Search Page": shows AdvancedPageOptionsModel and forwards what the user does.
#pragma once

#include "generator/AdvancedPageOptions.h"

#include <QDialog>

namespace quill {

class AdvancedPageOptionsDialog : public QDialog {
public:
    explicit AdvancedPageOptionsDialog(QWidget *owner = nullptr);
    const AdvancedPageOptionsModel &model() const { return model_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    AdvancedPageOptionsModel model_;
};

}  // namespace quill
