#include "indexer/CrawlQueue.h"

namespace quill {

int CrawlQueue::append(const Row &row) {
    rows_.append(row);
    ++keys_[row.address.toUpper()];
    changed(count());
    return count();
}

void CrawlQueue::setStatus(int n, const QString &status) {
    if (n < 1 || n > count()) return;
    rows_[n - 1].status = status;
    changed(n);
}

void CrawlQueue::setIconKey(int n, const QString &key) {
    if (n < 1 || n > count()) return;
    rows_[n - 1].iconKey = key;
    changed(n);
}

void CrawlQueue::clear() {
    rows_.clear();
    keys_.clear();
    selectedRow = 0;
    changed(0);
}

bool CrawlQueue::contains(const QString &address) const {
    return keys_.contains(address.toUpper());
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
