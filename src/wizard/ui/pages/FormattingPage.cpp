// The window's page "7 - Font Formatting": the formatting rows and their dialogs.
#include "wizard/ui/MainWindow.h"

#include "settings/Globals.h"
#include "wizard/ui/pages/PageWidgets.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quill {

using namespace pageWidgets;

// Builds the formatting page: a three-column tree with one row per FormattingRows::Count, and
// Change and Change All buttons that open a dialog and then call refresh(). Every row starts with
// three empty columns, and nothing here fills in their text.
QWidget *MainWindow::buildFormattingPage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(label(QStringLiteral("Specify the formatting of the search engine if you're not using a template or stylesheet.")));
    l->addWidget(label(QStringLiteral("Or use these options to override formatting or specify actual style classes.")));
    formatting_ = new QTreeWidget;
    formatting_->setObjectName(QStringLiteral("lvFont"));
    formatting_->setHeaderLabels({QStringLiteral("Item"), QStringLiteral("Setting"), QStringLiteral("Details")});
    formatting_->setRootIsDecorated(false);
    formatting_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    formatting_->setSelectionBehavior(QAbstractItemView::SelectRows);
    formatting_->setColumnWidth(0, 140);
    formatting_->setColumnWidth(1, 80);
    // Rows are made once, in order. selectedFormattingRows numbers them from 1 by position, so
    // "row 9" is always the ninth item.
    for (int r = 1; r <= FormattingRows::Count; ++r) formatting_->addTopLevelItem(new QTreeWidgetItem(QStringList(3, QString())));
    // A double click goes through changeFormatting(true). That path picks the dialog by whether
    // the selection contains row 9, not by whether it is row 9 alone.
    connect(formatting_, &QTreeWidget::itemDoubleClicked, this, [this] { changeFormatting(true); });
    l->addWidget(formatting_, 1);
    change_ = button(QStringLiteral("&Change"), QStringLiteral("cmdChange"));
    changeAll_ = button(QStringLiteral("Change &All"), QStringLiteral("cmdChangeAll"));
    connect(change_, &QPushButton::clicked, this, [this] { changeFormatting(false); });
    connect(changeAll_, &QPushButton::clicked, this, [this] {
        // Everything is selected before the font dialog, and it stays selected afterwards. The
        // background dialog is never offered here, even though row 9 is now selected.
        formatting_->selectAll();
        // The dialog hooks may be empty. An empty hook is skipped, and refresh() still runs.
        if (showFontDialog) showFontDialog();
        refresh();
    });
    auto *row = new QHBoxLayout;
    row->addWidget(change_);
    row->addWidget(changeAll_);
    row->addStretch();
    l->addLayout(row);
    return page;
}

// Returns one-based row numbers in tree order. For example, selecting the first and third items
// gives {1, 3}; selecting nothing gives an empty list.
QList<int> MainWindow::selectedFormattingRows() const {
    QList<int> rows;
    for (int r = 0; r < formatting_->topLevelItemCount(); ++r)
        if (formatting_->topLevelItem(r)->isSelected()) rows << r + 1;
    return rows;
}

void MainWindow::changeFormatting(bool doubleClick) {
    const QList<int> rows = selectedFormattingRows();
    // The double-click path has no empty check. With nothing selected, rows lacks 9, so the font
    // dialog opens.
    if (doubleClick) {
        if (rows.contains(9)) {
            if (showBackgroundDialog) showBackgroundDialog();
        } else if (showFontDialog) {
            showFontDialog();
        }
    } else if (rows.isEmpty()) {
        // Change with nothing selected leaves before refresh(), so nothing is redrawn.
        return;
    } else if (rows == QList<int>{9}) {
        if (showBackgroundDialog) showBackgroundDialog();
    } else if (showFontDialog) {
        showFontDialog();
    }
    // Runs after whichever dialog was chosen, and also when its hook was empty.
    refresh();
}

}  // namespace quill
