/*
 * Holds the crawl's rows together with two tallies derived from them: the number of rows waiting
 * to be indexed, and a count of rows for each normalized address key. Every setter therefore has
 * to update the tallies together with the row it changes. Setters take a 1-based row number,
 * ignore numbers out of range, and most of them raise changed with that number; clear raises it
 * with 0. Separately, firstLink records each folder and link pair once. The pairs are stored in
 * one flat character buffer and found through an open-addressing hash table, and clear or
 * forgetLinks drops them.
 */
#include "indexer/CrawlQueue.h"

#include <algorithm>

namespace quill {

// The failure text is appended only for ErrorOpeningPage and SkippedSamePage, and an empty failure
// gives the bare label. A value outside the listed cases returns an empty string.
QString CrawlStateText(CrawlState state, const QString &failure) {
    switch (state) {
    case CrawlState::ToBeIndexed: return QStringLiteral("To Be Indexed");
    case CrawlState::Retrieving: return QStringLiteral("Retrieving ...");
    case CrawlState::Indexing: return QStringLiteral("Indexing ...");
    case CrawlState::Finishing: return QStringLiteral("Finishing ...");
    case CrawlState::Indexed: return QStringLiteral("Indexed");
    case CrawlState::Skipped: return QStringLiteral("Skipped");
    case CrawlState::SkippedNoindex: return QStringLiteral("Skipped - noindex Tag");
    case CrawlState::SkippedSameFile: return QStringLiteral("Skipped - Same File");
    case CrawlState::ErrorOpeningPage:
        return failure.isEmpty() ? QStringLiteral("Error Opening Page")
                                 : QStringLiteral("Error Opening Page (") + failure + u')';
    case CrawlState::Forbidden: return QStringLiteral("403 Forbidden");
    case CrawlState::NotFound: return QStringLiteral("404 Not Found");
    case CrawlState::ServerError: return QStringLiteral("500 Server Error");
    case CrawlState::SkippedSamePage:
        return failure.isEmpty() ? QStringLiteral("Skipped - Same Page")
                                 : QStringLiteral("Skipped - Same Page (") + failure + u')';
    case CrawlState::SkippedOwnSearchPage: return QStringLiteral("search page written by Quillmaze, not indexed");
    }
    return {};
}

QString StatusWithReason(const QString &status, const QString &reason) {
    return reason.isEmpty() ? status : status + QStringLiteral(": ") + reason;
}

bool CrawlStateUnderWay(CrawlState state) {
    switch (state) {
    case CrawlState::ToBeIndexed:
    case CrawlState::Retrieving:
    case CrawlState::Indexing:
    case CrawlState::Finishing: return true;
    default: return false;
    }
}

namespace {
// Only ToBeIndexed counts toward waiting_; the three in-progress states do not.
bool isWaiting(CrawlState state) { return state == CrawlState::ToBeIndexed; }
}  // namespace

int CrawlQueue::append(const Row &row) { return append(row, key(row.address)); }

int CrawlQueue::append(const Row &row, const QString &key) {
    rows_.append(row);
    waiting_ += isWaiting(row.state);
    // A repeated key raises its count instead of adding an entry, so setAddress can tell when the
    // last row with that address has gone.
    ++keys_[key];
    changed(count());
    return count();
}

void CrawlQueue::setState(int n, CrawlState state, const QString &failure) {
    if (n < 1 || n > count()) return;
    // Adds the difference of the two booleans. Going from waiting to Retrieving gives 0 - 1 = -1,
    // and any other change gives 0 or +1. This has to read the old state before the next line
    // overwrites it.
    waiting_ += int(isWaiting(state)) - int(isWaiting(rows_[n - 1].state));
    rows_[n - 1].state = state;
    rows_[n - 1].failure = failure;
    changed(n);
}

void CrawlQueue::setAddress(int n, const QString &address) {
    if (n < 1 || n > count()) return;
    // The old key is computed before the address is replaced, and it is removed only when its
    // count reaches zero, so another row with the same address still counts as a duplicate.
    const QString oldKey = key(rows_[n - 1].address);
    auto it = keys_.find(oldKey);
    if (it != keys_.end() && --it.value() <= 0) keys_.erase(it);
    rows_[n - 1].address = address;
    ++keys_[key(address)];
    changed(n);
}

void CrawlQueue::setReason(int n, const QString &reason) {
    if (n < 1 || n > count()) return;
    // This raises no change event: a view sees the reason with the next setState of the row.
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
    waiting_ = 0;
    reasons_.clear();
    keys_.clear();
    forgetLinks();
    // A new list has no rows, so the selection and the current row go back to "none".
    selectedRow = 0;
    currentRow = 0;
    changed(0);
}

bool CrawlQueue::contains(const QString &address) const { return keys_.contains(key(address)); }

namespace {
bool asciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool asciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool hexDigit(char16_t c) { return asciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c | 0x20) : c; }
char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c & ~0x20) : c; }

// Where the scheme of an address ends (the ":" of "://"), or 0 for an address without one.
qsizetype schemeLength(const QString &address) {
    if (address.isEmpty() || !asciiLetter(address[0].unicode())) return 0;
    qsizetype i = 1;
    while (i < address.size()) {
        const char16_t c = address[i].unicode();
        if (!asciiLetter(c) && !asciiDigit(c) && c != u'+' && c != u'-' && c != u'.') break;
        ++i;
    }
    return QStringView(address).sliced(i).startsWith(u"://") ? i : 0;
}
}  // namespace

QString CrawlQueue::key(const QString &address) {
    QString out = address;
    const qsizetype schemeEnd = schemeLength(out);
    qsizetype pathFrom = 0;
    if (schemeEnd > 0) {
        const qsizetype hostFrom = schemeEnd + 3;
        pathFrom = hostFrom;
        while (pathFrom < out.size() && out[pathFrom] != u'/' && out[pathFrom] != u'?' && out[pathFrom] != u'#')
            ++pathFrom;
        // The user name and password keep their letter case; the scheme and the host do not.
        const qsizetype at = QStringView(out).sliced(hostFrom, pathFrom - hostFrom).lastIndexOf(u'@');
        for (qsizetype i = 0; i < pathFrom; ++i)
            if (i < schemeEnd || i > hostFrom + at) out[i] = QChar(lower(out[i].unicode()));
    }
    // The scan starts at pathFrom, so escapes in the host are left alone. The test i + 2 < size
    // makes sure both digits exist, and a '%' not followed by two hex digits is skipped.
    for (qsizetype i = out.indexOf(u'%', pathFrom); i >= 0 && i + 2 < out.size(); i = out.indexOf(u'%', i + 1)) {
        if (!hexDigit(out[i + 1].unicode()) || !hexDigit(out[i + 2].unicode())) continue;
        out[i + 1] = QChar(upper(out[i + 1].unicode()));
        out[i + 2] = QChar(upper(out[i + 2].unicode()));
    }
    return out;
}

bool CrawlQueue::firstLink(const QString &folder, QStringView link) {
    // A page's links all come from one folder: only a change of folder looks the folder up.
    if (folders_.isEmpty() || folder != lastFolder_) {
        // Folder ids follow insertion order: the first folder gets 0, the next 1, and so on.
        auto it = folders_.find(folder);
        if (it == folders_.end()) it = folders_.insert(folder, quint32(folders_.size()));
        lastFolder_ = folder;
        lastFolderId_ = it.value();
    }
    // Seeding the hash with the folder id makes the same link from two folders two different
    // pairs. A hash collision is settled by comparing the stored id and text.
    const size_t hash = qHash(link, size_t(lastFolderId_) * 0x9E3779B97F4A7C15ULL);
    if (linkListed(hash, link)) return false;
    LinkSlot slot;
    slot.hash = hash;
    slot.offset = linkText_.size();
    slot.length = quint32(link.size() + 2);
    // The id is stored as its high and then its low 16 bits. The stored length is the link length
    // plus 2, so even an empty link never has the length 0 that marks an empty slot.
    linkText_.push_back(char16_t(lastFolderId_ >> 16));
    linkText_.push_back(char16_t(lastFolderId_ & 0xFFFF));
    linkText_.insert(linkText_.end(), link.utf16(), link.utf16() + link.size());
    // The table grows before an insert that would fill more than half of it; the first insert
    // creates 1024 slots. Only the slots are rehashed, and their offsets into linkText_ stay
    // valid.
    if (2 * (linksSeen_ + 1) > linkSlots_.size()) {
        std::vector<LinkSlot> old(std::max<size_t>(1024, 2 * linkSlots_.size()));
        old.swap(linkSlots_);
        for (const LinkSlot &s : old)
            if (s.length) addLinkSlot(s);
    }
    addLinkSlot(slot);
    ++linksSeen_;
    return true;
}

bool CrawlQueue::linkListed(size_t hash, QStringView link) const {
    if (linkSlots_.empty()) return false;
    const size_t mask = linkSlots_.size() - 1;
    // Probing is linear and wraps through the mask. It stops at an empty slot, which the half-full
    // rule guarantees exists. The match uses lastFolderId_, so firstLink must set it before
    // calling here.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const LinkSlot &s = linkSlots_[i];
        if (!s.length) return false;
        if (s.hash != hash || s.length != size_t(link.size()) + 2) continue;
        const char16_t *text = linkText_.data() + s.offset;
        if (text[0] == char16_t(lastFolderId_ >> 16) && text[1] == char16_t(lastFolderId_ & 0xFFFF) &&
            std::equal(link.utf16(), link.utf16() + link.size(), text + 2))
            return true;
    }
}

void CrawlQueue::addLinkSlot(const LinkSlot &slot) {
    const size_t mask = linkSlots_.size() - 1;
    size_t i = slot.hash & mask;
    while (linkSlots_[i].length) i = (i + 1) & mask;
    linkSlots_[i] = slot;
}

void CrawlQueue::forgetLinks() {
    folders_.clear();
    lastFolder_.clear();
    lastFolderId_ = 0;
    linkText_ = {};
    linkSlots_ = {};
    linksSeen_ = 0;
}

bool CrawlQueue::skipRow(int n, int busyRow, const QString &skippedIcon) {
    // busyRow is refused even when it is still waiting. Unlike setState, this clears the failure
    // and sets the icon with a single change event.
    if (n < 1 || n > count() || n == busyRow) return false;
    if (!isWaiting(rows_[n - 1].state)) return false;
    rows_[n - 1].state = CrawlState::Skipped;
    rows_[n - 1].failure.clear();
    --waiting_;
    rows_[n - 1].iconKey = skippedIcon;
    changed(n);
    return true;
}

}  // namespace quill
