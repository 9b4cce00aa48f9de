#include "indexer/LocalReadAhead.h"

#include "indexer/PageDecoding.h"
#include "settings/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <sys/stat.h>

namespace quill {

namespace {

// The files of the pages held may add up to this many bytes; their texts and parses take some
// times more.
constexpr qint64 kHeldBytes = 16 * 1024 * 1024;
// A thread keeps buffers up to this size from page to page; a larger page's are let go.
constexpr qsizetype kKeptBuffer = 4 * 1024 * 1024;

qint64 fileSize(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
}

}  // namespace

struct LocalReadAhead::Job {
    int row = 0;
    QString address;
    QString path;
    qint64 fileBytes = 0;  // the file's size when it was started
    qint64 maxBytes = 0;
    ParseSettings settings;
    std::atomic<bool> cancel{false};
    bool done = false;  // under the mutex
    std::shared_ptr<LocalPage> page = std::make_shared<LocalPage>();

    // The same looks and reads, in the same order, as the crawl makes of a file it reads itself.
    void run() {
        thread_local QByteArray bytes;
        thread_local QString text;
        thread_local HtmlPageParser parser;
        LocalPage &p = *page;
        p.path = path;
        if (cancel.load(std::memory_order_relaxed)) return;
        p.exists = QFileInfo::exists(path);
        if (!p.exists) return;
        p.unreadable = UnreadableFileReason(path, maxBytes);
        if (!p.unreadable.isEmpty()) return;
        p.canonical = QFileInfo(path).canonicalFilePath();
        p.read = ReadRegularFile(path, maxBytes, &bytes, &p.readFailure);
        if (p.read) {
            DecodePageBytes(bytes, true, {}, text);
            p.read = parser.ParseHTML(text, settings, p.parsed, &cancel, false);
        }
        if (bytes.capacity() > kKeptBuffer) bytes = QByteArray();
        if (text.capacity() > kKeptBuffer) {
            text = QString();
            parser.ReleaseBuffers();
        }
    }
};

LocalReadAhead::LocalReadAhead()
    : mutex_(std::make_shared<std::mutex>()), finished_(std::make_shared<std::condition_variable>()) {
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

LocalReadAhead::~LocalReadAhead() {
    clear();
    pool_.waitForDone();
}

void LocalReadAhead::drop(std::list<std::shared_ptr<Job>>::iterator it) {
    (*it)->cancel = true;
    heldBytes_ -= (*it)->fileBytes;
    jobs_.erase(it);
}

void LocalReadAhead::prune(const std::function<bool(int row, const QString &address)> &wanted) {
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        const auto next = std::next(it);
        if (!wanted((*it)->row, (*it)->address)) drop(it);
        it = next;
    }
}

bool LocalReadAhead::hasRoom() const { return int(jobs_.size()) < 2 * pool_.maxThreadCount(); }

bool LocalReadAhead::start(const Candidate &candidate, const ParseSettings &settings, qint64 maxBytes) {
    const qint64 bytes = std::min(fileSize(candidate.path), maxBytes);
    if (!jobs_.empty() && heldBytes_ + bytes > kHeldBytes) return false;
    auto job = std::make_shared<Job>();
    job->row = candidate.row;
    job->address = candidate.address;
    job->path = candidate.path;
    job->fileBytes = bytes;
    job->maxBytes = maxBytes;
    job->settings = settings;
    jobs_.push_back(job);
    heldBytes_ += bytes;
    pool_.start([job, mutex = mutex_, finished = finished_] {
        job->run();
        {
            std::lock_guard<std::mutex> lock(*mutex);
            job->done = true;
        }
        finished->notify_all();
    });
    return true;
}

bool LocalReadAhead::holds(int row, const QString &address) const {
    return std::any_of(jobs_.begin(), jobs_.end(),
                       [&](const std::shared_ptr<Job> &j) { return j->row == row && j->address == address; });
}

std::shared_ptr<LocalPage> LocalReadAhead::take(int row, const std::function<bool()> &keepWaiting) {
    auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const std::shared_ptr<Job> &j) { return j->row == row; });
    if (it == jobs_.end()) return {};
    const std::shared_ptr<Job> job = *it;
    using namespace std::chrono_literals;
    bool done = false;
    {
        std::unique_lock<std::mutex> lock(*mutex_);
        // A page is mostly ready or nearly so: only a longer wait lets events run meanwhile.
        done = finished_->wait_for(lock, 20ms, [&] { return job->done; });
        while (!done) {
            lock.unlock();
            const bool keep = keepWaiting();
            lock.lock();
            if (!keep) break;
            done = finished_->wait_for(lock, 15ms, [&] { return job->done; });
        }
    }
    // Events may have let go of pages meanwhile: the job is looked for again.
    it = std::find(jobs_.begin(), jobs_.end(), job);
    if (it != jobs_.end()) drop(it);
    if (!done) return {};
    return job->page;
}

void LocalReadAhead::clear() {
    while (!jobs_.empty()) drop(jobs_.begin());
}

}  // namespace quill
