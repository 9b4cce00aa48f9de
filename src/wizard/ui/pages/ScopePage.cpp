// The window's page "3 - Number of Pages to Index": the scope and the exclude list.
#include "wizard/ui/MainWindow.h"

#include "settings/Globals.h"
#include "wizard/ui/pages/PageWidgets.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quill {

using namespace pageWidgets;

// Builds the scope page: three radio options that set the crawl scope, and an exclude list with
// its buttons whose selection and current row are copied into excludeList_.
QWidget *MainWindow::buildScopePage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(label(QStringLiteral("Select how many pages you wish to index:")));
    const QStringList captions{
        QStringLiteral("&Index every linked page on this domain only. Pages on other web sites will not be indexed."),
        QStringLiteral("Index every linked page on this domain, but only at this level or &deeper.  Pages on other web sites will not be indexed."),
        QStringLiteral("Index &every page found, regardless of domain.")};
    auto *group = new QButtonGroup(page);
    // Each index is both the group id and the CrawlScope value, so the caption order fixes which
    // scope each option sets.
    for (int i = 0; i < 3; ++i) {
        // Option texts do not wrap by themselves: the second sentence goes on its own line.
        QString shown = captions[i];
        // In the first caption, cut lands on the space before "Pages". left(cut) ends at "only.",
        // and mid(cut + 1) drops that space. The second caption has two spaces, so left(cut) keeps
        // one trailing space, which trimmed() removes. The third caption has no match, so cut is
        // -1 and the text is left as is.
        const qsizetype cut = shown.indexOf(QLatin1String(" Pages on other"));
        if (cut > 0) shown = shown.left(cut).trimmed() + QLatin1Char('\n') + shown.mid(cut + 1);
        scope_[i] = new QRadioButton(shown);
        scope_[i]->setObjectName(QStringLiteral("w7opt%1").arg(i));
        group->addButton(scope_[i], i);
        l->addWidget(scope_[i]);
        connect(scope_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // Captures only i. The scope is written to the global wizard state together with the
            // flags.
            if (on) act([i] { g().wizard.setScope(CrawlScope(i), g().flags); });
        });
    }
    l->addSpacing(6);
    l->addWidget(label(QStringLiteral("Do not index these pages:")));
    excludeBox_ = new QListWidget;
    excludeBox_->setObjectName(QStringLiteral("lstExcludeList"));
    excludeBox_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(excludeBox_, &QListWidget::itemSelectionChanged, this, [this] {
        // As on the page list: while refreshing_ is set, changes are ignored so the box's
        // repopulation does not overwrite excludeList_'s selection, and rows are copied by index,
        // so both must keep the same order.
        if (refreshing_) return;
        for (int i = 0; i < excludeBox_->count(); ++i)
            excludeList_->setSelected(i, excludeBox_->item(i)->isSelected());
        excludeList_->current = excludeBox_->currentRow();
    });
    connect(excludeBox_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Keeps current in step when the current row moves without a selection change. The stored
        // value is -1 when there is no current row.
        if (!refreshing_) excludeList_->current = row;
    });
    l->addWidget(excludeBox_, 1);
    excludeAddFile_ = button(QStringLiteral("&Add Files"), QStringLiteral("cmdExcludeAddFilesXP"));
    excludeAddFolder_ = button(QStringLiteral("Add F&older"), QStringLiteral("cmdExcludeAllXP"));
    excludeAddUrl_ = button(QStringLiteral("Add &URL"), QStringLiteral("cmdExcludeAddURLXP"));
    mark_ = button(QStringLiteral("* A&ll *"), QStringLiteral("cmdMark"));
    // Not Alt+E: "Index &every page found" has it.
    edit_ = button(QStringLiteral("Edi&t"), QStringLiteral("cmdEdit"));
    excludeRemove_ = button(QStringLiteral("&Remove"), QStringLiteral("cmdExcludeRemove"));
    connect(excludeAddFile_, &QPushButton::clicked, this, [this] { act([this] { excludeList_->addFiles(); }); });
    connect(excludeAddFolder_, &QPushButton::clicked, this, [this] { AddExcludeFolder(); });
    connect(excludeAddUrl_, &QPushButton::clicked, this, [this] { AddExcludeURL(); });
    connect(mark_, &QPushButton::clicked, this, [this] { act([this] { excludeList_->markToggle(); }); });
    connect(excludeRemove_, &QPushButton::clicked, this, [this] { act([this] { excludeList_->remove(); }); });
    connect(edit_, &QPushButton::clicked, this, [this] {
        // Edit needs some selected row, but it opens the current row's entry, which need not be
        // one of the selected rows.
        if (excludeList_->selectedRows().isEmpty()) return;
        QInputDialog box(this);
        box.setWindowTitle(QStringLiteral("Edit URL"));
        // value() instead of indexing, so a current of -1 or past the end fills the box with an
        // empty string rather than reading out of range.
        box.setTextValue(excludeList_->entries().value(excludeList_->current));
        // Wide enough to read an address whole while it is edited.
        if (auto *line = box.findChild<QLineEdit *>())
            line->setMinimumWidth(line->fontMetrics().averageCharWidth() * 80);
        // Cancel leaves the list untouched. Any accepted dialog reaches editCurrent, even with the
        // text unchanged.
        if (box.exec() != QDialog::Accepted) return;
        // The text is read here and captured by value, because the dialog is a local that goes
        // away when this handler returns.
        const QString text = box.textValue();
        act([this, text] { excludeList_->editCurrent(text); });
    });
    // Add buttons go left of the stretch; the mark, edit and remove buttons go right of it.
    auto *row = new QHBoxLayout;
    for (QPushButton *b : {excludeAddFile_, excludeAddFolder_, excludeAddUrl_}) row->addWidget(b);
    row->addStretch();
    for (QPushButton *b : {mark_, edit_, excludeRemove_}) row->addWidget(b);
    l->addLayout(row);
    return page;
}

}  // namespace quill
