#include "indexer/CrawlQueue.h"

namespace quill {

int CrawlQueue::append(const Row &row) { return append(row, key(row.address)); }

int CrawlQueue::append(const Row &row, const QString &key) {
    rows_.append(row);
    ++keys_[key];
    changed(count());
    return count();
}

void CrawlQueue::setStatus(int n, const QString &status) {
    if (n < 1 || n > count()) return;
    rows_[n - 1].status = status;
    changed(n);
}

void CrawlQueue::setAddress(int n, const QString &address) {
    if (n < 1 || n > count()) return;
    const QString oldKey = key(rows_[n - 1].address);
    auto it = keys_.find(oldKey);
    if (it != keys_.end() && --it.value() <= 0) keys_.erase(it);
    rows_[n - 1].address = address;
    ++keys_[key(address)];
    changed(n);
}

void CrawlQueue::setReason(int n, const QString &reason) {
    if (n < 1 || n > count()) return;
    if (reason.isEmpty()) reasons_.remove(n);
    else reasons_.insert(n, reason);
}

void CrawlQueue::setIconKey(int n, const QString &key) {
    if (n < 1 || n > count()) return;
    rows_[n - 1].iconKey = key;
    changed(n);
}

void CrawlQueue::clear() {
    rows_.clear();
    reasons_.clear();
    keys_.clear();
    forgetLinks();
    selectedRow = 0;
    changed(0);
}

bool CrawlQueue::contains(const QString &address) const { return keys_.contains(key(address)); }

bool CrawlQueue::firstLink(const QString &folder, QStringView link) {
    // A page's links all come from one folder: only a change of folder looks the folder up.
    if (folders_.isEmpty() || folder != lastFolder_) {
        auto it = folders_.find(folder);
        if (it == folders_.end()) it = folders_.insert(folder, quint32(folders_.size()));
        lastFolder_ = folder;
        lastFolderId_ = it.value();
    }
    probe_.clear();
    probe_.push_back(char16_t(lastFolderId_ >> 16));
    probe_.push_back(char16_t(lastFolderId_ & 0xFFFF));
    probe_.append(reinterpret_cast<const char16_t *>(link.data()), size_t(link.size()));
    return links_.insert(probe_).second;  // one look-up: a pair seen before is not copied
}

void CrawlQueue::forgetLinks() {
    folders_.clear();
    lastFolder_.clear();
    lastFolderId_ = 0;
    links_.clear();
}

bool CrawlQueue::skipRow(int n, int busyRow, const QString &skippedIcon) {
    if (n < 1 || n > count() || n == busyRow) return false;
    if (rows_[n - 1].status != QLatin1String("To Be Indexed")) return false;
    rows_[n - 1].status = QStringLiteral("Skipped");
    rows_[n - 1].iconKey = skippedIcon;
    changed(n);
    return true;
}

}  // namespace quill
