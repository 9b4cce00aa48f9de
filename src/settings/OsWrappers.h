// Wrappers of the operating-system services several subsystems call: long paths, opening a file
// or address in its default program, temporary folders and files, a pause that keeps the
// window responsive, and the extension test for paths and web addresses.
#pragma once

#include <QString>
#include <functional>

namespace quill::os {

// The absolute, cleaned form of an existing path; empty when it does not exist.
QString GetLongPath(const QString &path);

// Opens a file or address in its default program through the shell port. ShellOpen ignores the
// outcome (recording a failure in ErrorOccurred); ShellOpenChecked returns it.
void ShellOpen(const QString &fileOrAddress);
bool ShellOpenChecked(const QString &fileOrAddress);
// As ShellOpenChecked, for a caller that says what failed itself, and without recording the
// failure in ErrorOccurred; when the program that opens it fails after the open was taken as
// done, failedLater is called later with what the port says of the failure (see ShellPort).
bool ShellOpenFollowed(const QString &fileOrAddress, std::function<void(const QString &failure)> failedLater);
// Opens a file or address as ShellOpenFollowed does and, when no program starts for it, says so
// in a box titled "Quillmaze": `failed`, a blank line, and what the shell port tells of the
// failure (the command and how it ended) or, when it cannot tell, the file or address. A failure
// known at once is said in a box of the usual kind; one heard later, when the opener ends, in a
// box that holds nothing up. True when the open was taken.
bool ShellOpenOrSay(const QString &fileOrAddress, const QString &failed);
// Whether an opener that ended with a failing `exitCode`, its last line of error output being
// `lastWords`, had started its program, which was then ended by a signal (hang-up, interrupt,
// kill, terminate): an editor in a terminal that was closed, a browser ended by the user. The
// opener's shell says so ("Terminated", "line 5: 123 Hangup   vim ...") or exits with 128 and the
// signal's number. Such an end is no failure to open.
bool OpenedProgramWasEnded(int exitCode, const QString &lastWords);

// The system's own words for an error number ("Permission denied").
QString SystemErrorText(int error);

// The temporary folder: the one TMPDIR names when that is the absolute path of a folder, else
// "/tmp". Empty when TMPDIR names a folder by a name that is not UTF-8: that folder is not
// replaced by another, and the runtime folder then cannot be had there (RuntimeFolder says so).
QString TemporaryFolder();
// The same with its trailing "/"; empty with it.
QString GetTempFolder();

// The user's runtime folder, which holds the one-copy lock and the work folder: the folder
// XDG_RUNTIME_DIR names when it is set (not empty), else a private folder of this user in the
// temporary folder, "runtime-USER" (made with mode 0700 when missing, and tightened to it when it
// is ours but looser), or "quillmaze-runtime-UID" beside it, checked alike, when that one is no
// folder of ours. When neither is, the choice names the second and why, and the first and why in
// passedOver. Decided once, on the first call, which start-up makes before any thread, and only
// for a run or the window (not for the help, say): a private folder chosen is then named in
// XDG_RUNTIME_DIR as well, so Qt finds the same one and does not warn.
struct RuntimeFolderChoice {
    QString path;   // as XDG_RUNTIME_DIR gives it, or the private folder chosen
    QString fault;  // why the folder cannot be used (see RuntimeFolderFault); empty when it can
    // The fault is the folder's own (not absolute, missing, no folder, another user's, open to
    // others), not a folder that is full or cannot be written.
    bool unfit = false;
    bool named = false;  // XDG_RUNTIME_DIR names it
    // Without XDG_RUNTIME_DIR, when neither private folder can be used: the first one and why.
    QString passedOver, passedOverFault;
};
const RuntimeFolderChoice &RuntimeFolder();
// Why `folder` cannot be the runtime folder: "it is not an absolute path", the system's reason
// when it cannot be reached ("No such file or directory"), "it is not a folder", "it belongs to
// another user", "other users may use it (mode 0755)" or, for a name that holds bytes that are
// not UTF-8 (as FileNameFromBytes holds them), that Quillmaze cannot use it; empty for an
// existing folder of this user that others can neither read, write nor enter.
QString RuntimeFolderFault(const QString &folder);

// The program's private work folder "qmz" (mode 0700) in the user's runtime folder, with its
// trailing "/"; created when missing. Empty when it cannot be made safely (for example a "qmz"
// owned by another user or a symbolic link) or when the runtime folder cannot be used; `why` then
// gets what to tell the user, naming the folder ("the work folder /run/user/1000/qmz cannot be
// used: it is a symbolic link", or the system's reason: "... cannot be used: No space left on
// device").
QString WorkFolder(QString *why = nullptr);
// The work folder's path, without its trailing "/" and without creating it; empty when the
// runtime folder cannot be used.
QString WorkFolderPath();
// Whether the work folder is one the program writes into and empties: missing (WorkFolder makes
// it), or a folder of this user's, its name no symbolic link. Anything else in its place (a link,
// a file, another user's folder) is neither used nor emptied. False without a runtime folder.
bool WorkFolderIsOurs();
// Removes the files in the work folder and then the folder, when it is left empty. Only one copy
// of the program runs for a user: once it holds that lock, whatever the folder holds was left
// by a run that was killed outright (a downloaded document, say) or by an earlier window.
void ClearWorkFolder();
// Full path of a new, empty, uniquely named file ("VBN" prefix, owner-only) in the work folder
// (in the temporary folder when the work folder cannot be had), left for the caller to delete;
// empty on failure.
QString GetTempFile();

// The extension, with its dot, of the last segment of a path or address (separators as
// paths::BackslashSeparates has them); empty when the segment has none, or when the address is
// just a host whose name ends in a top-level domain ("http://example.pl" names a site's home
// page, not a file of type pl). A file's name in a path has its extension, whatever domain it
// also is ("a.pl", "notes.md"): the file-type lists decide. The domain table is compared
// case-sensitively. A segment's parameters are no part of its extension: it is read before the
// segment's first ";" ("products.jsp;jsessionid=5F1A" is ".jsp"), unless no dot stands there.
QString LastSegmentExtension(const QString &path);
// True when the name (without its dot, lower case) is a generic or country top-level domain.
bool IsTopLevelDomain(QStringView name);

// Asks for a large buffer, not yet written, to be backed by huge pages where the system allows:
// a buffer of megabytes is otherwise mapped in a fault for every 4 KB, and on a virtual machine
// each fault is dear. Only whole 2 MB stretches inside the buffer are advised; a smaller buffer
// is left as it is.
void AdviseHugePages(const void *data, qsizetype bytes);

// At the program's start: each of standard input, output and error that is closed is opened on
// /dev/null, so that no file the program opens later (its lock file, a socket) takes its number
// and gets what is printed.
void OpenClosedStandardDescriptors();

// For a started program's process, between its fork and the start of the program: every
// descriptor above standard error is made close-on-exec, so the program gets its standard input,
// output and error and nothing else of this one (a connection of the crawl, a file it has open,
// the pipe Qt learns a failed start through, which is not closed here so it can still tell).
// `kept`, when above 2, is then let through: the document a converter is handed. Only calls
// that are safe after a fork (no allocation, no lock).
void KeepOnlyStandardDescriptors(int kept = -1);

// For a started program's process, between its fork and the start of the program: the process
// gets SIGKILL when the thread that started it ends, the program's end included, and ends at
// once when `parent` (the program) has ended already. Only for a program that must not outlive
// the thread that waits for it.
void EndWithParent(qint64 parent);

// Waits about the given time while pending events run (the window stays responsive; no busy loop).
void Pause(int milliseconds = 1000);

}  // namespace quill::os
