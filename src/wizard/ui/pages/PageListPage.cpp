// The window's page "2,3 - Add Individual Pages": the list of chosen pages and its buttons.
#include "wizard/ui/MainWindow.h"

#include "wizard/ui/pages/PageWidgets.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

using namespace pageWidgets;

// Builds the page-list page: a multi-select list whose selection and current row are copied into
// pageList_, plus add buttons on the left and remove/move buttons on the right.
QWidget *MainWindow::buildPageListPage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(label(QStringLiteral("Select the pages to index:")));
    pageListBox_ = new QListWidget;
    pageListBox_->setObjectName(QStringLiteral("lstPageList"));
    pageListBox_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(pageListBox_, &QListWidget::itemSelectionChanged, this, [this] {
        // While refreshing_ is set, selection changes are ignored, so the box's own repopulation
        // does not overwrite the selection held in pageList_.
        if (refreshing_) return;
        // Selection is copied row by row by index. This only works if the box's rows match
        // pageList_'s entries one to one and in the same order.
        for (int i = 0; i < pageListBox_->count(); ++i)
            pageList_->setSelected(i, pageListBox_->item(i)->isSelected());
        // currentRow() is -1 when the box has no current item, and that -1 is stored as is.
        pageList_->current = pageListBox_->currentRow();
    });
    // The current row can move without any selection change, for example Ctrl with an arrow key.
    // This keeps current in step in that case too.
    connect(pageListBox_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!refreshing_) pageList_->current = row;
    });
    l->addWidget(pageListBox_, 1);
    addFile_ = button(QStringLiteral("&Add Files"), QStringLiteral("cmdAddFileXP"), QStringLiteral("Add Page From File"));
    addFolder_ = button(QStringLiteral("Add F&older"), QStringLiteral("cmdAddFolderXP"));
    addUrl_ = button(QStringLiteral("Add &URL"), QStringLiteral("cmdAddURLXP"), QStringLiteral("Add Page From Internet"));
    remove_ = button(QStringLiteral("&Remove"), QStringLiteral("cmdRemove"), QStringLiteral("Remove Selected Page"));
    up_ = button(QStringLiteral("U&p"), QStringLiteral("cmdUp"), QStringLiteral("Move Page Up"));
    down_ = button(QStringLiteral("&Down"), QStringLiteral("cmdDown"), QStringLiteral("Move Page Down"));
    connect(addFile_, &QPushButton::clicked, this, [this] { act([this] { pageList_->addFiles(); }); });
    // Add Folder and Add URL call their handlers directly, without wrapping them in act, unlike
    // the other four buttons.
    connect(addFolder_, &QPushButton::clicked, this, [this] { AddFolderPages(); });
    connect(addUrl_, &QPushButton::clicked, this, [this] { AddInternetPage(); });
    connect(remove_, &QPushButton::clicked, this, [this] { act([this] { pageList_->remove(); }); });
    connect(up_, &QPushButton::clicked, this, [this] { act([this] { pageList_->up(); }); });
    connect(down_, &QPushButton::clicked, this, [this] { act([this] { pageList_->down(); }); });
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("picHoldStep23"));
    // The three add buttons sit left of the stretch, and Remove, Up and Down sit right of it.
    for (QPushButton *b : {addFile_, addFolder_, addUrl_}) row->addWidget(b);
    row->addStretch();
    for (QPushButton *b : {remove_, up_, down_}) row->addWidget(b);
    l->addLayout(row);
    l->addWidget(label(QStringLiteral("Note: Links to other pages will not be followed.")));
    return page;
}

}  // namespace quill
