// Path and address routines: tell web addresses from local paths and convert between them.
// Local paths are POSIX paths ("/home/me/site/a.html", file URL "file:///home/me/site/a.html");
// the Windows forms found in older configuration files ("C:\site\a.htm", "\\server\share\a.htm",
// "file:///C|/site/a.htm", "file://server/share/a.htm") are still recognised.
#pragma once

#include <QString>
#include <QStringView>

namespace quill::paths {

QString ToForwardSlashes(const QString &text);
QString BackslashesToSlashes(const QString &text);
QString ToBackslashes(const QString &text);

// Longer than 7 characters and begins with "http://" or "https://" (any case, not trimmed).
bool IsInternetAddress(const QString &text);
// 7 characters or fewer, or, trimmed, begins with neither "http://" nor "https://".
bool IsNotInternetAddress(const QString &text);
// True when an address, as read from a link (references decoded, ends trimmed), has a scheme by
// the URL Standard: a letter, then letters, digits, "+", "-" or "." up to its first ":". A "/",
// "?" or "#" before that ":" means none: "./a:b.html", "sub/e:f.html" and "/wiki/A:b" are
// relative links; "mailto:a", "Talk:x.html" and a drive's "C:\site\" have one.
bool HasScheme(QStringView address);
// Has a scheme after any leading blanks, or contains "\\". A root-relative link "/a.htm" is not
// absolute: links rely on that.
bool IsAbsoluteAddress(const QString &text);
// An address stored for a page that leads from the search page's own folder: neither absolute
// nor a POSIX path ("/home/me/site/a.htm"), which is a page on this disk wherever the search
// page lies (the index holds no root-relative links).
bool IsRelativeAddress(const QString &text);
// The first character is "/" or "\".
bool IsPathSeparator(const QString &text);

// A local absolute path in this system's own form: begins with one "/" (not "//").
bool IsLocalAbsolutePath(const QString &text);

// True when "\" separates folders in the address: in a Windows path, a web address (where it is
// read as "/") and a relative link. False in a local POSIX path and in a file URL of one, where
// "\" is an ordinary character of a file name.
bool BackslashSeparates(QStringView text);

QString StripQuery(const QString &text);
// The text after the last separator: "/", and "\" where it separates (see above).
QString FileNameFromPath(const QString &text);
// The folder of a local path, with its trailing separator: for a POSIX path up to its last "/",
// for a Windows path up to its last "\"; empty when there is no such separator.
QString FolderOfPath(const QString &path);
// True when a file or folder of that name exists; "*" and "?" in the last segment match as in a
// directory listing.
bool FileExists(const QString &name);

// `path` made absolute (from the current folder) with every symbolic link on its way followed,
// also where what it leads to is missing (a link to a file not made yet, a folder made later);
// "." and ".." are taken as the system takes them, after the link before them, not by striking
// out the name written before them.
QString ResolvedPath(const QString &path);

// The file-URL form of a local path; other texts only get "\" turned into "/".
QString FileUrlFromPath(const QString &path);
// The local path of a file URL; other texts are returned unchanged.
QString LocalPathFromUrl(const QString &text);

// The scheme a browser finds in a link as written in a page, lower-cased: character references
// decoded, tabs and line breaks dropped, blanks and control characters at its ends trimmed.
// Empty for a relative link; "&" when a reference that is not understood stands where a scheme
// would, so that the caller takes it for no scheme it allows.
QString LinkScheme(QStringView link);
// A link as written in a page, its character references decoded as a browser reads them:
// numeric ones (with or without the ";") and the named ones of ASCII characters ("&amp;",
// "&lt;"); any other name stays as written.
QString DecodeLinkReferences(QStringView link);
// A scheme a result link may have: http, https, file or none (a relative link).
bool IsSafeLinkScheme(const QString &scheme);
// The address a result entry links to: the stored address itself when its scheme is safe, else
// made a relative path ("./" before it), which no browser runs as script. An empty address (the
// start folder's own page) is "./".
QString SafeResultLink(const QString &address);

// The folder a save or export dialog for this site starts in: the start page's folder for a site
// on disk (the first listed page's when pages are chosen one by one; a relative one taken from
// the configuration's folder, as the crawl takes it), else the folder of the configuration in
// use; empty when neither is known, and the dialog starts where it likes.
QString SiteFolder();
// The name a configuration is saved under unless the user types another: the one in use (named
// in the box, or the project was read from), if any.
QString ConfigurationFileName();
// `name` in the site's folder, or `name` alone when that is unknown: what a save dialog proposes.
QString InSiteFolder(const QString &name);

// Opens a page of the program's "Help" folder in the default browser; shows the failure, now or
// when the browser gives up, in a box that holds up no work at hand.
void OpenHelpPage(const QString &pageName);
// What kept a help page from being shown: its file is missing (the program is not installed
// whole), or the browser that was to show it could not be started.
enum class HelpFailure { FileMissing, BrowserNotStarted };
// The help failure box, saying what failed; `why` (the opener's command and how it ended), when
// known, below.
void ShowHelpFailure(const QString &why = {}, HelpFailure what = HelpFailure::FileMissing);

}  // namespace quill::paths
