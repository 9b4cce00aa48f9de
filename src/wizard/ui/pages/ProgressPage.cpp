// The window's page "8 - Create Indexes": the progress list, its menu, Go and Stop. A row's icon
// is its page's file type, the web page's for pages without one, with the tick or cross of its
// outcome once it has one.
#include "wizard/ui/MainWindow.h"

#include "indexer/Crawler.h"
#include "settings/OsWrappers.h"
#include "wizard/PageCommands.h"
#include "wizard/ui/ProgressList.h"
#include "wizard/ui/pages/PageWidgets.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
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
    // The list hears of a crawl's rows in batches while the crawl runs; see ProgressList.
    progress_ = new ui::ProgressList(IndexAdmin().queue(), [] { return g().flags.indexState == IndexState::Indexing; });
    connect(progress_->view(), &QWidget::customContextMenuRequested, this, &MainWindow::progressContextMenu);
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

void MainWindow::progressContextMenu(const QPoint &at) {
    CrawlQueue &q = IndexAdmin().queue();
    // The menu acts on the row under the pointer: the indexer moves its own selected row to the
    // page it fetches, which need not be the row the list shows selected.
    const int row = progress_->rowAt(at);
    q.selectedRow = row;
    QMenu menu(this);
    QAction *open = menu.addAction(QStringLiteral("Open in Browser"));
    menu.addSeparator();
    QAction *skip = menu.addAction(QStringLiteral("Do Not Index This Page"));
    skip->setEnabled(pageCommands::CanSkipProgressRow(q, row));
    QAction *chosen = menu.exec(progress_->view()->viewport()->mapToGlobal(at));
    if (chosen == open && row >= 1 && row <= q.count()) os::ShellOpenChecked(q.row(row).address);
    else if (chosen == skip) IndexAdmin().SkipRow(row);
}

}  // namespace quill
