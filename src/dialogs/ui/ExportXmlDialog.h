// "Export Indexes as XML": shows ExportXmlModel and forwards what the user does.
#pragma once

#include "generator/ExportXml.h"

#include <QDialog>

namespace quill {

class ExportXmlDialog : public QDialog {
public:
    explicit ExportXmlDialog(QWidget *owner = nullptr);
    const ExportXmlModel &model() const { return model_; }

protected:
    // Enter and Esc do nothing here.
    void keyPressEvent(QKeyEvent *event) override;

private:
    ExportXmlModel model_;
};

}  // namespace quill
