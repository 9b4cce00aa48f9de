/*
 * Collects the paths of the files in a folder tree whose bare names match a ";"-separated list of
 * wildcard patterns. addFiles runs one scan, which recurses depth first through scanFolder. Around
 * the scan, the scanning_, started_ and cancelScan_ flags decide what the view may do. The scan
 * runs synchronously but pumps events from time to time, so cancel or queryClose can set
 * cancelScan_ while a scan is in progress. The scan checks that flag after each pump and unwinds.
 * unload then keeps or drops the result and the pattern.
 */
#include "wizard/FolderScan.h"

#include "settings/FileTypes.h"
#include "settings/Globals.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFileInfo>

namespace quill {

namespace {

// "*" any run of characters, "?" any one; letters compared without regard to case.
bool wildcardMatch(QStringView name, QStringView pattern) {
    // starP remembers the last "*" seen and starN the name position it was last tried from; on a
    // mismatch the star swallows one more character and matching resumes after it. For example,
    // "ab.htm" against "*.htm": the star first takes nothing, "a" and then "b" fail against ".",
    // so the star grows to "ab", and ".htm" then matches to the end.
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // Only trailing stars may be left once the name is used up; any other leftover pattern
    // character means no match.
    return p == pattern.size();
}

}  // namespace

FolderScanModel::FolderScanModel(QObject *parent)
    : QObject(parent), pattern_(fileTypes::IndexableFilePattern()) {}

void FolderScanModel::setPath(const QString &path) {
    // An unchanged path emits nothing, so a view echoing its own text back does not loop.
    if (path_ == path) return;
    path_ = path;
    emit changed();
}

void FolderScanModel::folderPicked(const QString &folder) {
    if (scanning_ || folder.isEmpty()) return;
    setPath(folder);
}

bool FolderScanModel::MatchesFileSpec(const QString &name, const QString &patterns) {
    // Empty pieces from ";;" or a trailing ";" are skipped; only leading blanks are removed, so
    // trailing blanks stay part of a pattern.
    for (const QString &piece : patterns.split(u';')) {
        QStringView p(piece);
        while (!p.isEmpty() && p.front() == u' ') p = p.mid(1);
        if (p.isEmpty()) continue;
        // "*.*" is tested directly because wildcardMatch alone would require a dot, and here it
        // must also accept a name without one, such as "README".
        if (p == u"*.*" || wildcardMatch(name, p)) return true;
    }
    return false;
}

void FolderScanModel::addFiles() {
    if (path_.isEmpty() || scanning_) return;
    // The trailing "/" goes through setPath so the view shows it, and scanFolder can then append
    // names directly.
    if (!path_.endsWith(u'/')) setPath(path_ + u'/');
    // Setting scanning_ first makes a second Add Files click, delivered during the scan's event
    // pumps, return early; started_ is never cleared, so the inputs stay disabled after this run.
    scanning_ = true;
    started_ = true;
    emit changed();
    visited_.clear();
    scanFolder(path_);
    scanning_ = false;
    emit changed();
    // Sent after a cancelled scan as well, which is how Cancel during a scan ends up closing the
    // dialog.
    emit closeRequested();
}

void FolderScanModel::scanFolder(const QString &folder) {
    // A folder reached twice through links is scanned once, so a link back up cannot loop.
    const QString real = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty for a folder that does not exist, which also ends this branch.
    if (real.isEmpty() || visited_.contains(real)) return;
    visited_.insert(real);
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    int sinceTurn = 0;
    for (const QFileInfo &e : entries) {
        // A folder of thousands of files lets events run on the way through it too.
        if (++sinceTurn == EntriesPerTurn) {
            sinceTurn = 0;
            // The progress line shows the folder without its trailing "/".
            progress_ = folder.chopped(1);
            emit changed();
            pumpEvents();
            if (cancelScan_) return;
        }
        const QString name = e.fileName();
        if (e.isDir()) {
            // Subfolders whose names begin with "." are never entered, although hidden entries are
            // listed; with subfolders switched off every folder entry is passed over.
            if (name.startsWith(u'.') || !includeSubfolders_) continue;
            if (cancelScan_) return;
            progress_ = folder + name;
            emit changed();
            pumpEvents();
            // Checked both before and after the pump, since a Cancel can arrive during that pump.
            if (cancelScan_) return;
            scanFolder(folder + name + u'/');
        } else if (MatchesFileSpec(name, pattern_)) {
            result_.append(folder + name);
        }
    }
}

// During a scan this only raises the flag; the scan stops at its next event pump, and addFiles
// then asks to close.
void FolderScanModel::cancel() {
    if (scanning_) {
        cancelScan_ = true;
        return;
    }
    emit closeRequested();
}

bool FolderScanModel::queryClose() {
    if (!scanning_) return true;
    cancelScan_ = true;
    // Returning false refuses the close; the stopped scan's addFiles requests the close once it
    // unwinds.
    return false;
}

void FolderScanModel::unload() {
    // A pattern of two characters or fewer, such as "*.", is not stored.
    if (!cancelScan_ && pattern_.size() > 2)
        userSettings::WriteSetting(QString::fromLatin1(userSettings::Cache), QStringLiteral("Browse Extension"), pattern_);
    // A cancelled scan's partial list is dropped, so result() is then empty.
    if (cancelScan_) result_.clear();
}

}  // namespace quill
