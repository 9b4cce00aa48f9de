#include "indexer/LocalReadAhead.h"

#include "indexer/PageDecoding.h"
#include "settings/OsWrappers.h"
#include "settings/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <utility>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace quill {

namespace {

// The files of the pages held may add up to this many bytes; their texts and parses take some
// times more.
constexpr qint64 kHeldBytes = 64 * 1024 * 1024;
// A page not yet begun when the crawl needs it is read on the crawl's thread up to this size.
constexpr qint64 kReadHereBytes = 4 * 1024 * 1024;
// A thread keeps buffers of up to this many characters from page to page; a larger page's are
// let go.
constexpr qsizetype kKeptBuffer = 4 * 1024 * 1024;
// Pages are read on one thread per processor, up to this many. The crawl's own thread sets the
// pace: on a generated site of 30,000 pages and on the Python documentation, more than three
// threads gained no time, and each more thread holds its buffers and its pages.
constexpr int kMaxThreads = 4;

qint64 fileSize(const QString &path) {
    struct stat st {};
    if (::stat(LocalFileName(path).constData(), &st) != 0) return 0;
    return S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
}

}  // namespace

QString KernelFolderReason(const QString &realFolder) {
    if (realFolder == QLatin1String("/dev") || realFolder.startsWith(QLatin1String("/dev/")))
        return QStringLiteral("a file under /dev, not a page");
    struct statfs fs {};
    if (realFolder.isEmpty() || ::statfs(LocalFileName(realFolder).constData(), &fs) != 0) return {};
    if (const char *name = KernelFileSystemName((unsigned long)(fs.f_type)))
        return QStringLiteral("a file of the kernel's %1 file system, not a page").arg(QLatin1String(name));
    return {};
}

QString CanonicalLocalPath(const QString &path) {
    if (path.isEmpty()) return {};
    char *real = ::realpath(LocalFileName(path).constData(), nullptr);
    if (!real) return {};
    const QString out = FileNameFromBytes(QByteArrayView(real));
    std::free(real);
    return out;
}

QString RealFolders::realPathOfFile(const QString &path, QString *kernelFile) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) {
        const QString real = CanonicalLocalPath(path);
        if (kernelFile) *kernelFile = KernelFolderReason(QFileInfo(real).path());
        return real;
    }
    const QString folder = path.left(qMax<qsizetype>(slash, 1));
    auto it = folders_.constFind(folder);
    if (it == folders_.constEnd()) {
        const QString real = CanonicalLocalPath(folder);
        it = folders_.insert(folder, {real, KernelFolderReason(real)});
    }
    if (kernelFile) *kernelFile = it->kernel;
    if (it->real.isEmpty()) return {};
    return it->real.endsWith(u'/') ? it->real + path.mid(slash + 1) : it->real + path.mid(slash);
}

void LookAtLocalFile(LocalPage &file, qint64 maxBytes, RealFolders &folders) {
    int error = 0;
    if (LookedAtUnlinkedFile(file.path, maxBytes, &file.unreadable, &file.identity, &error)) {
        file.exists = file.lookedAt = true;
        if (file.unreadable.isEmpty()) file.canonical = folders.realPathOfFile(file.path, &file.unreadable);
        return;
    }
    // A symbolic link (error 0) is followed; a look that failed says why in the system's words:
    // "No such file or directory" is one reason among others ("File name too long", "Permission
    // denied" for a folder on the way that may not be searched).
    struct stat st {};
    if (error == 0 && ::stat(LocalFileName(file.path).constData(), &st) != 0) error = errno;
    file.exists = error == 0;
    if (!file.exists) {
        file.lookFailure = os::SystemErrorText(error);
        return;
    }
    file.unreadable = UnreadableFileReason(file.path, maxBytes, &file.identity);
    if (!file.unreadable.isEmpty()) return;
    file.canonical = CanonicalLocalPath(file.path);
    // A symbolic link: both the folder it is named in (/proc/self/fd/...) and the one its file
    // really is in (a link in the site to /proc/self/environ) are looked at.
    folders.realPathOfFile(file.path, &file.unreadable);
    if (file.unreadable.isEmpty() && !file.canonical.isEmpty())
        folders.realPathOfFile(file.canonical, &file.unreadable);
}

struct LocalReadAhead::Job {
    int row = 0;
    QString address;
    QString path;
    bool byBytes = false;
    qint64 fileBytes = 0;  // the file's size when it was started
    qint64 maxBytes = 0;
    ParseSettings settings;
    std::atomic<bool> cancel{false};
    bool done = false;  // under the shared mutex
    std::shared_ptr<LocalPage> page = std::make_shared<LocalPage>();

    // Reads the page, on a reading thread (onThread) or on the crawl's. Nothing it throws leaves
    // it: a thread would end the program with it, and the crawl would wait for the page for ever.
    // The page fails with the reason, and the crawl goes on to the next.
    void run(RealFolders &folders, bool onThread) {
        thread_local QByteArray bytes;
        thread_local QString text;
        thread_local HtmlPageParser parser;
        LocalPage &p = *page;
        p.path = path;
        try {
            if (onThread && onPageBegun) onPageBegun(path);
            read(folders, bytes, text, parser);
        } catch (...) {
            // What was half made is let go of: the buffers kept for the next page too.
            bytes = QByteArray();
            text = QString();
            parser.ReleaseBuffers();
            p.parsed = ParsedPage();
            p.bytes = QByteArray();
            p.type = AnswerType();
            p.exists = true;
            p.read = false;
            p.unreadable = failureText(std::current_exception());
        }
    }

    // The same look and read, in the same order, as the crawl makes of a file it reads itself; the
    // read leaves out the look just made.
    void read(RealFolders &folders, QByteArray &bytes, QString &text, HtmlPageParser &parser) {
        LocalPage &p = *page;
        if (cancel.load(std::memory_order_relaxed)) return;
        LookAtLocalFile(p, maxBytes, folders);
        if (!p.exists || !p.unreadable.isEmpty()) return;
        p.read = ReadRegularFile(path, maxBytes, &bytes, &p.readFailure,
                                 p.lookedAt ? LookFirst::AlreadyDone : LookFirst::Yes);
        if (p.read && byBytes) p.type = sniffAnswer(bytes);
        if (p.read && p.type.reading != AnswerType::Reading::Page) {
            p.bytes = std::exchange(bytes, QByteArray());
        } else if (p.read) {
            DecodePageBytes(bytes, true, {}, text);
            p.read = parser.ParseHTML(text, settings, p.parsed, &cancel, false);
        }
        if (bytes.capacity() > kKeptBuffer) bytes = QByteArray();
        if (text.capacity() > kKeptBuffer) {
            text = QString();
            parser.ReleaseBuffers();
        }
    }

    static QString failureText(const std::exception_ptr &thrown) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::bad_alloc &) {
            return QStringLiteral("there was not enough memory to read it");
        } catch (const std::exception &e) {
            return QStringLiteral("it could not be read (%1)").arg(QString::fromLocal8Bit(e.what()));
        } catch (...) {
        }
        return QStringLiteral("it could not be read");
    }
};

// What the crawl and the reading threads share.
struct LocalReadAhead::Shared {
    std::mutex mutex;
    std::condition_variable work;      // a page is to be read, or the threads are to end
    std::condition_variable finished;  // the page the crawl waits for has been read
    const Job *awaited = nullptr;      // the page the crawl waits for, if it waits
    std::deque<std::shared_ptr<Job>> waiting;
    // Parses the crawl is done with, kept to parse into again: a thread that fills its own
    // buffers page after page allocates, and the crawl frees, next to nothing while it reads.
    std::vector<ParsedPage> spare;
    int sleeping = 0;  // threads waiting for work: only they need waking
    bool ending = false;

    void serve() {
        RealFolders folders;  // as long as the thread: for one crawl
        std::unique_lock<std::mutex> lock(mutex);
        while (true) {
            ++sleeping;
            work.wait(lock, [&] { return ending || !waiting.empty(); });
            --sleeping;
            if (ending) return;
            const std::shared_ptr<Job> job = std::move(waiting.front());
            waiting.pop_front();
            const bool wake = !waiting.empty() && sleeping > 0;
            if (!spare.empty()) {
                job->page->parsed = std::move(spare.back());
                spare.pop_back();
            }
            lock.unlock();
            // Each thread woken wakes the next while pages wait: the crawl's thread wakes one. A
            // thread that is busy takes the next page when it is done, unwoken.
            if (wake) work.notify_one();
            job->run(folders, true);
            lock.lock();
            job->done = true;
            // Only the crawl waits here, and only for one page: the others finish unannounced.
            if (awaited == job.get()) finished.notify_all();
        }
    }
};

std::function<void(const QString &path)> LocalReadAhead::onPageBegun;

LocalReadAhead::LocalReadAhead()
    : threadCount_(std::clamp(QThread::idealThreadCount(), 1, kMaxThreads)), shared_(std::make_shared<Shared>()) {}

LocalReadAhead::~LocalReadAhead() { release(); }

void LocalReadAhead::release() {
    clear();
    if (threads_.empty()) return;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->ending = true;
        shared_->waiting.clear();
    }
    shared_->work.notify_all();
    for (std::thread &t : threads_) t.join();
    threads_.clear();
    shared_->ending = false;
    shared_->spare.clear();
    hereFolders_.clear();
    leaving_.clear();
    heldBytes_ = 0;
}

// A page let go of leaves the count of bytes held only once no thread is at it: a thread that has
// begun it holds its bytes, text and parse until it finishes or sees it cancelled.
void LocalReadAhead::drop(std::list<std::shared_ptr<Job>>::iterator it) {
    const std::shared_ptr<Job> job = *it;
    job->cancel = true;
    jobs_.erase(it);
    bool held = false;
    if (const auto s = std::find(starting_.begin(), starting_.end(), job); s != starting_.end()) {
        starting_.erase(s);
    } else {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        Shared &sh = *shared_;
        if (const auto w = std::find(sh.waiting.begin(), sh.waiting.end(), job); w != sh.waiting.end())
            sh.waiting.erase(w);
        else
            held = !job->done;
    }
    if (held) leaving_.push_back(job);
    else heldBytes_ -= job->fileBytes;
}

void LocalReadAhead::letGoOfFinished() {
    if (leaving_.empty()) return;
    std::lock_guard<std::mutex> lock(shared_->mutex);
    std::erase_if(leaving_, [&](const std::shared_ptr<Job> &job) {
        if (!job->done) return false;
        heldBytes_ -= job->fileBytes;
        return true;
    });
}

qint64 LocalReadAhead::heldBytes() {
    letGoOfFinished();
    return heldBytes_;
}

void LocalReadAhead::prune(const std::function<bool(int row, const QString &address)> &wanted) {
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        const auto next = std::next(it);
        if (!wanted((*it)->row, (*it)->address)) drop(it);
        it = next;
    }
}

// Several pages per thread may be held, so a large page is started well before the crawl needs
// it. They are started a batch at a time, once half of them have been taken: the threads are
// woken for several pages each, not for every page.
int LocalReadAhead::capacity() const { return 16 * threadCount_; }

bool LocalReadAhead::wantsMore() const { return jobs_.empty() || 2 * int(jobs_.size()) <= capacity(); }

bool LocalReadAhead::hasRoom() const { return int(jobs_.size()) < capacity(); }

bool LocalReadAhead::start(const Candidate &candidate, const ParseSettings &settings, qint64 maxBytes) {
    const qint64 bytes = std::min(fileSize(candidate.path), maxBytes);
    letGoOfFinished();
    if ((!jobs_.empty() || !leaving_.empty()) && heldBytes_ + bytes > kHeldBytes) return false;
    auto job = std::make_shared<Job>();
    job->row = candidate.row;
    job->address = candidate.address;
    job->path = candidate.path;
    job->byBytes = candidate.byBytes;
    job->fileBytes = bytes;
    job->maxBytes = maxBytes;
    job->settings = settings;
    jobs_.push_back(job);
    heldBytes_ += bytes;
    starting_.push_back(std::move(job));
    return true;
}

void LocalReadAhead::flush() {
    if (starting_.empty()) return;
    if (threads_.empty())
        for (int i = 0; i < threadCount_; ++i) threads_.emplace_back([shared = shared_] { shared->serve(); });
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        for (std::shared_ptr<Job> &job : starting_) shared_->waiting.push_back(std::move(job));
        wake = shared_->sleeping > 0;
    }
    starting_.clear();
    if (wake) shared_->work.notify_one();
}

bool LocalReadAhead::holds(int row, const QString &address) const {
    return std::any_of(jobs_.begin(), jobs_.end(),
                       [&](const std::shared_ptr<Job> &j) { return j->row == row && j->address == address; });
}

std::shared_ptr<LocalPage> LocalReadAhead::take(int row, const std::function<bool()> &keepWaiting) {
    auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const std::shared_ptr<Job> &j) { return j->row == row; });
    if (it == jobs_.end()) return {};
    const std::shared_ptr<Job> job = *it;
    flush();
    using namespace std::chrono_literals;
    bool done = false;
    {
        Shared &sh = *shared_;
        std::unique_lock<std::mutex> lock(sh.mutex);
        // A page no thread has begun is read here rather than waited for, unless it is large:
        // the wait for a large one lets events run.
        const auto queued = std::find(sh.waiting.begin(), sh.waiting.end(), job);
        if (queued != sh.waiting.end() && job->fileBytes <= kReadHereBytes) {
            sh.waiting.erase(queued);
            lock.unlock();
            job->run(hereFolders_, false);
            lock.lock();
            job->done = true;
        }
        // A page is mostly ready or nearly so: only a longer wait lets events run meanwhile.
        sh.awaited = job.get();
        done = sh.finished.wait_for(lock, 20ms, [&] { return job->done; });
        while (!done) {
            lock.unlock();
            const bool keep = keepWaiting();
            lock.lock();
            if (!keep) break;
            done = sh.finished.wait_for(lock, 15ms, [&] { return job->done; });
        }
        sh.awaited = nullptr;
    }
    // Events may have let go of pages meanwhile: the job is looked for again.
    it = std::find(jobs_.begin(), jobs_.end(), job);
    if (it != jobs_.end()) drop(it);
    if (!done) return {};
    return job->page;
}

void LocalReadAhead::recycle(ParsedPage &&page) {
    // The threads take one a page and the crawl gives one back a page: a few are enough.
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (int(shared_->spare.size()) < 2 * threadCount_) shared_->spare.push_back(std::move(page));
}

void LocalReadAhead::clear() {
    while (!jobs_.empty()) drop(jobs_.begin());
}

}  // namespace quill
