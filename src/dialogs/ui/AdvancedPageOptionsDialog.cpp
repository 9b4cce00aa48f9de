/*
 * Builds the "Create Advanced Search Page" window over AdvancedPageOptionsModel: one check box per
 * form field, in the model's display order, then an OK and Help row. The model is loaded before
 * the boxes are created, so each box starts from the stored state, and every toggle is written
 * straight into the model. OK closes the window only when the model's ok reports Close. F1 opens
 * the same help as the Help button.
 */
#include "dialogs/ui/AdvancedPageOptionsDialog.h"

#include "dialogs/ui/ExportButtonRow.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace quill {

AdvancedPageOptionsDialog::AdvancedPageOptionsDialog(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Create Advanced Search Page"));
    // Uses the icon of the owner's top-level window, not the owner widget's own icon.
    if (owner) setWindowIcon(owner->window()->windowIcon());
    model_.load();

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *frame = new QGroupBox(QStringLiteral("HTML Form Fields to Include:"));
    frame->setObjectName(QStringLiteral("fraAdv"));
    auto *boxes = new QVBoxLayout(frame);
    // i is the model's index, not the screen position, so the object name and setBox follow the
    // model even when the display order differs.
    for (int i : AdvancedPageOptionsModel::displayOrder()) {
        auto *box = new QCheckBox(AdvancedPageOptionsModel::boxText(i));
        box->setObjectName(QStringLiteral("chkAdvOptions%1").arg(i));
        box->setChecked(model_.box(i));
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) { model_.setBox(i, on); });
        boxes->addWidget(box);
    }
    layout->addWidget(frame);
    // The window system draws the title, often in bold, between the dialog's icon and its frame
    // buttons; the boxes alone would leave the dialog too narrow for it, and it would be cut.
    QFont titleFont = font();
    titleFont.setBold(true);
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    // For example, a bold title 250 px wide with a 30 px title bar gives a minimum frame width of
    // 370 px; the four title-bar heights leave room for the icon and the frame buttons.
    frame->setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 4 * titleBar);

    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    layout->addLayout(exportButtonRow(this, ok, [this] { model_.help(); }));

    connect(ok, &QPushButton::clicked, this, [this] {
        // Any other outcome keeps the dialog open, with the boxes as they are.
        if (model_.ok() == AdvancedPageOptionsModel::Outcome::Close) accept();
    });
}

void AdvancedPageOptionsDialog::keyPressEvent(QKeyEvent *event) {
    // F1 is handled before QDialog sees it; every other key, Esc and Enter among them, keeps the
    // dialog's standard handling.
    if (event->key() == Qt::Key_F1) {
        model_.help();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace quill
