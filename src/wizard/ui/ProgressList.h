// The progress list of "8 - Create Indexes": the crawl queue's rows in a table view, with the
// counts the command line prints below it.
//
// A large site queues thousands of rows within its first pages and changes a row several times
// per page. A list that took each change as it came spent far more time laying itself out and
// scrolling than the crawl spent on the pages, so the view here reads the rows straight from
// the queue and hears of them in batches: while a crawl runs, the rows added and changed are
// told to the view a few times a second; at any other time at once.
#pragma once

#include "indexer/CrawlQueue.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QTreeView>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QTimer;

namespace quill::ui {

// The queue's rows as the view sees them: column 0 "Page" (the address, with the row's icon),
// column 1 "Status" with the row's reason, as the command line reports it; each cell's whole
// text is its tooltip, for a column too narrow to show it.
// Only the rows told by flush() exist for the view; their text is always the queue's own.
class ProgressModel : public QAbstractTableModel {
public:
    explicit ProgressModel(const CrawlQueue &queue, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Row n of the queue was added or changed; 0: the queue was emptied. An emptied (or
    // shortened) queue empties the view at once; anything else waits for flush().
    void noteChanged(int n);
    // Tells the view of the rows added and of those changed since the last flush, each in one
    // batch. True when there was anything to tell.
    bool flush();
    bool pending() const { return changedFrom_ <= changedTo_ || shown_ < queue_.count(); }

    // The counts the command line prints: rows with the outcome "Indexed", rows with any other
    // outcome, and rows waiting ("To Be Indexed").
    struct Counts {
        int indexed = 0, notIndexed = 0, waiting = 0;
    };
    Counts counts() const {
        Counts c = counts_;
        c.waiting = queue_.waiting();
        return c;
    }

private:
    enum Outcome : quint8 { UnderWay, Indexed, NotIndexed };
    void count(int n);
    void restart();

    const CrawlQueue &queue_;
    int shown_ = 0;                               // rows the view knows of
    int changedFrom_ = 1 << 30, changedTo_ = 0;   // rows changed since the last flush
    std::vector<Outcome> outcomes_;               // each row's as counted
    Counts counts_;
};

// The view with the counts under it. The Page column takes what room the Status column leaves;
// the line between them moves the Status column's edge, and the width the user gives it is kept
// as the window is resized.
class ProgressList : public QWidget {
    Q_OBJECT
public:
    // `batching` tells whether a crawl runs, so that changes wait for the next refresh.
    ProgressList(CrawlQueue &queue, std::function<bool()> batching, QWidget *parent = nullptr);
    ~ProgressList() override;

    QTreeView *view() const { return view_; }
    ProgressModel *model() const { return model_; }
    QLabel *countsLabel() const { return counts_; }

    // Brings the view up to date when a refresh is due (during a crawl a few times a second) or
    // when no crawl runs; force: at once.
    void refresh(bool force = false);
    // The row number (1-based) under a point of the view's viewport, else the row selected; 0:
    // neither. Selects the row it returns.
    int rowAt(const QPoint &at);

    // How often, at most, the view is told of a crawl's rows.
    static constexpr int kRefreshMs = 200;

private:
    void noteChanged(int n);
    // The row the list keeps in sight while the user has not scrolled it away: the row being
    // indexed during a crawl, else the last row.
    int followedRow() const;
    bool rowInSight(int row) const;
    void keepInSight();
    void showCounts();

    CrawlQueue &queue_;
    std::function<bool()> batching_;
    ProgressModel *model_ = nullptr;
    QTreeView *view_ = nullptr;
    QLabel *counts_ = nullptr;
    QTimer *timer_ = nullptr;
    QElapsedTimer sinceFlush_;
    bool following_ = true;
    bool ownScroll_ = false;
    Hook<int>::Connection changes_;  // last, so it goes first
};

}  // namespace quill::ui
