/*
 * Builds a fixed-size dialog whose four checkboxes choose which attributes the XML export
 * includes, each bound by its index to ExportXmlModel's include list, above a Save, Cancel and
 * Help row. Save closes the dialog only when the model's save reports Close.
 */
#include "dialogs/ui/ExportXmlDialog.h"

#include "dialogs/ui/ExportButtonRow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

ExportXmlDialog::ExportXmlDialog(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Export Indexes as XML"));
    if (owner) setWindowIcon(owner->window()->windowIcon());
    model_.load();

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *frame = new QGroupBox(QStringLiteral("Attributes to Include:"));
    frame->setObjectName(QStringLiteral("fraXML"));
    auto *boxes = new QVBoxLayout(frame);
    static const char *const texts[4] = {"Title", "Description", "URL", "Content"};
    // Box i is named chkXML0 to chkXML3, starts from include()[i] and writes back through
    // setInclude(i, on). It is checked before its handler is connected, so the initial state is
    // not written back.
    for (int i = 0; i < 4; ++i) {
        auto *box = new QCheckBox(QString::fromLatin1(texts[i]));
        box->setObjectName(QStringLiteral("chkXML%1").arg(i));
        box->setChecked(model_.include()[i]);
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) { model_.setInclude(i, on); });
        boxes->addWidget(box);
    }
    layout->addWidget(frame);

    auto *save = new QPushButton(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("cmkOK"));
    save->setAutoDefault(false);
    layout->addLayout(exportButtonRow(this, save, [this] { model_.help(); }));

    connect(save, &QPushButton::clicked, this, [this] {
        if (model_.save() == ExportXmlModel::Outcome::Close) accept();
    });
}

void ExportXmlDialog::keyPressEvent(QKeyEvent *event) {
    // Otherwise Esc would make QDialog reject, and Enter would go to QDialog's default-button
    // handling. Swallowing both leaves Cancel and the title bar's close button as the ways out.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

}  // namespace quill
