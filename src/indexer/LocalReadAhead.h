// Reading ahead from disk: while the crawl takes the steps of one page, the next waiting pages of
// its queue are looked up, read, decoded and parsed on other threads. The crawl still takes its
// rows one at a time and in order. What is read ahead is only what the file and its text alone
// decide (the file's facts, its bytes, its parse); the crawl checks those in its turn exactly as
// it checks a file it reads itself, and takes the page's steps on its own thread.
#pragma once

#include "indexer/AnswerHead.h"
#include "indexer/HtmlParser.h"
#include "settings/RegularFile.h"

#include <QHash>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quill {

// What the file system says of a local page's file, and the page read from it.
struct LocalPage {
    QString path;
    bool exists = false;
    QString lookFailure;  // why the name led to no file, in the system's words, when it does not exist
    QString unreadable;  // why the file is not to be read; empty when it may be
    QString canonical;   // its canonical path, looked up when it may be read
    FileIdentity identity;  // its device and inode, as the look found them
    bool lookedAt = false;  // the look needs no repeating before the file is opened
    bool read = false;   // the bytes were read (and parsed)
    QString readFailure;
    ParsedPage parsed;
    // Of a file read by its bytes (its name gives no type): what they are. Bytes that are no
    // page are kept here, unparsed, for the crawl to read as what they are.
    AnswerType type;
    QByteArray bytes;
};

// The real paths of folders, each looked up once: a crawl reads many files of one folder. Kept
// for one crawl at most, so a folder changed between two crawls is looked up anew.
class RealFolders {
public:
    // The canonical path of a file that is no symbolic link (its name then adds nothing to
    // resolve): its folder's canonical path and its name. Empty when the folder is gone.
    // `kernelFile`, when given, gets why no file of that folder is read as a page: the folder is
    // on one of the kernel's own file systems (/proc, /sys, ...) or under /dev, where files
    // stat() calls regular hold the state of the machine and of this run (its environment);
    // empty when it is an ordinary folder.
    QString realPathOfFile(const QString &path, QString *kernelFile = nullptr);
    void clear() { folders_.clear(); }

private:
    struct Folder {
        QString real;    // canonical path; empty when gone
        QString kernel;  // why its files are not read; empty for an ordinary folder
    };
    QHash<QString, Folder> folders_;
};

// The canonical path of a local file or folder (every symbolic link, "." and ".." resolved), its
// name held as LocalFileName reads it; empty when it cannot be resolved.
QString CanonicalLocalPath(const QString &path);

// Why no file in the folder `realFolder` (a canonical path) is read as a page: it is on a
// file system of the kernel's, or under /dev. Empty for an ordinary folder. One statfs(). The
// read judges the file it opened as well (KernelFileReason): this look names the folder early.
QString KernelFolderReason(const QString &realFolder);

// Looks at the local file at file.path as the crawl does before it reads one: whether it exists
// (and when not, the system's reason: missing, a path too long, a folder that may not be
// searched), why it may not be read (missing, not a regular file, larger than maxBytes, a file
// of the kernel's own file systems however it is reached), and, when it may, its canonical
// path. A file that is no symbolic link takes one look, and its folder's real path and file
// system are looked up once in `folders`.
void LookAtLocalFile(LocalPage &file, qint64 maxBytes, RealFolders &folders);

class LocalReadAhead {
public:
    struct Candidate {
        int row;
        QString address;  // as the row holds it
        QString path;     // the local file it names
        bool byBytes = false;  // its name gives no type: its bytes tell whether it is a page
    };

    LocalReadAhead();
    ~LocalReadAhead();
    LocalReadAhead(const LocalReadAhead &) = delete;
    LocalReadAhead &operator=(const LocalReadAhead &) = delete;

    // Lets go of the pages whose rows `wanted` no longer accepts.
    void prune(const std::function<bool(int row, const QString &address)> &wanted);
    // Whether pages are to be started now: enough of them have been taken since the last start.
    bool wantsMore() const;
    // Whether another page may be started: fewer than several pages per thread are held.
    bool hasRoom() const;
    // Starts reading the candidate's file as an HTML page with the given settings, and no file
    // larger than maxBytes, once flushed; one read by its bytes is parsed only when they are a
    // page's (sniffAnswer). False, starting nothing, when the files held would pass some tens of
    // megabytes (one page is always let start when none is held).
    bool start(const Candidate &candidate, const ParseSettings &settings, qint64 maxBytes);
    // Hands the pages started since the last flush to the threads.
    void flush();
    // True when a page of this row and address is held.
    bool holds(int row, const QString &address) const;
    // Waits for the row's page and lets go of it. While the wait lasts, `keepWaiting` is asked
    // now and then (it may let events run); when it says no, the page is given up and null
    // returned.
    std::shared_ptr<LocalPage> take(int row, const std::function<bool()> &keepWaiting);
    // Keeps a parse the crawl is done with, for a later page to be parsed into.
    void recycle(ParsedPage &&page);
    // Lets go of every page and cancels what is being read.
    void clear();
    // Lets go of every page and ends the threads, and with them the buffers they keep from page to
    // page: a crawl that has ended holds nothing. The next page started makes them again.
    void release();
    int held() const { return int(jobs_.size()); }
    // The bytes of the files of the pages held, with those let go whose threads are still at them.
    qint64 heldBytes();

    // Called on a reading thread with a page's path as it begins the page: tests hold a page
    // there, or make it fail by throwing. Set it only while no page is read.
    static std::function<void(const QString &path)> onPageBegun;

private:
    struct Job;
    struct Shared;
    void drop(std::list<std::shared_ptr<Job>>::iterator it);
    void letGoOfFinished();
    int capacity() const;

    const int threadCount_;
    std::list<std::shared_ptr<Job>> jobs_;     // held, in the order started
    std::vector<std::shared_ptr<Job>> starting_;  // started, not yet handed to the threads
    std::vector<std::shared_ptr<Job>> leaving_;   // let go of while a thread is at them
    qint64 heldBytes_ = 0;
    std::shared_ptr<Shared> shared_;
    std::vector<std::thread> threads_;  // made when the first page is handed over
    RealFolders hereFolders_;           // for the pages read on the crawl's thread
};

}  // namespace quill
