/*
 * Builds the folder scan dialog as a thin view over FolderScanModel. Edits and presses go to the
 * model, and refresh() redraws the widgets from it each time it emits changed. Closing is the
 * model's decision: Cancel and Esc only ask it to cancel, and the dialog accepts when the model
 * emits closeRequested. done() unloads the model once, and scan() returns the model's result after
 * the modal loop.
 */
#include "wizard/ui/FolderScanDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quill {

FolderScanDialog::FolderScanDialog(QWidget *owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Add All Files in Folder"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (owner) setWindowIcon(owner->window()->windowIcon());
    // The default picker opens the folder chooser at the field's current path. Its answer goes to
    // the model even when empty.
    pickFolder = [this](const QString &start) {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Select Folder"), start);
    };

    auto *outer = new QVBoxLayout(this);
    auto *frame = new QGroupBox(QStringLiteral("Select Folder"));
    auto *grid = new QGridLayout(frame);
    txtPath = new QLineEdit;
    txtPath->setObjectName(QStringLiteral("txtPath"));
    txtPath->setMinimumWidth(320);
    cmdBrowse = new QToolButton;
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setText(QStringLiteral("..."));
    cmdBrowse->setToolTip(QStringLiteral("Select Folder"));
    grid->addWidget(txtPath, 0, 0, 1, 2);
    grid->addWidget(cmdBrowse, 0, 2);
    chkSub = new QCheckBox(QStringLiteral("Include Subfolders"));
    chkSub->setObjectName(QStringLiteral("chkSub"));
    chkSub->setChecked(true);
    grid->addWidget(chkSub, 1, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("File Types:")), 2, 0);
    txtExtension = new QLineEdit(model_.pattern());
    txtExtension->setObjectName(QStringLiteral("txtExtension"));
    // The list is read from its beginning, as wide as it is up to a point; the tooltip holds it
    // whole.
    txtExtension->setCursorPosition(0);
    txtExtension->setToolTip(model_.pattern());
    {
        const QFontMetrics fm(txtExtension->font());
        // The width is the pattern plus two spaces and 12 pixels of margin, kept between 240
        // pixels and 70 average characters. With a 7-pixel average character, a 400-pixel pattern
        // gives 412, inside 240..490.
        const int whole = fm.horizontalAdvance(model_.pattern() + QStringLiteral("  ")) + 12;
        txtExtension->setMinimumWidth(std::clamp(whole, 240, fm.averageCharWidth() * 70));
    }
    grid->addWidget(txtExtension, 2, 1, 1, 2);
    lblProgress = new QLabel;
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setTextFormat(Qt::PlainText);  // a file's name, never markup
    lblProgress->setMinimumWidth(320);
    grid->addWidget(lblProgress, 3, 0, 1, 3);
    outer->addWidget(frame);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    cmdAddFiles = new QPushButton(QStringLiteral("&Add Files"));
    cmdAddFiles->setObjectName(QStringLiteral("cmdAddFiles"));
    cmdAddFiles->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    row->addWidget(cmdAddFiles);
    row->addWidget(cmdCancel);
    outer->addLayout(row);

    // Each path edit reaches the model and redraws at once, so the Add Files button follows the
    // text as it is typed.
    connect(txtPath, &QLineEdit::textChanged, this, [this](const QString &t) {
        model_.setPath(t);
        refresh();
    });
    connect(txtExtension, &QLineEdit::textChanged, this, [this](const QString &t) {
        model_.setPattern(t);
        txtExtension->setToolTip(t);
    });
    connect(chkSub, &QCheckBox::toggled, this, [this](bool on) { model_.setIncludeSubfolders(on); });
    connect(cmdBrowse, &QToolButton::clicked, this, [this] {
        // Browse does nothing while a scan runs or when no picker is set.
        if (model_.scanning() || !pickFolder) return;
        model_.folderPicked(pickFolder(txtPath->text()));
        refresh();
    });
    connect(cmdAddFiles, &QPushButton::clicked, this, [this] { model_.addFiles(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { model_.cancel(); });
    connect(&model_, &FolderScanModel::changed, this, [this] { refresh(); });
    // The model, not a button, closes the dialog, and it does so through accept().
    connect(&model_, &FolderScanModel::closeRequested, this, [this] { accept(); });
    refresh();
}

void FolderScanDialog::refresh() {
    // setText fires textChanged, which calls setPath and refresh again. Comparing first stops that
    // loop once the field holds the model's path.
    if (txtPath->text() != model_.path()) txtPath->setText(model_.path());
    cmdAddFiles->setEnabled(model_.addFilesEnabled());
    // One flag enables the path, the file types and the subfolder box together, apart from Add
    // Files' own flag.
    const bool inputs = model_.inputsEnabled();
    txtPath->setEnabled(inputs);
    txtExtension->setEnabled(inputs);
    chkSub->setEnabled(inputs);
    showProgress();
}

// The folder being scanned, shortened in the middle to fit the label; the tooltip keeps it whole.
void FolderScanDialog::showProgress() {
    const QString full = model_.progress();
    if (full.isEmpty()) {
        lblProgress->clear();
        return;
    }
    // The label's width less 4 percent, rounded: a 320-pixel label leaves 307 pixels for the text.
    const int width = int(std::nearbyint(lblProgress->width() * 0.96));
    const QString shown = lblProgress->fontMetrics().elidedText(full, Qt::ElideMiddle, width);
    // The tooltip is set only when the text had to be shortened.
    if (shown != full) lblProgress->setToolTip(full);
    lblProgress->setText(shown);
}

// Esc only asks the model to cancel. The dialog stays open until the model emits closeRequested.
void FolderScanDialog::reject() { model_.cancel(); }

void FolderScanDialog::closeEvent(QCloseEvent *event) {
    // The close box is refused when queryClose() says no. Otherwise the base QDialog::reject()
    // closes the dialog, bypassing this class's reject(), which would only cancel.
    if (!model_.queryClose()) {
        event->ignore();
        return;
    }
    QDialog::reject();
}

void FolderScanDialog::done(int result) {
    // The flag limits model_.unload() to one run, however many times done() is reached.
    if (!unloaded_) {
        unloaded_ = true;
        model_.unload();
    }
    QDialog::done(result);
}

QStringList FolderScanDialog::scan(QWidget *owner) {
    FolderScanDialog dialog(owner);
    dialog.exec();
    // The model's result is returned however the dialog was closed.
    return dialog.model().result();
}

}  // namespace quill
