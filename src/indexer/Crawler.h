// The indexer: the crawl over the queue of pages, the fetch of each page by its file type, the
// HTML parser with its META and link handling, the link rules that grow the queue, and the
// records appended to IndexTable. One instance lives for the program's life; the wizard calls
// Prepare and StartIndexing, the window reads the queue and the view state it shows.
#pragma once

#include "indexer/CrawlQueue.h"
#include "indexer/HtmlParser.h"
#include "indexer/LocalReadAhead.h"
#include "indexer/PageDecoding.h"
#include "indexer/WebPrefetch.h"

#include <QSet>
#include <cstddef>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace quill {

struct WebAnswer;

// What the parser found on the current page and the HTTP answer's error flags; cleared before
// each page.
struct PageFlags {
    bool noIndexFound = false;
    bool noFollowFound = false;
    bool http403 = false;
    bool http404 = false;
    bool http500 = false;
    QString reason;  // why the page could not be read, in a few words; empty when unknown
    bool sameFile = false;  // a local file already read under another name (a link, a symlink)
    void clear() { *this = PageFlags{}; }
};

class Crawler {
public:
    // What the window shows around the progress list while a run is prepared and ends.
    struct ViewState {
        QString progressLabel = QStringLiteral("Indexing Pages - Please Wait ...");
        bool rebuildEnabled = true;  // "Rebuild Indexes"
        bool stopEnabled = false;    // "Stop Indexing Now"
        bool busyPointer = false;
    };

    Crawler();

    // ---- The run ----
    // Starts a run: resets the run state and seeds the queue with the start address or the
    // chosen pages.
    void Prepare();
    // Crawls until the queue is exhausted, Stop, Back, Restart or the window closing.
    void StartIndexing();
    // The Stop button: the current row, while it is still being read, reads "Finishing ...";
    // the run ends after this page.
    void StopNow();
    // "Do Not Index This Page" on a waiting row.
    bool SkipRow(int row);

    CrawlQueue &queue() { return queue_; }
    const CrawlQueue &queue() const { return queue_; }
    // The pages being fetched ahead of the crawl over the web; none outside a run.
    WebPrefetch &fetchedAhead() { return ahead_; }
    const WebPrefetch &fetchedAhead() const { return ahead_; }
    ViewState view;

    // Shows the tip about root-relative links on disk (key HybridAbsRelLinkWarningMessage),
    // modally; the window's progress step sets it. Empty: no tip (the command-line run).
    std::function<void()> showHybridHint;
    // Cancels a request running on the HTTP control (the Stop button); set by its owner.
    std::function<void()> cancelRequest;
    // Events are let run at the fixed points of the crawl only when this many milliseconds have
    // passed since they last ran, so a fast local crawl is not dominated by the event loop.
    // The stop flags are tested at every point regardless.
    int pumpIntervalMs = 15;
    // HTML pages from disk are read and parsed ahead of the crawl on other threads; off, each is
    // read in its turn on this one. The outcome is the same either way.
    bool readAhead = true;

    // ---- Fetching ----
    bool OpenWebPage();                          // web page as text (the HTTP side)
    bool OpenWebDocument();                      // web document to a file, then converted
    void DownloadBinaryFile(const QString &file);  // synchronous download of the current row to file
    // Local file into the page text. byBytes: its name gives no type (a script's, or none), so
    // its bytes tell what it is, as an answer of no type is told (ReadByItsBytes).
    bool ReadLocalPage(bool asHtml, bool byBytes = false);
    // Office/PDF text of currentAddress; localFile: a file of the site rather than a download.
    bool ConvertDocument(bool localFile = true);
    static QString DomainFromPath(const QString &address);
    // Whether the current row, asked for at requested, may be read at answered, where a
    // redirect led. In a crawl of a site the start page takes the crawl with it: its final
    // address becomes the start, so the start folder and domain are those of the page the site
    // actually serves. Any later page must lead where a link could: inside the scope and not
    // excluded; else the page's failure says where it led.
    bool AcceptRedirect(const QString &requested, const QString &answered);
    // How a row's page is fetched and read, by the type its address names and the file types the
    // user chose: a document converted to text, a page as HTML or as plain text, an image listed
    // by its name, or nothing.
    enum class PageKind { Document, Html, Text, Image, None };
    PageKind KindOf(const QString &address) const;
    // Whether documents of this extension (without its dot) are read: the office files are
    // indexed and the extension is in their list. A document a server names by its type is read
    // under the same rule as one linked by its extension.
    bool ReadsDocuments(const QString &extension) const;

    // ---- Link rules ----
    void FollowLink(QStringView link);
    // FollowLink for a link whose event attributes are already cut out.
    void FollowCleanedLink(QStringView link);
    // `notIndexed`: the row is listed at once as not indexed, for that reason, and never fetched.
    void QueuePage(QString address, const QString &notIndexed = {});
    bool ValidExtension(const QString &link) const;
    // The extension (without its dot) by which the type filter judges a link; empty for a link to
    // a folder or a name without a dot.
    QString LinkExtension(const QString &link) const;
    // Whether a switched-on file-type list holds the extension (without its dot).
    bool TypeListed(const QString &ext, Qt::CaseSensitivity cs) const;
    bool PageListed(const QString &address) const;
    bool PageExcluded(const QString &address) const;
    bool OutsideScope(const QString &address) const;
    QString AddDefaultFile(const QString &address) const;
    // Addresses the crawl found in scope but could not list because the list was full
    // (each counted once); 0 when the run's list never filled.
    int AddressesLeftWaiting() const { return int(leftWaiting_.size()); }
    // What the progress view and the command line say of a run whose list filled: "Index full:
    // 32767 pages; 120 addresses left waiting"; empty otherwise.
    QString IndexFullNotice() const;
    // What the command line's summary and the wizard's last step say when the start address's
    // redirect moved the folder that the results' relative links are written for ("/" answered
    // by "/en/"): "Result links are relative to http://host/en/: place the search page there".
    // Empty when the links are written for the start address's own folder, or are not relative.
    QString LinkFolderNotice() const;
    // The extension, without its dot, by which the crawl reads the type of its first row's page
    // (see links::PageExtension): empty when it reads none, and for a start address written as a
    // web address without its scheme ("www.example.com"), whose last name is a host's.
    QString StartPageExtension() const;
    // Whether the run read its first row's page: indexed it, or read it and found it was not to
    // be indexed. A page that could not be fetched, opened or read was not.
    bool StartPageRead() const;
    // The canonical paths of the local files the last crawl took as pages (read, or handed to a
    // converter), until the next crawl begins.
    const QSet<QString> &FilesRead() const { return filesRead_; }
    QString ResolveRelativePath(const QString &link, const QString &base) const;
    QString IndexLink() const;
    void AddIndexRecord();

    // ---- HTML parser and text builders ----
    // Reads text as HTML, or takes the page read ahead for this row, and takes its steps: links,
    // BASE HREF, robots META. Returns false when Stop, Back or closing cut it short (the content
    // is then empty).
    bool ParseHTML(const QString &text);
    // Takes the steps of a parsed page in order, letting events run where a parse on this thread
    // would; the page's text becomes its record's content. False when cut short, as ParseHTML.
    bool FollowParsedPage(const ParsedPage &page);
    bool LooksLikePage(const QString &value) const;
    // The content of a plain-text page. Returns false when a Stop or Back seen before the call
    // left the content empty.
    bool NormalizePageText(const QString &text);
    static QString NormalizeText(const QString &text);
    void AppendTag(const QString &text) { parser_.AppendTag(text); }
    QString GetTag() const { return parser_.GetTag(); }

    // ---- Run state ----
    QString currentAddress;
    QString defaultFile;
    QString startFolder;
    QString startDomain;
    QString siteDomain;
    QString baseFolder;
    // The name of the page that a link of a query alone is read against ("news.php", or empty
    // for a folder's page), in baseFolder; a BASE HREF sets both.
    QString basePage;
    QString pageTitle;
    QString pageDescription;
    QString pageContent;
    bool linkAbsolute = false;  // the page's address is stored as written, never made relative
    // What the current page's reading found (robots META, the answer's error flags, a reason),
    // and why it failed when there is more to say than that it failed ("larger than 64 MB");
    // both emptied as each page starts, shown beside the row's status.
    PageFlags pageFlags;
    QString failure;
    // The current page as text, fetched, read from disk or converted; a page read ahead on
    // another thread never passes through it.
    const QString &pageText() const { return pageText_; }

    bool OfficeWarned = false;
    bool HybridHintShown = false;
    bool AddingStartAddress = false;
    bool DuplicateCheck = true;

    // Lets pending events run when pumpIntervalMs have passed since they last ran.
    void LetEventsRun(bool force = false);

private:
    bool NextPageToIndex();
    // Returns false when the window is closing and the run must return at once.
    bool IndexCurrentPage();
    QChar LinkSeparator() const;
    // Makes address the start of the crawl: the start folder, start domain and site domain.
    void SetStart(const QString &address);
    // An absolute address as the list holds it: the default file name dropped from a web
    // address, separators by kind.
    QString RowForm(QString address) const;
    // Starts fetches of the waiting web pages after `row` as the user's connections per server
    // allow, and cancels those of rows no longer waiting.
    void FetchAhead(int row);
    // Whether the local file at path may be read for the current row: a regular file within
    // maxBytes, not read before in this run under another name (a symbolic or hard link), and
    // in a "this folder and below" crawl really in the start folder (a symbolic link may lead
    // out of it). Else the page's failure or its sameFile flag says why.
    bool LocalFileReadable(const QString &path, qint64 maxBytes);
    // The same for a file already looked at (LookAtLocalFile), read ahead or now.
    bool LocalFileAdmitted(const LocalPage &file);
    // The local file an address names: its default file for a folder, a file URL as a path.
    QString LocalPathOf(const QString &address) const;
    // A local address with its escapes decoded. Escaped bytes that form no UTF-8 are the bytes
    // of the file's name ("bad%FF%FE.html"), unless no file has that name and one has the name
    // they spell read as Windows-1252 ("caf%E9.html" for "café.html"), as pages made on Windows
    // write their links.
    QString UnescapedLocalAddress(const QString &address) const;
    // The file a local address names, its escapes decoded as above: the whole address where a
    // file on disk has that name, "?" and all ("forum.php?t=12&s=1" as wget -m saves it); else
    // the part before its first "?", which begins a query the page gets ("second.html?q=1",
    // "index.html?path/Class.html"), put in `query` from its "?" on. A "?" of a file's name may
    // also be written escaped ("%3F").
    QString LocalFileAddress(const QString &address, QString *query = nullptr) const;
    // Starts reading from disk the waiting HTML pages after `row` that are near enough to be
    // reached soon, and lets go of those no longer waiting.
    void ReadAhead(int row, qint64 maxBytes);
    // A page read ahead, checked as a page read now would be.
    bool TakeLocalPage(LocalPage &page);
    // Whether a file on disk that the crawl reads as a page is read by its bytes: its name gives
    // no type a browser would open it by. A file has no Content-Type; a name with no extension,
    // or a script's (download.php?id=1 as wget -m saves a download script's answer), says
    // nothing of what it holds. A page's own markup (.html, .htm, .xhtml, .xml ...) is read as
    // its name says.
    bool ReadByItsBytes(const QString &address) const;
    // The bytes of a file read by them that are no page: a document the readers take goes to its
    // reader, whose text becomes the page's; anything else says what it is as the failure.
    bool ReadLocalBytes(const AnswerType &type, const QByteArray &bytes);
    // A document's bytes, held in memory, through the reader of `extension` (without its dot):
    // written to the work folder under that extension, converted, removed. True with its text.
    bool ReadDocumentBytes(const QByteArray &bytes, const QString &extension);
    // Why bytes told by their signature are not indexed: "its bytes are image/png, which is not
    // indexed", or for a document the readers leave out, what it is and the setting that leaves
    // it out ("its bytes are an OpenDocument text: odt is not in the Application Files list").
    QString BytesNotIndexed(const AnswerType &type) const;
    bool HybridHintWanted() const;
    // Takes a web fetch's outcome as the current page's: its error flags, reason and failure.
    void TakeAnswer(const WebAnswer &answer);
    // How the answer to a page's request is read, and by which extension a document's reader
    // goes: by the file name the answer gives itself (an attachment's), where its extension is
    // in the office, text or image list; else as a text where the address's extension is in the
    // text list (whatever type the answer names: a .csv typed as a spreadsheet is text); else by
    // what the answer's type, or with none its bytes, says it is, an answer that is a page as
    // the address says (asked). None where the answer is of a type not indexed.
    struct AnswerReading {
        PageKind kind = PageKind::None;
        QString extension;  // of a document, without its dot
    };
    AnswerReading ReadingOfAnswer(const WebAnswer &answer, PageKind asked) const;
    // The current page's answer, asked for as a page, read as ReadingOfAnswer says: a document
    // goes to its reader, whose text becomes the page's; a text is decoded; a picture is listed
    // by its name; a type not indexed says so as the page's failure. True when the page was read.
    bool ReadTypedAnswer(const WebAnswer &answer, const AnswerReading &reading, const QString &answered);

    CrawlQueue queue_;
    QByteArray readBuffer_;  // a local page's bytes, its storage kept from page to page
    QString pageText_;       // the current page as text
    WebPrefetch ahead_;
    LocalReadAhead readAhead_;
    int readAheadFrom_ = 1;  // the next row ReadAhead looks at
    HtmlPageParser parser_;    // reads the pages not read ahead
    ParsedPage parsed_;        // the current page as read
    bool pageParsed_ = false;  // parsed_ holds the current page, read ahead
    // The current page was read as HTML: its record's content is parsed_.recordContent, and
    // pageContent may be empty (a page read ahead keeps only the record's).
    bool contentParsed_ = false;
    bool pageCutShort_ = false;  // the run ended while the page read ahead was waited for
    // The current page, asked for as a page, answered as a document (its text is the reader's),
    // a text or a picture.
    std::optional<PageKind> answeredAs_;
    int searchFrom_ = 1;      // rows before this one are no longer waiting
    bool seeding_ = false;    // Prepare is queueing the start address or the chosen pages
    qint64 lastPumpMs_;  // when events last ran, on a coarse monotonic clock
    QSet<QString> filesRead_;  // canonical paths of the local files read in this run
    // Their devices and inodes: a file reached by two names, hard links among them, is one file.
    QSet<std::pair<quint64, quint64>> filesReadIds_;
    RealFolders realFolders_;  // the real paths of their folders, for the files read on this thread
    // In a "this folder and below" crawl of the disk, the start folder's canonical path with a
    // "/" at its end: a file whose canonical path is not under it is outside. Else empty.
    QString realStartFolder_;
    // The start folder as the start address gave it, before a redirect of the start page moved it.
    QString askedStartFolder_;
    bool answeredElsewhere_ = false;  // the current page answered from another site: kept absolute
    bool answeredAtHome_ = false;     // a redirect led the current page to the start's domain
    // The current page was led by a redirect to a page listed already: where (else empty).
    QString redirectedToListed_;
    bool ownSearchPage_ = false;  // the current page is a search page this program wrote
    QString lastFileRead_;        // the canonical path of the current page's file, read from disk
    std::optional<std::pair<quint64, quint64>> lastFileId_;  // and its device and inode, when known
    // The query the current page's link gave a file on disk, from its "?" on, as written; its
    // link keeps it. Empty when there is none.
    QString currentQuery_;
    // The rows of the start address and listed pages whose text, as typed, reads as a web
    // address without its scheme: a missing file says so.
    QSet<int> webLikeRows_;
    int maxRows_ = 32767;      // the most rows of this run's list
    qint64 maxPageBytes_ = 0;  // the page size limit of the run going on; 0 outside a run
    QSet<size_t> leftWaiting_;  // hashes of the keys of the addresses the full list refused
};

// The program's indexer.
Crawler &IndexAdmin();

}  // namespace quill
