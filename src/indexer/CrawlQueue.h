// The crawl queue: the rows of the indexing progress list. One row per queued address, appended
// at the end and never reordered; the crawl takes the rows "To Be Indexed" in list order. The
// window's progress list shows these rows; the indexer is the only writer besides a reset.
#pragma once

#include "settings/Hook.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <vector>

namespace quill {

// Where a row stands in the crawl. A row starts waiting, passes through the states under way
// while its page is fetched and read, and ends in one of the others.
enum class CrawlState : quint8 {
    ToBeIndexed,
    Retrieving,
    Indexing,
    Finishing,  // stopped while under way: waits for its outcome
    Indexed,
    Skipped,
    SkippedNoindex,
    SkippedSameFile,
    ErrorOpeningPage,
    Forbidden,    // HTTP 403
    NotFound,     // HTTP 404
    ServerError,  // HTTP 500
    // Led by a redirect to a page listed already, in its own row or as the page another row
    // was led to: the failure says where.
    SkippedSamePage,
    SkippedOwnSearchPage,  // a search page this program wrote: never a page of the site
};

// The text the progress list, the reports and the exports show for a state. A failure (what
// went wrong opening the page, or where a redirect led) is shown with "Error Opening Page" and
// "Skipped - Same Page" only.
QString CrawlStateText(CrawlState state, const QString &failure = {});
// A row's status with its reason ("Error Opening Page: Connection refused"), as a page that was
// not indexed is reported and shown.
QString StatusWithReason(const QString &status, const QString &reason);
// True while the row waits or its page is being fetched and read; false once it has its outcome.
bool CrawlStateUnderWay(CrawlState state);

class CrawlQueue {
public:
    struct Row {
        QString address;                             // column "Page": the address as queued
        CrawlState state = CrawlState::ToBeIndexed;  // column "Status"
        bool absolute = false;  // hidden third column: store the address as written, never relative
        QString iconKey;        // key of the window's image list
        QString failure;        // shown in the status of a page that could not be opened
        // Column "Status" as shown.
        QString status() const { return CrawlStateText(state, failure); }
    };

    // Rows are numbered from 1, as the progress list numbers them.
    int count() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.isEmpty(); }
    const Row &row(int n) const { return rows_[n - 1]; }
    const QList<Row> &rows() const { return rows_; }
    // The number of rows "To Be Indexed", kept as rows come and change.
    int waiting() const { return waiting_; }

    // Appends a row and returns its number.
    int append(const Row &row);
    void setState(int n, CrawlState state, const QString &failure = {});
    void setIconKey(int n, const QString &key);
    // Gives row n another address (the start page that answered from elsewhere); the duplicate
    // test knows it by the new one from then on.
    void setAddress(int n, const QString &address);
    // Lists another address of a row's page, where a redirect led: a link to it, or another
    // redirect to it, is a duplicate from then on. Takes the key (see key()).
    void addKey(const QString &key) { ++keys_[key]; }
    // Appends a row whose duplicate key (see key()) the caller has already made.
    int append(const Row &row, const QString &key);
    // Why row n's page was not indexed, beside its status ("Connection refused"); often empty.
    // Set before the status it explains, so a view following the status finds it there.
    QString reason(int n) const { return reasons_.value(n); }
    void setReason(int n, const QString &reason);
    // Row n's status with its reason, as the command line reports it and the window shows it.
    QString statusWithReason(int n) const { return StatusWithReason(row(n).status(), reason(n)); }
    // Removes every row (a new run, or a reset of the project) and forgets the links seen.
    void clear();

    // True when a row with this address exists (see key()). Kept as a keyed set beside the rows
    // so a large crawl does not rescan the list for every link it finds.
    bool contains(const QString &address) const;
    bool containsKey(const QString &key) const { return keys_.contains(key); }
    // The form in which two spellings of one address are one: the scheme and the host in lower
    // case, and the hexadecimal digits of an escape in upper case ("%c3" is "%C3"). A path keeps
    // its letter case, as a disk and a web server tell "FAQ.html" from "faq.html".
    static QString key(const QString &address);

    // True the first time a link (fragment already cut off) is offered from a page in `folder`.
    // What a link adds to the queue depends only on the two and on the run's settings, and a
    // second offer can add nothing the first did not, so the crawl handles each pair once: a
    // site repeats its menus on every page. Checking a pair seen before allocates nothing.
    bool firstLink(const QString &folder, QStringView link);
    // Forgets the pairs seen (the start of a run's crawl, when its start folder is known).
    void forgetLinks();

    // The row the list shows as selected (0: none) and whether the list has the keyboard focus.
    int selectedRow = 0;
    bool hasFocus = false;
    // The row the crawl is reading (1-based; 0 before a run's first). The crawl sets it; the
    // window follows it and keeps it from being skipped.
    int currentRow = 0;

    // "Do Not Index This Page" on a waiting row: it is never taken. Returns false when the row is
    // not waiting (or is the row being fetched, which the caller passes as busyRow).
    bool skipRow(int n, int busyRow, const QString &skippedIcon);

    // Raised after a row was added or changed (row number) and after clear() (0), so a view can
    // follow the model.
    Hook<int> onChanged;

private:
    void changed(int n) const { onChanged(n); }
    QHash<int, QString> reasons_;  // row number -> reason, for the few rows that have one
    QList<Row> rows_;
    int waiting_ = 0;  // rows "To Be Indexed"
    QHash<QString, int> keys_;  // key() of an address -> number of rows with it

    // The pairs seen: a link's text behind two characters that number its folder, kept one
    // after another in linkText_, and found through a table of their hashes (open addressing,
    // a power of two of slots, at most half of them used): a look-up reads one slot and, when
    // the hash matches, the text.
    struct LinkSlot {
        size_t hash = 0;
        size_t offset = 0;   // of the pair in linkText_
        quint32 length = 0;  // 0: an empty slot (a pair has at least its two folder characters)
    };
    bool linkListed(size_t hash, QStringView link) const;
    void addLinkSlot(const LinkSlot &slot);
    QHash<QString, quint32> folders_;
    QString lastFolder_;
    quint32 lastFolderId_ = 0;
    std::vector<char16_t> linkText_;
    std::vector<LinkSlot> linkSlots_;
    size_t linksSeen_ = 0;
};

}  // namespace quill
