/*
 * Builds a fixed-size dialog that asks for the HTML and JavaScript file names, backed by an
 * ExportSplitModel. The model is loaded before the edits are created, so the edits start with its
 * names. Each edit writes its text to the model and then asks the model again whether Save may be
 * pressed. Save closes the dialog only when the model's save reports Close; any other outcome
 * leaves it open.
 */
#include "dialogs/ui/ExportSplitDialog.h"

#include "dialogs/ui/ExportButtonRow.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

ExportSplitDialog::ExportSplitDialog(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Split HTML and JavaScript"));
    if (owner) setWindowIcon(owner->window()->windowIcon());
    model_.load();

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new QLabel(QStringLiteral("Split the search engine into a JavaScript .js file")));
    layout->addWidget(new QLabel(QStringLiteral("and an HTML search page that references this .js file.")));
    auto *frame = new QGroupBox(QStringLiteral("File Names"));
    auto *names = new QFormLayout(frame);
    txtHTMLFile_ = new QLineEdit(model_.htmlName());
    txtHTMLFile_->setObjectName(QStringLiteral("txtHTMLFile"));
    txtJavaScriptFile_ = new QLineEdit(model_.scriptName());
    txtJavaScriptFile_->setObjectName(QStringLiteral("txtJavaScriptFile"));
    names->addRow(QStringLiteral("HTML File:"), txtHTMLFile_);
    names->addRow(QStringLiteral("JavaScript File:"), txtJavaScriptFile_);
    layout->addWidget(frame);

    cmdSave_ = new QPushButton(QStringLiteral("Save"));
    cmdSave_->setObjectName(QStringLiteral("cmdSave"));
    // Save is the default button, so Enter presses it while it is enabled.
    cmdSave_->setDefault(true);
    layout->addLayout(exportButtonRow(this, cmdSave_, [this] { model_.help(); }));
    // Set once here because the edits got their text before the handlers below were connected, so
    // no textChanged handler has run yet.
    cmdSave_->setEnabled(model_.saveEnabled());

    connect(txtHTMLFile_, &QLineEdit::textChanged, this, [this](const QString &text) {
        model_.setHtmlName(text);
        cmdSave_->setEnabled(model_.saveEnabled());
    });
    connect(txtJavaScriptFile_, &QLineEdit::textChanged, this, [this](const QString &text) {
        model_.setScriptName(text);
        cmdSave_->setEnabled(model_.saveEnabled());
    });
    connect(cmdSave_, &QPushButton::clicked, this, [this] {
        if (model_.save() == ExportSplitModel::Outcome::Close) accept();
    });
}

void ExportSplitDialog::keyPressEvent(QKeyEvent *event) {
    // F1 shows help just as the Help button does and is not passed on.
    if (event->key() == Qt::Key_F1) {
        model_.help();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace quill
