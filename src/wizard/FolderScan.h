// "Add All Files in Folder" without a display: a folder and a list of file patterns in, the
// paths of the matching files out, one list entry each (a file name may hold any character but
// "/", so no separator inside one text could keep them apart). The scan walks the folder depth
// first, entering subfolders when asked, and lets events run once per subfolder and every
// EntriesPerTurn entries of a folder, so the dialog repaints and its Cancel can stop it.
//
// A view shows path(), pattern(), includeSubfolders(), addFilesEnabled(), inputsEnabled() and
// the progress text, forwards its boxes and buttons, closes when closeRequested() arrives and
// asks queryClose() before a close it did not start. After the dialog closes, result() is the
// answer.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quill {

class FolderScanModel : public QObject {
    Q_OBJECT
public:
    // Loads the dialog: the patterns of every file group switched on, nothing scanning.
    explicit FolderScanModel(QObject *parent = nullptr);

    QString path() const { return path_; }
    QString pattern() const { return pattern_; }
    bool includeSubfolders() const { return includeSubfolders_; }
    QString progress() const { return progress_; }
    bool scanning() const { return scanning_; }
    bool cancelled() const { return cancelScan_; }
    bool addFilesEnabled() const { return !scanning_ && !path_.isEmpty(); }
    bool inputsEnabled() const { return !scanning_ && !started_; }
    // The answer: every matching file's full path; empty after a cancelled scan.
    QStringList result() const { return result_; }

    void setPath(const QString &path);
    void setPattern(const QString &pattern) { pattern_ = pattern; }
    void setIncludeSubfolders(bool on) { includeSubfolders_ = on; }
    // A folder picked with the browse button (ignored while scanning; an empty pick changes nothing).
    void folderPicked(const QString &folder);

    // "Add Files": scans and then asks to close.
    void addFiles();
    // "Cancel": stops a scan (the dialog closes when it has returned), or closes.
    void cancel();
    // Any other close (the close box): refused while scanning, which stops the scan.
    bool queryClose();
    // The dialog is going: keeps the patterns for next time unless cancelled.
    void unload();

    // True when the bare file name matches one of the ";"-separated wildcard patterns ("*" any
    // run, "?" any one character, letters in any case, blanks before a pattern skipped; "*.*"
    // matches every name). An empty pattern matches nothing.
    static bool MatchesFileSpec(const QString &name, const QString &patterns);

    // Within a folder, events also run after this many entries.
    static constexpr int EntriesPerTurn = 500;

signals:
    void changed();           // something a view shows changed
    void closeRequested();

private:
    void scanFolder(const QString &folder);

    QString path_;
    QString pattern_;
    bool includeSubfolders_ = true;
    QString progress_;
    QStringList result_;
    bool scanning_ = false;
    bool cancelScan_ = false;
    bool started_ = false;
    QSet<QString> visited_;  // folders already scanned, by their real path
};

}  // namespace quill
