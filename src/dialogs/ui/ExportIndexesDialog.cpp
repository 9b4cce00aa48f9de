/*
 * Builds a fixed-size dialog for exporting the text indexes: two format choices, the CSV-only
 * options and a Save, Cancel and Help row, all driven by an ExportIndexesModel. The model is
 * loaded first and the widgets are filled from it. Only then are the toggled handlers connected,
 * so filling the widgets never writes back into the model. Each user change goes into the model,
 * and the widgets are redrawn from it. Printable keys typed into the separator box go to the model
 * instead of the line edit.
 */
#include "dialogs/ui/ExportIndexesDialog.h"

#include "dialogs/ui/ExportButtonRow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quill {

ExportIndexesDialog::ExportIndexesDialog(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Export Indexes as Text"));
    // The dialog takes the icon of the owner's top-level window; with no owner it keeps the
    // default icon.
    if (owner) setWindowIcon(owner->window()->windowIcon());

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new QLabel(QStringLiteral("Export the text indexes for import into a Spreadsheet, Database or for")));
    layout->addWidget(new QLabel(QStringLiteral("combining indexes with another Quillmaze search engine.")));

    auto *frame = new QGroupBox(QStringLiteral("Export Options"));
    frame->setObjectName(QStringLiteral("fraExport"));
    auto *options = new QVBoxLayout(frame);
    optExport2_ = new QRadioButton(QStringLiteral("Text Type File: 1 line per page element"));
    optExport2_->setObjectName(QStringLiteral("optExport2"));
    optExport_ = new QRadioButton(QStringLiteral("CSV Type File: 1 line per indexed page"));
    optExport_->setObjectName(QStringLiteral("optExport"));
    chkHeader_ = new QCheckBox(QStringLiteral("Include Header Line"));
    chkHeader_->setObjectName(QStringLiteral("chkHeader"));
    cmbChar_ = new QComboBox;
    cmbChar_->setObjectName(QStringLiteral("cmbChar"));
    cmbChar_->setEditable(true);
    cmbChar_->setInsertPolicy(QComboBox::NoInsert);
    cmbChar_->addItems(ExportIndexesModel::separatorChoices());
    label2_ = new QLabel(QStringLiteral("Separator Character"));
    label2_->setObjectName(QStringLiteral("Label2"));
    options->addWidget(optExport2_);
    options->addWidget(optExport_);
    auto *csvRow = new QHBoxLayout;
    csvRow->addSpacing(20);
    csvRow->addWidget(chkHeader_);
    csvRow->addWidget(cmbChar_);
    csvRow->addWidget(label2_);
    options->addLayout(csvRow);
    layout->addWidget(frame);

    auto *save = new QPushButton(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("cmdSave"));
    // Save, like Cancel and Help in the row, is not auto-default and none is made default, so no
    // button here becomes the one Enter presses.
    save->setAutoDefault(false);
    layout->addLayout(exportButtonRow(this, save, [this] { model_.help(); }));

    model_.load();
    // The filter lets eventFilter see each key press on the editable box's line edit before the
    // line edit inserts it.
    cmbChar_->lineEdit()->installEventFilter(this);
    connect(cmbChar_, &QComboBox::editTextChanged, this, &ExportIndexesDialog::separatorChanged);
    showSeparator();
    chkHeader_->setChecked(model_.header());
    (model_.csv() ? optExport_ : optExport2_)->setChecked(true);
    showFormat();

    // Only the CSV radio is connected. Both radios share the frame as parent and are
    // auto-exclusive, so choosing either one toggles this one: on means CSV, off means text.
    connect(optExport_, &QRadioButton::toggled, this, [this](bool on) {
        model_.setCsv(on);
        showFormat();
    });
    connect(chkHeader_, &QCheckBox::toggled, this, [this](bool on) { model_.setHeader(on); });
    // Any result other than Close keeps the dialog open. If CSV is chosen with an empty separator,
    // focus moves to the separator box so it can be filled in.
    connect(save, &QPushButton::clicked, this, [this] {
        if (model_.save() == ExportIndexesModel::Outcome::Close) accept();
        else if (model_.csv() && model_.separator().isEmpty()) cmbChar_->setFocus();
    });
}

void ExportIndexesDialog::showFormat() {
    const bool on = model_.csvOptionsEnabled();
    chkHeader_->setEnabled(on);
    cmbChar_->setEnabled(on);
    label2_->setEnabled(on);
}

void ExportIndexesDialog::showSeparator() {
    // setEditText emits editTextChanged. The flag makes separatorChanged ignore that echo, so the
    // model's own value is not fed back into it.
    separatorGuard_ = true;
    cmbChar_->setEditText(model_.separator());
    cmbChar_->lineEdit()->setCursorPosition(model_.separatorCaret());
    separatorGuard_ = false;
}

void ExportIndexesDialog::separatorChanged(const QString &text) {
    if (separatorGuard_) return;
    model_.setSeparatorText(text);
    // If the model kept something other than the box's text, the box is rewritten so both agree.
    // When they already match nothing is redrawn, and the caret stays where the user put it.
    if (model_.separator() != text) showSeparator();
}

bool ExportIndexesDialog::eventFilter(QObject *watched, QEvent *event) {
    // A typed character replaces the whole separator.
    if (watched == cmbChar_->lineEdit() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Only a single printable character without Ctrl is taken. 'a' has code 97 and goes to the
        // model. A key whose text is a control code below 32, or a Ctrl combination, passes on to
        // the line edit and reaches the model through separatorChanged. Returning true stops the
        // line edit from inserting the character itself.
        if (text.size() == 1 && text.at(0).unicode() >= 32 && !(key->modifiers() & Qt::ControlModifier)) {
            model_.typeSeparatorKey(text.at(0));
            showSeparator();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ExportIndexesDialog::keyPressEvent(QKeyEvent *event) {
    // F1 opens the model's help and is consumed; every other key gets QDialog's own handling.
    if (event->key() == Qt::Key_F1) {
        model_.help();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace quill
