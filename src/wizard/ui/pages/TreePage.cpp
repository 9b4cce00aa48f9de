// The window's page "9 - View and Edit Indexes": the place of the index tree editor.
#include "wizard/ui/MainWindow.h"

#include "wizard/ui/pages/PageWidgets.h"

#include <QVBoxLayout>

namespace quill {

using namespace pageWidgets;

QWidget *MainWindow::buildTreePage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(label(QStringLiteral("Review and change the indexes that have been created:")));
    treeHolder_ = new QWidget;
    treeHolder_->setObjectName(QStringLiteral("treeEditorHolder"));
    auto *holder = new QVBoxLayout(treeHolder_);
    holder->setContentsMargins(0, 0, 0, 0);
    l->addWidget(treeHolder_, 1);
    return page;
}

}  // namespace quill
