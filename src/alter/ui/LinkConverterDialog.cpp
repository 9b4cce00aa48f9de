/*
 * Builds the converter dialog around a LinkConverterModel made from the index, and shows the
 * model's split of the example address and its list of original and converted addresses. The arrow
 * buttons move the model's split point and then call showSplitPoint(). That redraws the two
 * halves, the arrow and the converted column, and enables each arrow as the model says. OK runs
 * the model's pressOk before closing; Cancel and the close box close without it.
 */
#include "alter/ui/LinkConverterDialog.h"

#include "settings/Globals.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quill {

// model_ is built from the index before any control exists; run() then checks whether the window
// began closing meanwhile.
LinkConverterDialog::LinkConverterDialog(IndexTable &index, QWidget *owner) : QDialog(owner), model_(index) {
    setWindowTitle(QStringLiteral("Convert Absolute URL to Relative URL"));
    setModal(true);
    if (owner) setWindowIcon(owner->window()->windowIcon());
    // 7560 x 5910 twips: the smallest size that keeps every control usable.
    setMinimumSize(7560 / 15, 5910 / 15);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Use the arrow buttons to select the absolute section from the example URL:"), this));
    auto *arrows = new QHBoxLayout;
    cmdLeft = new QPushButton(QStringLiteral("<"), this);
    cmdRight = new QPushButton(QStringLiteral(">"), this);
    for (QPushButton *b : {cmdLeft, cmdRight}) {
        b->setAutoDefault(false);
        // Each arrow is 32 pixels wide, so the example widget gets the rest of the row.
        b->setFixedWidth(32);
        arrows->addWidget(b);
    }
    // The two halves of the example sit side by side with the arrow under their join.
    auto *example = new QWidget(this);
    // Room for two lines of text, the halves above and the arrow below, plus 4 pixels. The widget
    // has no layout, so showSplitPoint() places its labels by hand.
    example->setMinimumHeight(2 * fontMetrics().height() + 4);
    lblAbs = new QLabel(example);
    lblAbs->setStyleSheet(QStringLiteral("color: red"));
    lblRel = new QLabel(example);
    // The halves of an address, never markup.
    lblAbs->setTextFormat(Qt::PlainText);
    lblRel->setTextFormat(Qt::PlainText);
    lblArrow = new QLabel(QStringLiteral("^"), example);
    QFont bold = lblArrow->font();
    bold.setBold(true);
    lblArrow->setFont(bold);
    arrows->addWidget(example, 1);
    layout->addLayout(arrows);

    lvConvert = new QTreeWidget(this);
    lvConvert->setRootIsDecorated(false);
    lvConvert->setColumnCount(2);
    lvConvert->setHeaderLabels({QStringLiteral("Original URL"), QStringLiteral("Converted URL")});
    lvConvert->header()->setSectionResizeMode(QHeaderView::Stretch);
    // Rows are added once here; after this only the converted column changes.
    for (const auto &row : model_.rows())
        lvConvert->addTopLevelItem(new QTreeWidgetItem(QStringList{row.original, row.converted}));
    layout->addWidget(lvConvert, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *help = new QPushButton(QStringLiteral("Help"), this);
    ok->setDefault(true);
    for (QPushButton *b : {ok, cancel, help}) buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { model_.pressHelp(); });
    connect(cmdLeft, &QPushButton::clicked, this, [this] {
        model_.pressLeft();
        showSplitPoint();
    });
    connect(cmdRight, &QPushButton::clicked, this, [this] {
        model_.pressRight();
        showSplitPoint();
    });
    // The first draw shows the model's starting split.
    showSplitPoint();
}

void LinkConverterDialog::run(IndexTable &index, QWidget *owner) {
    LinkConverterDialog dialog(index, owner);
    // Its list is read letting events run: a window closed meanwhile wants no dialog.
    if (g().flags.closing) return;
    // Opens at its minimum size, centred in the free area of the primary screen.
    dialog.resize(dialog.minimumSize());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    dialog.exec();
}

void LinkConverterDialog::showSplitPoint() {
    lblAbs->setText(model_.absoluteSection());
    lblRel->setText(model_.rest());
    lblAbs->adjustSize();
    lblRel->adjustSize();
    lblAbs->move(0, 0);
    // The black half starts where the red half ends, so the arrow marks the join: a red half 120
    // pixels wide puts the arrow at 118.
    lblRel->move(lblAbs->width(), 0);
    lblArrow->adjustSize();
    lblArrow->move(qMax(0, lblRel->x() - 2), lblAbs->height());
    // Bounded by both counts, so a difference between the number of model rows and tree items
    // cannot index past either.
    for (int i = 0; i < lvConvert->topLevelItemCount() && i < model_.rows().size(); ++i)
        lvConvert->topLevelItem(i)->setText(1, model_.rows()[i].converted);
    cmdLeft->setEnabled(model_.leftEnabled);
    cmdRight->setEnabled(model_.rightEnabled);
}

void LinkConverterDialog::accept() {
    // pressOk runs before the dialog closes. The OK button reaches this override because its
    // connection to QDialog::accept calls the function virtually.
    model_.pressOk();
    QDialog::accept();
}

}  // namespace quill
