// The window's page "8 - Create Indexes": the progress list, its menu, Go and Stop. A row's icon
// is its page's file type, the web page's for pages without one, with the tick or cross of its
// outcome once it has one.
#include "wizard/ui/MainWindow.h"

#include "indexer/Crawler.h"
#include "settings/OsWrappers.h"
#include "wizard/PageCommands.h"
#include "wizard/ui/PageIcons.h"
#include "wizard/ui/pages/PageWidgets.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quill {

using namespace pageWidgets;

QWidget *MainWindow::buildProgressPage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    status_ = label(QStringLiteral("Indexing Pages - Please Wait ..."), false);
    status_->setObjectName(QStringLiteral("w5lbl"));
    QFont bold = status_->font();
    bold.setBold(true);
    status_->setFont(bold);
    go_ = toolButton(QStringLiteral("Rebuild"), QStringLiteral("cmdGo"), QStringLiteral("Rebuild Indexes"));
    skip_ = toolButton(QStringLiteral("Stop"), QStringLiteral("cmdSkip"), QStringLiteral("Stop Indexing Now"));
    connect(go_, &QToolButton::clicked, this, [this] { act([this] { main_->pressRebuild(); }); });
    connect(skip_, &QToolButton::clicked, this, [this] { act([this] { main_->pressStop(); }, WhileWorking::OnTheCrawl); });
    auto *top = new QHBoxLayout;
    top->addWidget(status_, 1);
    top->addWidget(go_);
    top->addWidget(skip_);
    l->addLayout(top);
    progress_ = new QTreeWidget;
    progress_->setObjectName(QStringLiteral("ctlListView"));
    progress_->setHeaderLabels({QStringLiteral("Page"), QStringLiteral("Status")});
    progress_->setRootIsDecorated(false);
    progress_->setUniformRowHeights(true);
    progress_->setSelectionMode(QAbstractItemView::SingleSelection);
    progress_->header()->setStretchLastSection(false);
    progress_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    progress_->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    progress_->setColumnWidth(1, 130);
    progress_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(progress_, &QTreeWidget::customContextMenuRequested, this, &MainWindow::progressContextMenu);
    connect(progress_, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem *> sel = progress_->selectedItems();
        IndexAdmin().queue().selectedRow = sel.isEmpty() ? 0 : progress_->indexOfTopLevelItem(sel.first()) + 1;
    });
    l->addWidget(progress_, 1);

    // A crawl from disk that meets a link from the site's root ("/b.html") explains once per run,
    // in a tip, why such pages may not be found.
    IndexAdmin().showHybridHint = [window = QPointer<MainWindow>(this)] {
        if (!window || !window->showTip) return;
        // The tip shows the ordinary pointer, not the run's busy one.
        const bool busy = QApplication::overrideCursor() != nullptr;
        if (busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
        window->showTip(QStringLiteral("HybridAbsRelLinkWarningMessage"));
        if (busy) QApplication::restoreOverrideCursor();
    };
    return page;
}

void MainWindow::refreshProgressRow(int n) {
    const CrawlQueue &q = IndexAdmin().queue();
    if (n == 0 || q.count() < progress_->topLevelItemCount()) {
        progress_->clear();
        n = 0;
    }
    // New rows are appended; a changed row is updated in place. The list follows the newest row
    // only while it is scrolled to its end, so a user who scrolled up to read stays there.
    const QScrollBar *bar = progress_->verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    while (progress_->topLevelItemCount() < q.count()) {
        const int row = progress_->topLevelItemCount() + 1;
        auto *item = new QTreeWidgetItem({q.row(row).address, q.row(row).status()});
        item->setIcon(0, ui::PageIcon(q.row(row).iconKey));
        progress_->addTopLevelItem(item);
        if (row == q.count() && atEnd) progress_->scrollToItem(item);
    }
    if (n >= 1 && n <= q.count()) {
        QTreeWidgetItem *item = progress_->topLevelItem(n - 1);
        item->setText(0, q.row(n).address);
        item->setText(1, q.row(n).status());
        item->setIcon(0, ui::PageIcon(q.row(n).iconKey));
    }
}

void MainWindow::progressContextMenu(const QPoint &at) {
    CrawlQueue &q = IndexAdmin().queue();
    // The menu acts on the row under the pointer: the indexer moves its own selected row to the
    // page it fetches, which need not be the row the list shows selected.
    QTreeWidgetItem *item = progress_->itemAt(at);
    if (!item) {
        const QList<QTreeWidgetItem *> sel = progress_->selectedItems();
        item = sel.isEmpty() ? nullptr : sel.first();
    }
    if (item) item->setSelected(true);
    const int row = item ? progress_->indexOfTopLevelItem(item) + 1 : 0;
    q.selectedRow = row;
    QMenu menu(this);
    QAction *open = menu.addAction(QStringLiteral("Open in Browser"));
    menu.addSeparator();
    QAction *skip = menu.addAction(QStringLiteral("Do Not Index This Page"));
    skip->setEnabled(pageCommands::CanSkipProgressRow(q, row));
    QAction *chosen = menu.exec(progress_->viewport()->mapToGlobal(at));
    if (chosen == open && row >= 1 && row <= q.count()) os::ShellOpenChecked(q.row(row).address);
    else if (chosen == skip) IndexAdmin().SkipRow(row);
}

}  // namespace quill
