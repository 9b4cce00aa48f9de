/*
 * Shows the crawl queue's rows in a two-column table with a line of counts under it. ProgressModel
 * reads each cell straight from the queue, gathers the rows changed or added between flushes, and
 * keeps per-row outcomes so the indexed and not-indexed counts change by difference. ProgressList
 * hears of each queue change through the queue's hook and passes it to the model. It then flushes
 * at once, or, while batching reports a crawl, arms a single-shot timer so the view is told at
 * most once per kRefreshMs. After each flush it scrolls to the followed row unless the user has
 * scrolled it away, and rewrites the counts label.
 */
#include "wizard/ui/ProgressList.h"

#include "settings/Globals.h"
#include "wizard/ui/PageIcons.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace quill::ui {

// ---------------------------------------------------------------------------------------------
// The model

ProgressModel::ProgressModel(const CrawlQueue &queue, QObject *parent) : QAbstractTableModel(parent), queue_(queue) {}

int ProgressModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : shown_; }

int ProgressModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

QVariant ProgressModel::data(const QModelIndex &index, int role) const {
    const int n = index.row() + 1;
    // A row the view knows of but the queue no longer holds gives an empty value, so the queue is
    // never read past its end.
    if (!index.isValid() || n > shown_ || n > queue_.count()) return {};
    const CrawlQueue::Row &row = queue_.row(n);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return index.column() == 0 ? row.address : queue_.statusWithReason(n);
    case Qt::DecorationRole:
        if (index.column() == 0) return PageIcon(row.iconKey);
        return {};
    default: return {};
    }
}

QVariant ProgressModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QStringLiteral("Page") : QStringLiteral("Status");
}

void ProgressModel::noteChanged(int n) {
    // Removed rows cannot be told to the view as changes, so an emptied or shortened queue resets
    // the whole model.
    if (n == 0 || queue_.count() < shown_) {
        restart();
        return;
    }
    count(n);
    // Rows beyond those shown are still counted, but they reach the view as insertions in flush(),
    // not as changes.
    if (n <= shown_) {
        changedFrom_ = qMin(changedFrom_, n);
        changedTo_ = qMax(changedTo_, n);
    }
}

// Each row's last counted outcome is kept, so a change adjusts the totals by difference. For
// example, a row going from Indexed to NotIndexed takes 1 from indexed and adds 1 to notIndexed.
// Rows first seen here start as UnderWay.
void ProgressModel::count(int n) {
    if (n < 1 || n > queue_.count()) return;
    if (int(outcomes_.size()) < n) outcomes_.resize(size_t(n), UnderWay);
    const CrawlState state = queue_.row(n).state;
    const Outcome now = CrawlStateUnderWay(state) ? UnderWay : state == CrawlState::Indexed ? Indexed : NotIndexed;
    Outcome &was = outcomes_[size_t(n - 1)];
    if (was == now) return;
    counts_.indexed += int(now == Indexed) - int(was == Indexed);
    counts_.notIndexed += int(now == NotIndexed) - int(was == NotIndexed);
    was = now;
}

void ProgressModel::restart() {
    beginResetModel();
    shown_ = 0;
    // A from greater than to marks an empty change range.
    changedFrom_ = 1 << 30;
    changedTo_ = 0;
    outcomes_.clear();
    counts_ = {};
    // Rows already in a queue the view has not seen (a queue filled before the window came).
    for (int n = 1; n <= queue_.count(); ++n) count(n);
    endResetModel();
}

bool ProgressModel::flush() {
    bool told = false;
    if (changedFrom_ <= changedTo_) {
        const int to = qMin(changedTo_, shown_);
        // Only the span between the first and last changed rows is sent, as one signal over both
        // columns. Rows 3 and 7 changed give one signal covering rows 3 to 7, including the
        // unchanged rows 4 to 6.
        if (changedFrom_ <= to) emit dataChanged(index(changedFrom_ - 1, 0), index(to - 1, 1));
        changedFrom_ = 1 << 30;
        changedTo_ = 0;
        told = true;
    }
    if (shown_ < queue_.count()) {
        // Model rows are 0-based. With 5 rows shown and 8 queued, rows 5 to 7 are inserted.
        beginInsertRows({}, shown_, queue_.count() - 1);
        shown_ = queue_.count();
        endInsertRows();
        told = true;
    }
    return told;
}

// ---------------------------------------------------------------------------------------------
// The view

namespace {

// The table view whose Status column keeps the width the user gave it: the Page column takes
// the rest of the viewport.
class ProgressView : public QTreeView {
public:
    ProgressView() {
        header()->setStretchLastSection(false);
        header()->setSectionResizeMode(QHeaderView::Interactive);
        header()->setMinimumSectionSize(40);
        // fitColumns resizes sections itself, and fitting_ keeps those resizes from being taken as
        // the user's.
        connect(header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
            if (fitting_) return;
            // The line between the columns is the Page column's edge: moving it gives the Status
            // column what the Page column loses. The Status column's own edge sets its width.
            statusWidth_ = section == 0 ? viewport()->width() - size : size;
            fitColumns();
        });
    }

protected:
    bool viewportEvent(QEvent *event) override {
        if (event->type() == QEvent::Resize) fitColumns();
        return QTreeView::viewportEvent(event);
    }

private:
    void fitColumns() {
        if (fitting_ || !model() || model()->columnCount() < 2) return;
        fitting_ = true;
        const int least = header()->minimumSectionSize();
        const int width = viewport()->width();
        // Keeps both columns at least the minimum width. On a viewport of 60 with a minimum of 40,
        // Status gets 40 and Page also gets 40, so the columns overflow the viewport.
        statusWidth_ = qBound(least, statusWidth_, qMax(least, width - least));
        header()->resizeSection(1, statusWidth_);
        header()->resizeSection(0, qMax(least, width - statusWidth_));
        fitting_ = false;
    }

    int statusWidth_ = 130;
    bool fitting_ = false;
};

}  // namespace

ProgressList::ProgressList(CrawlQueue &queue, std::function<bool()> batching, QWidget *parent)
    : QWidget(parent), queue_(queue), batching_(std::move(batching)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    model_ = new ProgressModel(queue, this);
    view_ = new ProgressView;
    view_->setObjectName(QStringLiteral("ctlListView"));
    view_->setModel(model_);
    view_->setRootIsDecorated(false);
    view_->setItemsExpandable(false);
    view_->setUniformRowHeights(true);
    view_->setAllColumnsShowFocus(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(view_, 1);
    counts_ = new QLabel;
    counts_->setObjectName(QStringLiteral("lblCounts"));
    counts_->setTextFormat(Qt::PlainText);
    layout->addWidget(counts_);

    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = view_->selectionModel()->selectedRows();
        // selectedRow is 1-based, and 0 means no row is selected.
        queue_.selectedRow = rows.isEmpty() ? 0 : rows.first().row() + 1;
    });
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // A scroll of the user's: the list follows again once the followed row is back in sight.
        if (!ownScroll_) following_ = rowInSight(followedRow());
    });
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { refresh(true); });
    sinceFlush_.start();
    changes_ = queue.onChanged.connect([this](int n) { noteChanged(n); });
    noteChanged(0);
}

ProgressList::~ProgressList() = default;

void ProgressList::noteChanged(int n) {
    const bool emptied = n == 0 || queue_.count() < model_->rowCount();
    // The scroll caused by a reset is not the user's, and an emptied list starts following again.
    if (emptied) ownScroll_ = true;
    model_->noteChanged(n);
    if (emptied) {
        ownScroll_ = false;
        following_ = true;
    }
    // With no batching function, or no crawl running, the view is told at once. Otherwise the
    // timer is started only if idle, so a burst of changes costs one refresh.
    if (!batching_ || !batching_()) refresh(true);
    else if (!timer_->isActive()) timer_->start(kRefreshMs);
}

void ProgressList::refresh(bool force) {
    // An unforced call during a crawl waits until kRefreshMs have passed since the last flush.
    if (!force && batching_ && batching_() && sinceFlush_.elapsed() < kRefreshMs) return;
    if (!model_->pending() && !force) return;
    timer_->stop();
    sinceFlush_.restart();
    ownScroll_ = true;
    model_->flush();
    ownScroll_ = false;
    keepInSight();
    showCounts();
}

int ProgressList::followedRow() const {
    const int current = queue_.currentRow;
    // The queue's current row is followed only while indexing and only once the view shows it;
    // otherwise the last shown row is followed.
    if (g().flags.indexState == IndexState::Indexing && current >= 1 && current <= model_->rowCount()) return current;
    return model_->rowCount();
}

bool ProgressList::rowInSight(int row) const {
    // A row the view does not have counts as in sight, so it never turns following off.
    if (row < 1 || row > model_->rowCount()) return true;
    const QRect rect = view_->visualRect(model_->index(row - 1, 0));
    return rect.isValid() && rect.bottom() >= 0 && rect.top() < view_->viewport()->height();
}

void ProgressList::keepInSight() {
    const int row = followedRow();
    if (!following_ || row < 1) return;
    ownScroll_ = true;
    view_->scrollTo(model_->index(row - 1, 0), QAbstractItemView::EnsureVisible);
    ownScroll_ = false;
}

void ProgressList::showCounts() {
    const ProgressModel::Counts c = model_->counts();
    const QString text = model_->rowCount() == 0
                             ? QString()
                             : QStringLiteral("%1 indexed, %2 not indexed, %3 waiting").arg(c.indexed).arg(c.notIndexed).arg(c.waiting);
    if (counts_->text() != text) counts_->setText(text);
}

// When the point is on no row, the selected row is used instead. The chosen row is then selected,
// so the menu acts on a highlighted row.
int ProgressList::rowAt(const QPoint &at) {
    QModelIndex index = view_->indexAt(at);
    if (!index.isValid()) {
        const QModelIndexList rows = view_->selectionModel()->selectedRows();
        if (!rows.isEmpty()) index = rows.first();
    }
    if (!index.isValid()) return 0;
    view_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return index.row() + 1;
}

}  // namespace quill::ui
