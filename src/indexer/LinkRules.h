// Address rules of the crawl: the tests that tell web addresses, file URLs and local paths apart,
// the folder and domain of an address, the default file, relative resolution, escapes, the path
// stored for a page relative to the start folder, the attribute readers and link cleaners, and
// the exclusion and scope tests. Plain text work: nothing here touches the network or the disk.
//
// Separators: "/" everywhere; "\" in Windows paths, web addresses and links as written in a
// page, but not in a local POSIX path or its file URL, where it is a character of a file name
// ("/srv/site/back\slash.html"). Local paths are POSIX paths ("/home/me/site/index.html"); the
// Windows forms ("C:\site\", "\\server\share\") are still recognised, so configurations and
// pages made on Windows keep working.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace quill::links {

inline bool isSeparator(QChar c) { return c == u'/' || c == u'\\'; }

// Longer than 7 characters (counted before trimming) and, trimmed and upper-cased, beginning
// with "HTTP://" or "HTTPS://" (and "FILE://" for the second test).
bool IsWebAddress(const QString &text);
bool IsWebOrFileAddress(const QString &text);
// A Windows drive path ("C:\...") or share ("\\server\...").
bool IsWindowsLocalPath(const QString &text);
// A POSIX local path: begins with one "/" (not "//").
bool IsPosixPath(const QString &text);

// True when the text after the last "/" holds no "." and the text does not end with that "/".
bool NoExtension(const QString &text);
// At least 2 characters and a final "/" (a final "\" does not count).
bool EndsWithSlash(const QString &text);
// The text up to and including its last separator; "error://" without any; a bare web host
// ("http://site") gets "/" appended instead.
QString AddressFolder(const QString &text);
// The segments between separators, in order; a trailing separator gives no empty last segment,
// two separators in a row give an empty segment between them.
QStringList SplitPath(const QString &text);
QString SlashToBackslash(const QString &text);
int CountSeparators(const QString &text);
// Scheme, host (and port) with the separator after them for a web address; the folder of any
// other address.
QString DomainFromPath(const QString &address);
// True when ".." can climb no further in the address being built: for a web address, at its
// host's root folder ("http://site/"), never above it.
bool AtDomainRoot(const QString &address);

// An address that names a folder gets the default file name. `posixLocal`: a text beginning
// with "/" is a local path (the start address and chosen pages), not a root-relative link.
QString AddDefaultFile(const QString &address, const QString &defaultFile, bool posixLocal);
// Resolves a relative link against a folder that ends with a separator; new segments are
// joined with `separator`. Empty and "." segments are dropped and ".." climbs, but only in the
// path: from the first "?" on the link is kept as written. On a web address ".." never climbs
// over the host: surplus ones stop at the root folder ("../../x.html" on "http://site/a/" is
// "http://site/x.html").
// With `backslashSeparates` false, a "\" of the link is part of a name (a file's path on a POSIX
// disk), not a separator.
QString ResolveRelativePath(const QString &link, const QString &base, QChar separator,
                            bool backslashSeparates = true);
// A link beginning with two separators ("//cdn.site/a.html", or "\\cdn.site\a.html" as a browser
// reads it) names a host: on a page of a web address (`base`) it is that host's address in the
// page's scheme ("https://cdn.site/a.html" on an https page), its "\" before a query read as
// "/". Such a link without a host ("//", "//?x") names no page: the result is a null string.
// Any other link, and any link of a page not on the web, is returned unchanged.
QString ResolveNetworkPath(const QString &link, const QString &base);
// The one form of an absolute http, https or file URL, so that two spellings of one address
// are one row: the scheme and the host lower case, escapes of letters, digits and "-._~"
// decoded, and "." and ".." segments of the path removed ("http://H/a/../n%65w.html" ->
// "http://h/new.html"); in a web address a "\" of the path separates, as a browser reads it.
// A web address is then written as QUrl writes it, fully escaped, as it is asked for: a space
// and the characters past ASCII as their (UTF-8) escapes, every escape in upper-case hex, a "%"
// that begins no escape as "%25" ("a b.html" is "a%20b.html", "café.html" and "caf%c3%a9.html"
// are "caf%C3%A9.html", "100%.html" is "100%25.html"); its host in its ASCII form
// ("http://bücher.test/" is "http://xn--bcher-kva.test/"), without the scheme's own port
// ("http://h:80/" is "http://h/"), without empty path segments ("y//z.html" is "y/z.html", as a
// relative link resolves), without an empty query ("http://h/?" is "http://h/") and without a
// session a servlet container wrote into its path (see WithoutSessionId).
// Any other text, a web address QUrl cannot read, and an address already in that form are
// returned unchanged.
QString NormalizeAddress(const QString &address);
// A link or address without the ";jsessionid=..." parameters of its path (the name in any letter
// case): a servlet container names a visitor's session so, not a page, and
// "products.jsp;jsessionid=5F1A" is "products.jsp". Other ";" parameters stay as written
// ("catalog.jsp;view=all"), and so does all from the first "?" or "#" on.
QString WithoutSessionId(const QString &link);
// Whether a query (the text after "?") is one by which a server's directory listing sorts
// itself by a column: Apache's "C=N;O=D" (column N, M, S or D; order A or D), with its other
// listing options (F=, V=, P=) after it, its pairs joined by ";" or "&".
bool IsListingSortQuery(QStringView query);
// Whether a page's title is that of a server's directory listing ("Index of /docs/").
bool IsDirectoryListingTitle(QStringView title);
// The extension, with its dot, by which the crawl reads the type of the page an address names:
// os::LastSegmentExtension of the address without its query. On disk (a local path or a file
// URL) a "?" escaped in a file's name ends it as a query would: "p.html%3Fx=1", the file wget -m
// saved as "p.html?x=1", is ".html"; a name with no dot before it keeps the extension of its
// whole text ("why%3F.html" is ".html").
QString PageExtension(const QString &address);
// Where a redirect led (a URL, escaped or as QUrl shows it), in the form a link to that page is
// written and queued: its fragment dropped, then normalized, so that its characters are escaped
// as a link's are ("http://h/with space.html#top" is "http://h/with%20space.html",
// "http://h/café.html" is "http://h/caf%C3%A9.html"). Text that is no URL is returned unchanged.
QString RedirectTarget(const QString &answered);
// Decodes %XX escapes of a local path (as UTF-8 when the bytes form it, else Windows-1252);
// a "%" not followed by two hexadecimal digits stays.
QString UnescapePath(const QString &address);
// The same, with escaped bytes that form no UTF-8 kept as the bytes of the file name they are
// (see LocalFileName): "bad%FF%FE.html" names the file whose name holds the bytes FF FE.
QString UnescapeRawPath(const QString &address);
// "file:///C|/a/b" -> "C:\a\b"; any other text unchanged.
QString FileUrlToPath(const QString &text);
// The relative path ("../b/c/") leading from startFolder to pageFolder.
QString RelativeFolderPath(const QString &startFolder, const QString &pageFolder);

// Link cleaners and attribute readers.
// A link a page writes, as the browser reads it: its character references decoded ("&amp;",
// "&lt;", "&#47;", see paths::DecodeLinkReferences). Only for links taken from a page: a name
// the crawl found on disk is the file's own name, whatever text it holds.
QString DecodeAmp(const QString &link);
QString StripAnchor(const QString &link);
int AttributeEnd(const QString &text, int start1);  // 1-based positions
// Cuts out of a link the event attributes a loose tag leaked into it (page.htm onclick="go()"),
// each with its value: a name of the list, in any letter case, right after a blank or a quote
// and followed by optional blanks and "=". A name inside a file's name, a folder's or a query's
// ("IntrospectionHelper.html", "onkeyup-event.html", "p.php?onclick=1") is part of the address.
QString RemoveEventAttributes(const QString &link, const QStringList &names);
// True when RemoveEventAttributes would change the link: one of the names stands in it as an
// attribute.
bool HasEventAttribute(QStringView link, const QStringList &names);
// The link with its event attributes cut out: the link itself when it has none, else the cut
// copy, which is kept in storage.
QStringView WithoutEventAttributes(QStringView link, const QStringList &names, QString &storage);
// An attribute of a tag's text (the text between "<" and ">"), found as a browser finds it:
// by its whole name, letter case ignored, the first of that name ("href" is not "data-href"),
// blanks allowed around its "=". Its value is quoted in either quote or runs to a blank; a
// double quote ends any value.
struct AttributeSpan {
    bool found = false;
    qsizetype at = -1;   // where the value is written, its opening quote included; -1 with no "="
    qsizetype from = 0;  // the value itself, quotes excluded
    qsizetype length = 0;
};
AttributeSpan FindAttribute(QStringView tag, QLatin1StringView name);
// The value of the attribute `name` (for example "href") of the tag's text: characters below
// code 32 skipped, blanks at its ends removed; empty when the attribute is missing.
QString GetAttributeValue(QStringView tag, QLatin1StringView name);
// The same value as a piece of the tag text, without a copy; null when the attribute is missing.
// False when the value holds characters below code 32, which GetAttributeValue leaves out: only
// a copy can give it then.
bool AttributeValueView(QStringView tag, QLatin1StringView name, QStringView &value);
// A link as a browser reads the address a page wrote: its character references decoded (see
// DecodeAmp), tabs and line breaks removed, blanks and control characters at its ends trimmed.
// A piece of the link itself when only its ends go, else the changed copy, kept in storage.
QStringView DecodedLink(QStringView link, QString &storage);
// The folder that a BASE HREF value makes the base of later links of a page in pageFolder. On a
// web page a value that is no web address is resolved against the page's folder, as a link of
// the page is ("/", "sub/", "//host/dir/", "" for the page's own folder); on a page on disk a
// relative value is ("./", "sub/", "../"); otherwise (a full path, a scheme, a drive) the value's
// folder, "error://" when it has no separator.
QString BaseFolder(QStringView href, const QString &pageFolder);
// The name of the document an address names, which a link of a query alone ("?page=2") is read
// against: the last segment of its path, its query and (on the web) fragment left out:
// "news.php" of "http://h/news.php?page=2", "" of "http://h/list/" and of "/site/blog/?paged=2".
QString DocumentName(const QString &address);
// The same for the document a BASE HREF value names, the value read as BaseFolder reads it:
// "news.php" of "/news.php" on a web page, "" of "sub/"; `pageName`, the page's own, when on a
// web page the value names no host ("//") or no path ("", "?lang=en").
QString BaseName(QStringView href, const QString &pageFolder, const QString &pageName);
// True for a link the crawl may follow: one whose scheme, read as a browser reads it (character
// references decoded), is http, https or file, a Windows drive letter, or none (a relative link).
bool AllowedScheme(QStringView link);

// Case-sensitive match of the whole text against a pattern with "*", "?", "#" (a digit) and
// bracketed character lists ("[a-c]", "[!x]").
bool WildcardMatch(const QString &text, const QString &pattern);

// The exclude list: an entry beginning with "*" excludes every address that contains the text
// between its first and last characters; any other entry excludes the address it equals.
// Letter case is ignored, and so are the escapes of the address ("%20" or " ", "%C3%A9" or "é").
bool PageExcluded(const QString &address, const QStringList &excludeList);
bool IsSubdomainOf(const QString &domain, const QString &reference);
bool IsSubdomainOfAnyForm(const QString &domain, const QString &reference);

// Whether two domains (scheme and host with the "/" after them, as DomainFromPath gives them)
// are forms of one site: they differ at most in "http" or "https", each then on its scheme's own
// port ("http://site.test/" and "https://site.test/", never "http://h:8080/" and
// "https://h:8080/"), and, with wwwForms, in a leading "www." of the host. Case-sensitive.
bool SameSiteDomain(const QString &domain, const QString &reference, bool wwwForms);

struct ScopeInputs {
    int mode = 0;  // 0 this domain, 1 this folder and below, 2 every page
    QString startFolder;
    QString startDomain;
    QString siteDomain;
    bool subdomains = false;   // sub-domains and the "www." form count as the site (mode 0)
    bool secondSite = false;   // siteAddress counts as the site
    QString siteAddress;
};
// Whether an address is outside the crawl's scope. Whatever the mode, an address that is not a
// web address is outside a crawl that started from one. In mode 0 a web address is inside when
// its domain is a form of the start's or the site's (SameSiteDomain; the "www." forms with
// `subdomains`), or, with `subdomains`, one of their sub-domains.
bool OutsideScope(const QString &address, const ScopeInputs &in);

}  // namespace quill::links
