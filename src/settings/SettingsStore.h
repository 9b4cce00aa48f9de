// The per-user settings store: options that apply to every search engine the user builds
// (file types, ignored tags, user agent, page texts, tip switches, export choices, the
// remembered start addresses). Values are texts addressed by section and key; a read passes
// the default for a missing key. Kept in an INI file in the user's configuration folder.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quill {

namespace userSettings {

// Sections.
inline constexpr const char *Options = "Options";
inline constexpr const char *Translation = "Translation";
inline constexpr const char *Recent = "Recent";
inline constexpr const char *Cache = "Cache";

// Defaults of section "Options", shared by every reader of a key.
namespace defaults {
inline constexpr const char *HtmlFiles =
    "html htm shtml shtm stm asp aspx asa ascx asmx php6 php5 php4 php3 php2 php xml rss rdf "
    "cfm cfml cfc jsp jst xhtml phtml thtml htt htx hta htc cgi pl py do ssi tpl inc";
inline constexpr const char *TextFiles = "txt text csv";
inline constexpr const char *OfficeFiles =
    "pdf doc docx dotx docm dotm rtf dot wps pwi pwd psw ppt pptx pptm potx potm ppsx ppsm pps "
    "pot xls xlsx xlsm xlsb xltx xltm xlt xlr";
inline constexpr const char *ImageFiles = "jpg jpeg jpe gif png bmp";
inline constexpr const char *IgnoredTags = "script style noscript noframes noindex";
inline constexpr const char *UserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)";
inline constexpr int MaxPageSizeMB = 64;
inline constexpr int MaxDocumentSizeMB = 256;
inline constexpr int FetchDeadline = 120;  // seconds
inline constexpr int MaxPages = 32767;      // the most rows a crawl's list can hold
inline constexpr int ConnectionsPerHost = 4;
inline constexpr const char *WordIndexHeaderFooter = "1";
inline constexpr const char *TextExportDelimiter = "";
inline constexpr const char *TextExportHeader = "Yes";
inline constexpr const char *TextExportFormat = "Text";
inline constexpr const char *ExportSplitHtmlFilename = "search.html";
inline constexpr const char *ExportSplitJavaScriptFilename = "search.js";
}  // namespace defaults

// The tip switches of section "Options" ("Yes" shows the tip).
inline const QStringList &TipKeys() {
    static const QStringList keys{"PreviewWarningMessage", "SaveWarningMessage",
                                  "EditWarningMessage",    "TemplateWarningMessage",
                                  "HybridAbsRelLinkWarningMessage", "IEWarningMessage"};
    return keys;
}

// The raw store. A store that cannot be read gives the defaults. A change that cannot be saved
// (a folder that cannot be written, a full disk) is kept in memory, where the reads find it, and
// saved with the next change once the store can be written again; the first failure is said
// with the store's file and the reason, again only after a save has succeeded since.
QString ReadSetting(const QString &section, const QString &key, const QString &defaultValue = {});
void WriteSetting(const QString &section, const QString &key, const QString &value);
void DeleteSection(const QString &section);
// Saves the changes kept in memory, if any; says so when they cannot be saved.
void SaveSettings();
// "The settings could not be saved to <file>: <reason>".
QString SaveFailureMessage(const QString &file, const QString &reason);
// Why `file` cannot be written ("Permission denied", "Read-only file system", ...).
QString SaveFailureReason(const QString &file);
// A switch is on only for the exact text "Yes".
bool IsSettingOn(const QString &section, const QString &key, const QString &defaultValue);

QString UserAgent();
// The bounds of every fetch from outside, per user: the most bytes a page ("MaxPageSize") or a
// document ("MaxDocumentSize") may have, set in megabytes, and the seconds a web fetch may take
// in all ("FetchDeadline"), redirects included. A missing, unreadable or non-positive value gives
// the default: 64 MB, 256 MB and 120 s.
qint64 MaxPageBytes();
qint64 MaxDocumentBytes();
int FetchDeadlineSeconds();
// The most addresses a crawl lists ("MaxPages"), per user: the list's own limit of 32767 by
// default and at most; a smaller positive value ends a crawl sooner.
int MaxPages();
// How many requests a crawl over the web keeps going to one server at once
// ("ConnectionsPerHost", at most 16): while one page is read, the next waiting pages are fetched
// on the others. 1 fetches one page at a time; a missing, unreadable or non-positive value gives 4.
int ConnectionsPerHost();
// A size limit as messages name it: "64 MB", or the bytes when not whole megabytes.
QString SizeLimitText(qint64 bytes);
// "WordIndexHeaderFooter" as a 16-bit whole number; empty when the text is not one.
std::optional<int> WordIndexHeaderFooter();
// Whether a tip box is still to be shown, and the tip's "Don't show this message again".
bool TipEnabled(const QString &key);
void DisableTip(const QString &key);

// Fills EventAttributes, the link attributes the indexer removes.
void InitSettings();

// The ring of remembered start addresses (section "Recent", keys "1" to "8" and "Next").
// Remembers the start address as the crawl reads it (a relative local path made full, from the
// configuration's folder); an address is stored without its user name and password, and an
// empty one is never stored.
void AddRecentAddress();
// Refills the start-address box's list from the ring, newest first.
void LoadRecentAddresses();
void RefreshRecentAddresses();
// The address without a user name or password ("http://me:pw@host/" -> "http://host/").
QString StripAddressCredentials(const QString &address);

// Nothing to release; kept for the main window's unload.
inline void EndSettings() {}

// The four extension lists and five switches into g().fileTypes.
void LoadFileTypeSettings();
// "Ignored Tags" into g().ignoredTags: upper-case names followed by one empty entry, or the
// single entry "(void)" for an empty setting.
void ReadIgnoredTags();
// A name of the "Ignored Tags" setting as the element it names: older versions stored a tag typed
// in its angle brackets with them ("<nav>" for "nav").
QString IgnoredTagName(QString stored);
}  // namespace userSettings

}  // namespace quill
