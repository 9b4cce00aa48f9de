#include "indexer/Crawler.h"

#include "indexer/CurlHttpClient.h"
#include "indexer/LinkRules.h"
#include "settings/Config.h"
#include "settings/FileTypes.h"
#include "settings/Globals.h"
#include "settings/OsWrappers.h"
#include "settings/PathRoutines.h"
#include "settings/RegularFile.h"
#include "settings/SettingsStore.h"
#include "settings/TextRoutines.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <time.h>

namespace quill {

namespace {

// " " + extension + " " inside " " + list + " ", letter case ignored; an empty extension
// matches no list.
bool inList(const QString &list, const QString &ext) { return text::ListHasWord(list, ext, Qt::CaseInsensitive); }

QString withoutDot(const QString &ext) { return ext.startsWith(u'.') ? ext.mid(1) : ext; }

// Why a page of a type the file types leave out was not read. A name on disk that looks like a
// host ("example.com", a path through "www.example.com/") and names no file is most likely a web
// address written without its scheme, which the reason then says.
QString typeNotIndexedReason(const QString &address) {
    const QString noQuery = paths::StripQuery(address);
    const QString name = noQuery.section(u'/', -1);
    // The type as the crawl read it; a name whose extension it could not read (one with a blank)
    // is named by its text after the last dot.
    QString type = links::PageExtension(address);
    if (type.isEmpty() && name.lastIndexOf(u'.') >= 0) type = name.mid(name.lastIndexOf(u'.'));
    QString reason = type.isEmpty() ? QStringLiteral("a file without an extension is not indexed")
                                    : QStringLiteral("the file type ") + type + QStringLiteral(" is not indexed");
    if (links::IsWebAddress(address)) return reason;
    const bool hostName = name.lastIndexOf(u'.') > 0 && !type.contains(u' ') && os::IsTopLevelDomain(QStringView(type).mid(1));
    const bool wwwFolder = noQuery.contains(QLatin1String("/www."), Qt::CaseInsensitive) ||
                           noQuery.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
    struct stat st {};
    const QByteArray file = LocalFileName(paths::LocalPathFromUrl(noQuery));
    const bool missing = ::lstat(file.constData(), &st) != 0 && errno == ENOENT;
    if ((hostName || wwwFolder) && missing) reason += QStringLiteral("; a web address begins with http://");
    return reason;
}

// A start address or listed page, once made a full path, as the queue spells it: its escapes
// are read and a "?" begins its query, as in a link. A path that names a file or folder as
// written ("Annual%20Report.pdf" as curl -O saved it, a file the wizard's Add files picked) is
// that file: its "%" and "?" are escaped so that the crawl reads it back as written. Any other
// keeps its escapes ("My%20Site/index.html" for the folder "My Site").
QString configuredAddress(const QString &address) {
    if (!links::IsPosixPath(address) || (!address.contains(u'%') && !address.contains(u'?'))) return address;
    struct stat st {};
    if (::lstat(LocalFileName(address).constData(), &st) != 0) return address;
    QString out;
    out.reserve(address.size() + 8);
    for (const QChar c : address) {
        if (c == u'%') out += QLatin1String("%25");
        else if (c == u'?') out += QLatin1String("%3F");
        else out += c;
    }
    return out;
}

// Whether a start address or listed page, as typed, reads as a web address written without its
// scheme: a relative path whose first name is a host ("www.example.com/", "example.com/index.html",
// "localhost:8080") and names nothing beside the configuration.
bool typedAsWebAddress(const QString &typed) {
    const QString t = typed.trimmed();
    const QString first = t.section(u'/', 0, 0);
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*(:[0-9]+)?$"));
    if (!hostName.match(first).hasMatch()) return false;
    const QString host = first.section(u':', 0, 0);
    const bool likeHost = first.contains(u':') || host.startsWith(QLatin1String("www."), Qt::CaseInsensitive) ||
                          host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
                          (host.contains(u'.') && os::IsTopLevelDomain(host.section(u'.', -1)));
    struct stat st {};
    return likeHost && ::lstat(LocalFileName(config::ProjectAddress(first)).constData(), &st) != 0 && errno == ENOENT;
}

// How many folders an address names below the root of its host (a web address) or of its
// file system: "http://host/a/b/" and "http://host/a/b" 2, "C:/site/" 1, "/var/www/" 2.
qsizetype foldersBelowRoot(const QString &address) {
    const QString path = paths::ToForwardSlashes(address);
    qsizetype from = 0;
    if (links::IsWebAddress(path)) from = links::DomainFromPath(path).size();
    else if (path.size() >= 2 && path[1] == u':') from = 2;
    qsizetype folders = 0;
    for (const QStringView segment : QStringView(path).mid(std::min(from, path.size())).split(u'/'))
        if (!segment.isEmpty()) ++folders;
    return folders;
}

// A monotonic clock in milliseconds that is cheap to read: the crawl asks it at every link and
// every fiftieth character, and a few milliseconds of resolution are all a pump interval needs.
qint64 coarseMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

Crawler &IndexAdmin() {
    static Crawler admin;
    return admin;
}

Crawler::Crawler() : lastPumpMs_(coarseMilliseconds()) {}

void Crawler::LetEventsRun(bool force) {
    if (!force && coarseMilliseconds() - lastPumpMs_ < pumpIntervalMs) return;
    pumpEvents();
    lastPumpMs_ = coarseMilliseconds();
}

// ---------------------------------------------------------------------------------------------
// Prepare and the run

void Crawler::Prepare() {
    Globals &gl = g();
    RunFlags &flags = gl.flags;
    flags.indexState = IndexState::Indexing;
    gl.index.clear();

    HybridHintShown = false;
    gl.wizard.relativeLinksAutoSet = true;
    DuplicateCheck = true;
    flags.stopIndexing = false;

    view.rebuildEnabled = false;
    view.stopEnabled = true;

    startDomain.clear();
    startFolder.clear();
    askedStartFolder_.clear();
    baseFolder.clear();
    basePage.clear();
    defaultFile = gl.wizard.defaultFile;

    queue_.clear();
    ahead_.clear();
    startHttpSession();  // cookies, DNS answers and TLS sessions of this crawl only
    readAhead_.clear();
    readAheadFrom_ = 1;
    filesRead_.clear();
    filesReadIds_.clear();
    realFolders_.clear();
    leftWaiting_.clear();
    maxRows_ = userSettings::MaxPages();
    searchFrom_ = 1;
    queue_.currentRow = 0;
    view.busyPointer = true;

    webLikeRows_.clear();
    // A start address or listed page as typed: a relative path names a file beside the
    // configuration; its row is remembered when the text reads as a web address.
    const auto seed = [&](const QString &typed) {
        const int before = queue_.count();
        QueuePage(configuredAddress(config::ProjectAddress(typed)));
        if (queue_.count() > before && typedAsWebAddress(typed)) webLikeRows_.insert(queue_.count());
    };
    seeding_ = true;
    if (gl.wizard.method == IndexMethod::WholeSite) {
        AddingStartAddress = true;
        seed(gl.wizard.startAddress);
        AddingStartAddress = false;
    } else if (gl.wizard.method == IndexMethod::IndividualPages) {
        LetEventsRun(true);
        if (flags.closing) {
            seeding_ = false;
            return;
        }
        DuplicateCheck = false;
        for (const QString &page : gl.wizard.pageList) seed(page);
        DuplicateCheck = true;
    }
    seeding_ = false;

    view.progressLabel = QStringLiteral("Creating Indexes - Please Wait ...");
}

void Crawler::StartIndexing() {
    Globals &gl = g();
    RunFlags &flags = gl.flags;
    OfficeWarned = false;
    startFolder.clear();
    if (queue_.isEmpty()) return;

    SetStart(queue_.row(1).address);
    askedStartFolder_ = startFolder;
    if (flags.indexState == IndexState::Indexing) queue_.hasFocus = true;

    searchFrom_ = 1;
    // The page size limit holds for the whole run: it is read once, not for every page.
    maxPageBytes_ = userSettings::MaxPageBytes();
    // However the run ends, no page fetched ahead of it is wanted any more.
    struct AheadGivenUp {
        Crawler &crawler;
        ~AheadGivenUp() {
            crawler.ahead_.clear();
            crawler.readAhead_.release();
            crawler.readAheadFrom_ = 1;
            crawler.maxPageBytes_ = 0;
        }
    } aheadGivenUp{*this};
    while (true) {
        const bool found = NextPageToIndex();
        if (!(found && flags.indexState == IndexState::Indexing && !flags.stopIndexing && !flags.restartRequested))
            break;
        if (!IndexCurrentPage()) return;
    }
}

void Crawler::SetStart(const QString &first) {
    const Globals &gl = g();
    if (first.size() > 8 && first.right(9).toUpper() == QLatin1String("LOCALHOST") &&
        links::IsWebAddress(first) && !first.contains(u'.'))
        startFolder = first + u'/';
    else
        startFolder = links::AddressFolder(first);
    startDomain = DomainFromPath(startFolder);
    siteDomain = gl.advanced.isOn(AdvancedSettings::AbsoluteLinks) ? gl.advanced[AdvancedSettings::WebsiteAddress] : startDomain;
    realStartFolder_.clear();
    if (gl.wizard.scope == CrawlScope::ThisFolderAndBelow && gl.wizard.method == IndexMethod::WholeSite &&
        !links::IsWebAddress(startFolder)) {
        QString folder = startFolder;
        if (folder.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) folder = paths::LocalPathFromUrl(folder);
        realStartFolder_ = QFileInfo(folder).canonicalFilePath();
        if (!realStartFolder_.isEmpty() && !realStartFolder_.endsWith(u'/')) realStartFolder_ += u'/';
    }
    queue_.forgetLinks();  // what a link adds depends on the start folder just set
}

bool Crawler::NextPageToIndex() {
    bool found = false;
    // Rows only ever leave the waiting state and new rows come at the end, so the search resumes
    // where the last one stopped.
    for (int n = qMax(1, searchFrom_); n <= queue_.count(); ++n) {
        if (queue_.row(n).state == CrawlState::ToBeIndexed) {
            queue_.currentRow = n;
            currentAddress = queue_.row(n).address;
            searchFrom_ = n;
            found = true;
            break;
        }
    }
    if (!found) searchFrom_ = queue_.count() + 1;
    LetEventsRun();
    return found;
}

bool Crawler::IndexCurrentPage() {
    Globals &gl = g();
    RunFlags &flags = gl.flags;
    if (flags.closing) return false;

    const int row = queue_.currentRow;
    pageTitle.clear();
    pageDescription.clear();
    pageContent.resize(0);  // keeps its storage: the parser prepares the content into it
    contentParsed_ = false;
    pageFlags.clear();
    failure.clear();
    answeredElsewhere_ = false;
    answeredAtHome_ = false;
    redirectedToListed_.clear();
    ownSearchPage_ = false;
    lastFileRead_.clear();
    lastFileId_.reset();
    currentQuery_.clear();
    pageParsed_ = false;
    pageCutShort_ = false;
    answeredAs_.reset();
    bool fetched = false, asHtml = false, isImage = false;

    queue_.setState(row, CrawlState::Retrieving);
    queue_.selectedRow = row;
    LetEventsRun();
    if (flags.closing) return false;

    // The type of the page decides how it is fetched and read.
    const PageKind kind = KindOf(currentAddress);
    const bool web = links::IsWebAddress(currentAddress);
    // A crawl that started on the web never reads the disk; its scope keeps such rows out, and
    // this holds should one come in by another way.
    const bool diskBarred = !web && gl.wizard.method == IndexMethod::WholeSite && links::IsWebAddress(startDomain);
    if (diskBarred) failure = QStringLiteral("a crawl of a web site reads no local file");
    // A page on disk is read by its file's name; a query its link gave it is kept for its link.
    // Its links are read against the folder of that file as the list spells it, escapes and
    // all: the folder "Site%20Backup" is "Site%2520Backup/" there, and decoded it would name
    // "Site Backup".
    const QString listedAddress = currentAddress;
    QString fileSpelling;
    const auto toLocalFile = [&] {
        fileSpelling = currentAddress;
        currentAddress = LocalFileAddress(currentAddress, &currentQuery_);
        if (!currentQuery_.isEmpty()) fileSpelling.chop(currentQuery_.size());
        else fileSpelling.replace(u'?', QLatin1String("%3F"));  // the file's name holds them
    };
    auto fetchAsPage = [&] {
        if (web) return OpenWebPage();
        if (diskBarred) return false;
        // Judged by the row's address, as the read ahead judges it.
        const bool byBytes = asHtml && ReadByItsBytes(currentAddress);
        toLocalFile();
        return ReadLocalPage(asHtml, byBytes);
    };
    if (kind == PageKind::Document) {
        if (web) {
            fetched = OpenWebDocument();
        } else if (!diskBarred) {
            toLocalFile();
            fetched = ConvertDocument();
        }
    } else if (kind == PageKind::Html) {
        asHtml = true;
        fetched = fetchAsPage();
    } else if (kind == PageKind::Text) {
        fetched = fetchAsPage();
    } else if (kind == PageKind::Image) {
        fetched = web || !diskBarred;  // an image is listed by its name, not read
        if (!web && !diskBarred) toLocalFile();
        isImage = true;
        pageText_.clear();
    } else if (!diskBarred) {
        failure = typeNotIndexedReason(currentAddress);
    }
    // A page's answer may say it is something else: a document, a text or a picture.
    if (answeredAs_) asHtml = false;
    if (answeredAs_ == PageKind::Image) {
        isImage = true;
        pageText_.clear();
    }
    if (flags.closing) return false;

    // The icon's extension: only types with an icon of their own keep it.
    const QString iconExt = fileTypes::IconExtension(currentAddress);
    auto icon = [&](bool ok) {
        const QString suffix = ok ? QStringLiteral("tick") : QStringLiteral("cross");
        return iconExt.isEmpty() ? suffix : u'x' + iconExt + u'-' + suffix;
    };
    auto httpError = [&]() -> std::optional<CrawlState> {
        if (pageFlags.http500) return CrawlState::ServerError;
        if (pageFlags.http404) return CrawlState::NotFound;
        if (pageFlags.http403) return CrawlState::Forbidden;
        return std::nullopt;
    };

    if (fetched && !flags.restartRequested) {
        if (flags.indexState != IndexState::Indexing) return true;
        queue_.setState(row, CrawlState::Indexing);
        LetEventsRun();
        if (flags.closing) return false;
        baseFolder = links::AddressFolder(web ? currentAddress : fileSpelling);
        // A page from disk keeps the path its link named: the page of "news.php?page=2" is at
        // "news.php" whatever file holds it, and the page of "blog/?paged=2" at its folder.
        basePage = links::DocumentName(web ? currentAddress : listedAddress);

        bool complete = true;
        if (isImage) {
            pageText_.clear();
            pageTitle = RawBytesShown(paths::FileNameFromPath(currentAddress));
        } else if (asHtml) {
            complete = !pageCutShort_ && ParseHTML(pageText_);
        } else if (WrittenByQuillmaze(pageText_)) {
            ownSearchPage_ = true;
        } else {
            complete = NormalizePageText(pageText_);
            if (pageTitle.isEmpty()) pageTitle = RawBytesShown(paths::FileNameFromPath(currentAddress));
        }
        if (flags.closing) return false;

        // A search page this program wrote (the site's own, linked from its pages) is never
        // indexed: its text is the index of the pages. Nor is it a page the run must keep: the
        // new page may be written over it.
        if (ownSearchPage_ && complete) {
            // Forgotten by its device and inode too, or another name of it would pass for a
            // page already read.
            if (!lastFileRead_.isEmpty()) filesRead_.remove(lastFileRead_);
            if (lastFileId_) filesReadIds_.remove(*lastFileId_);
            queue_.setState(row, CrawlState::SkippedOwnSearchPage);
            queue_.setIconKey(row, icon(false));
            LetEventsRun();
            return !flags.closing;
        }

        // A page whose reading was cut short, or whose run was cancelled meanwhile, gets no
        // record: it must not read "Indexed" with a tick.
        std::optional<CrawlState> state = httpError();
        if (!state && pageFlags.noIndexFound) state = CrawlState::SkippedNoindex;
        if (!state && (!complete || flags.indexState != IndexState::Indexing)) state = CrawlState::Skipped;
        const bool indexed = !state;
        if (indexed) state = CrawlState::Indexed;
        else queue_.setReason(row, pageFlags.reason);
        queue_.setState(row, *state);
        queue_.setIconKey(row, icon(indexed));
        if (indexed) {
            linkAbsolute = row <= queue_.count() && queue_.row(row).absolute;
            if (answeredElsewhere_) linkAbsolute = true;
            else if (answeredAtHome_) linkAbsolute = false;
            AddIndexRecord();
        }
        LetEventsRun();
        return !flags.closing;
    }

    if (flags.indexState != IndexState::Indexing) return true;
    std::optional<CrawlState> state = httpError();
    // Stop while a page was on its way from the web cancels its fetch: the page was skipped, as
    // one whose reading from disk was cut short is, not a page that could not be opened. A file
    // on disk that cannot be read is still that.
    const bool stopped = web && row >= 1 && row <= queue_.count() && queue_.row(row).state == CrawlState::Finishing;
    if (!state && stopped) state = CrawlState::Skipped;
    if (!state && pageFlags.sameFile) state = CrawlState::SkippedSameFile;
    if (!state && !redirectedToListed_.isEmpty()) {
        queue_.setState(row, CrawlState::SkippedSamePage, redirectedToListed_);
        queue_.setIconKey(row, icon(false));
        LetEventsRun();
        return !flags.closing;
    }
    if (!state) state = CrawlState::ErrorOpeningPage;
    // A reason already in the status is not said twice; a page stopped needs none.
    if (failure.isEmpty() && *state != CrawlState::Skipped) queue_.setReason(row, pageFlags.reason);
    queue_.setState(row, *state, *state == CrawlState::ErrorOpeningPage ? failure : QString());
    queue_.setIconKey(row, icon(false));
    LetEventsRun();
    return !flags.closing;
}

Crawler::PageKind Crawler::KindOf(const QString &address) const {
    const Globals &gl = g();
    const FileTypeSettings &ft = gl.fileTypes;
    const QString noQuery = paths::StripQuery(address);
    QString ext = withoutDot(links::PageExtension(address));
    const QString defaultName = gl.wizard.defaultFile;
    if (ext.isEmpty() && !defaultName.isEmpty()) ext = withoutDot(os::LastSegmentExtension(defaultName));
    if (ReadsDocuments(ext)) return PageKind::Document;
    if (ft.indexHtmlFiles && (inList(ft.htmlExtensions, ext) || links::NoExtension(noQuery) || links::EndsWithSlash(noQuery)))
        return PageKind::Html;
    if (ft.indexTextFiles && inList(ft.textExtensions, ext)) return PageKind::Text;
    if (ft.indexImageFiles && inList(ft.imageExtensions, ext)) return PageKind::Image;
    if (ft.indexAll) return PageKind::Html;
    return PageKind::None;
}

bool Crawler::ReadsDocuments(const QString &extension) const {
    const FileTypeSettings &ft = g().fileTypes;
    return ft.indexOfficeFiles && inList(ft.officeExtensions, extension);
}

QString Crawler::LinkFolderNotice() const {
    const Globals &gl = g();
    if (!gl.wizard.useRelativeLinks || gl.flags.individualPages || gl.wizard.method != IndexMethod::WholeSite ||
        askedStartFolder_.isEmpty() || startFolder == askedStartFolder_ || !links::IsWebAddress(startFolder))
        return {};
    // Only while the links are relative: converted to absolute ones they open from anywhere.
    const bool relative = std::any_of(gl.index.pages.cbegin(), gl.index.pages.cend(), [](const IndexTable::Record &r) {
        return !IndexTable::isRemoved(r) && paths::IsRelativeAddress(r[IndexTable::Url]);
    });
    if (!relative) return {};
    return QStringLiteral("Result links are relative to %1: place the search page there")
        .arg(userSettings::StripAddressCredentials(startFolder));
}

QString Crawler::StartPageExtension() const {
    if (queue_.isEmpty() || webLikeRows_.contains(1)) return {};
    return withoutDot(links::PageExtension(queue_.row(1).address));
}

bool Crawler::StartPageRead() const {
    if (queue_.isEmpty()) return false;
    const CrawlState state = queue_.row(1).state;
    return state == CrawlState::Indexed || state == CrawlState::SkippedNoindex ||
           state == CrawlState::SkippedOwnSearchPage;
}

void Crawler::StopNow() {
    Globals &gl = g();
    // Only a row still being read waits for its outcome; one that has its outcome keeps it.
    const int row = queue_.currentRow;
    if (row >= 1 && row <= queue_.count() &&
        (queue_.row(row).state == CrawlState::Retrieving || queue_.row(row).state == CrawlState::Indexing))
        queue_.setState(row, CrawlState::Finishing);
    gl.flags.stopIndexing = true;
    if (cancelRequest) cancelRequest();
}

bool Crawler::SkipRow(int row) {
    if (g().flags.indexState != IndexState::Indexing || row < 1 || row > queue_.count()) return false;
    // The icon rule of the run: a file type with its own icon keeps it, crossed.
    const QString iconExt = fileTypes::IconExtension(queue_.row(row).address);
    const QString key = iconExt.isEmpty() ? QStringLiteral("cross") : u'x' + iconExt + QStringLiteral("-cross");
    if (!queue_.skipRow(row, queue_.currentRow, key)) return false;
    ahead_.forget(row);  // a page fetched ahead for it is no longer wanted
    return true;
}

// ---------------------------------------------------------------------------------------------
// Fetching from disk

QString Crawler::DomainFromPath(const QString &address) { return links::DomainFromPath(address); }

bool Crawler::ReadLocalPage(bool asHtml, bool byBytes) {
    QString &received = pageText_;
    received.resize(0);  // keeps its storage for the page decoded into it
    pageParsed_ = false;
    const QString path = LocalPathOf(currentAddress);
    const qint64 limit = maxPageBytes_ > 0 ? maxPageBytes_ : userSettings::MaxPageBytes();
    const int row = queue_.currentRow;
    if (asHtml && readAhead) {
        ReadAhead(row, limit);
        if (row >= 1 && row <= queue_.count() && readAhead_.holds(row, queue_.row(row).address)) {
            const auto running = [] {
                const RunFlags &flags = g().flags;
                return !flags.closing && !flags.stopIndexing && !flags.restartRequested &&
                       flags.indexState == IndexState::Indexing;
            };
            const auto keepWaiting = [&] {
                LetEventsRun();
                return running();
            };
            if (const std::shared_ptr<LocalPage> page = readAhead_.take(row, keepWaiting); page && page->path == path)
                return TakeLocalPage(*page);
            // A page given up on because the run is ending is not read here: it ends as a page
            // whose reading was cut short. One given up on for another reason is read here after
            // all, so it ends as one read in turn does.
            if (!running()) {
                pageCutShort_ = true;
                return true;
            }
        }
    }
    if (!LocalFileReadable(path, limit)) return false;
    if (!ReadRegularFile(path, limit, &readBuffer_, &failure)) return false;
    if (byBytes) {
        const AnswerType type = sniffAnswer(readBuffer_);
        if (type.reading != AnswerType::Reading::Page) return ReadLocalBytes(type, readBuffer_);
    }
    DecodePageBytes(readBuffer_, asHtml, {}, received);
    return true;
}

bool Crawler::ReadByItsBytes(const QString &address) const {
    if (links::IsWebAddress(address)) return false;
    // The names of a page's own markup, which a browser opens from disk as a page by the name
    // alone. Any other name of the HTML list is a script's or a template's, which a mirror
    // keeps whatever the script answered with.
    static const QString markup = QStringLiteral("html htm shtml shtm stm xhtml xht xml rss rdf hta htc htt htx");
    QString ext = withoutDot(links::PageExtension(address));
    if (ext.isEmpty() && links::EndsWithSlash(paths::StripQuery(address)))
        ext = withoutDot(os::LastSegmentExtension(g().wizard.defaultFile));  // a folder's page
    return ext.isEmpty() || !text::ListHasWord(markup, ext, Qt::CaseInsensitive);
}

bool Crawler::ReadLocalBytes(const AnswerType &type, const QByteArray &bytes) {
    if (type.reading == AnswerType::Reading::Document && ReadsDocuments(type.extension)) {
        answeredAs_ = PageKind::Document;
        return ReadDocumentBytes(bytes, type.extension);
    }
    failure = BytesNotIndexed(type);
    return false;
}

QString Crawler::BytesNotIndexed(const AnswerType &type) const {
    if (type.reading != AnswerType::Reading::Document || type.extension.isEmpty())
        return QStringLiteral("its bytes are %1, which is not indexed").arg(type.mediaType);
    static const struct {
        const char *extensions, *what;
    } kinds[] = {
        {"pdf", "a PDF document"},
        {"doc docx dotx docm dotm", "a Word document"},
        {"xls xlsx xltx xlsm xltm", "an Excel workbook"},
        {"ppt pptx ppsx potx pptm ppsm potm", "a PowerPoint presentation"},
        {"odt", "an OpenDocument text"},
        {"ods", "an OpenDocument spreadsheet"},
        {"odp", "an OpenDocument presentation"},
        {"rtf", "an RTF document"},
    };
    QString what = QStringLiteral("a .%1 document").arg(type.extension);
    for (const auto &k : kinds)
        if (text::ListHasWord(QString::fromLatin1(k.extensions), type.extension, Qt::CaseInsensitive))
            what = QString::fromLatin1(k.what);
    // The setting that leaves it out, by the names the Options window shows.
    const QString setting = g().fileTypes.indexOfficeFiles
                                ? QStringLiteral("%1 is not in the Application Files list").arg(type.extension)
                                : QStringLiteral("Application Files are not indexed");
    return QStringLiteral("its bytes are %1: %2").arg(what, setting);
}

QString Crawler::LocalPathOf(const QString &address) const {
    QString path = address;
    if (links::AddressFolder(path) == path) path += g().wizard.defaultFile;
    if (path.contains(QLatin1String("file://"), Qt::CaseInsensitive)) path = paths::LocalPathFromUrl(path);
    return path;
}

QString Crawler::LocalFileAddress(const QString &address, QString *query) const {
    if (query) query->clear();
    const qsizetype from = address.indexOf(u'?');
    if (from < 0) return UnescapedLocalAddress(address);
    // wget -m saves a page it reached by a query under its whole address ("forum.php?t=12&s=1",
    // "index.php?page=2" beside "index.php") and links it so: such a file is the page. A folder's
    // page is saved by its default file's name ("blog/?paged=2" as "blog/index.html?paged=2").
    QString named = address;
    const QString &defaultName = g().wizard.defaultFile;
    const QString path = address.left(from);
    if (!defaultName.isEmpty() && !path.isEmpty() && links::AddressFolder(path) == path)
        named.insert(from, QString(defaultName).replace(u'%', QLatin1String("%25")));
    const QString whole = UnescapedLocalAddress(named);
    struct stat st {};
    if (::stat(LocalFileName(LocalPathOf(whole)).constData(), &st) == 0 && !S_ISDIR(st.st_mode)) return whole;
    if (query) *query = address.mid(from);
    return UnescapedLocalAddress(address.left(from));
}

QString Crawler::UnescapedLocalAddress(const QString &address) const {
    const QString raw = links::UnescapeRawPath(address);
    if (!HoldsRawBytes(raw)) return raw;
    const auto missing = [this](const QString &name) {
        struct stat st {};
        return ::lstat(LocalFileName(LocalPathOf(name)).constData(), &st) != 0 && errno == ENOENT;
    };
    if (!missing(raw)) return raw;
    const QString windows = links::UnescapePath(address);
    return missing(windows) ? raw : windows;
}

void Crawler::ReadAhead(int row, qint64 maxBytes) {
    readAhead_.prune([&](int n, const QString &address) {
        return n >= row && n <= queue_.count() && queue_.row(n).address == address &&
               (n == row || queue_.row(n).state == CrawlState::ToBeIndexed);
    });
    if (!readAhead_.wantsMore()) return;
    // Rows are looked at once each, in order: a row never waits again once it has stopped
    // waiting, so those passed over stay passed over.
    std::optional<ParseSettings> settings;
    for (readAheadFrom_ = qMax(readAheadFrom_, row + 1);
         readAheadFrom_ <= queue_.count() && readAheadFrom_ <= row + 256 && readAhead_.hasRoom(); ++readAheadFrom_) {
        const CrawlQueue::Row &r = queue_.row(readAheadFrom_);
        if (r.state != CrawlState::ToBeIndexed || links::IsWebAddress(r.address) || KindOf(r.address) != PageKind::Html) continue;
        if (!settings) settings = ParseSettings::Current();
        if (!readAhead_.start({readAheadFrom_, r.address, LocalPathOf(LocalFileAddress(r.address)), ReadByItsBytes(r.address)},
                              *settings, maxBytes))
            break;
    }
    readAhead_.flush();
}

bool Crawler::TakeLocalPage(LocalPage &page) {
    if (!LocalFileAdmitted(page)) return false;
    if (!page.read) {
        failure = page.readFailure;
        return false;
    }
    if (page.type.reading != AnswerType::Reading::Page) return ReadLocalBytes(page.type, page.bytes);
    // The last page's parse goes back to the threads, which parse into it again.
    readAhead_.recycle(std::move(parsed_));
    parsed_ = std::move(page.parsed);
    pageParsed_ = true;
    return true;
}

bool Crawler::LocalFileReadable(const QString &path, qint64 maxBytes) {
    LocalPage file;
    file.path = path;
    LookAtLocalFile(file, maxBytes, realFolders_);
    return LocalFileAdmitted(file);
}

bool Crawler::LocalFileAdmitted(const LocalPage &file) {
    if (!file.exists) {
        pageFlags.reason = file.lookFailure.isEmpty() ? QStringLiteral("No such file or directory") : file.lookFailure;
        if (webLikeRows_.contains(queue_.currentRow)) pageFlags.reason += QStringLiteral("; a web address begins with http://");
        return false;
    }
    failure = file.unreadable;
    if (!failure.isEmpty()) return false;
    // A symbolic link, "..", or a link into a loop of folders name a file already read: it is
    // one page, and following its links again would only go round.
    if (file.canonical.isEmpty()) return true;  // gone meanwhile: the read itself fails
    // A symbolic link can lead a "this folder and below" crawl out of its folder: what the file
    // really is decides, not the name it was reached by. The start page is the user's choice.
    if (!realStartFolder_.isEmpty() && queue_.currentRow > 1 && !file.canonical.startsWith(realStartFolder_)) {
        failure = QStringLiteral("its real path %1 is outside the start folder").arg(file.canonical);
        return false;
    }
    // The device and inode are the file: two hard links share them where their paths differ.
    const std::pair<quint64, quint64> id{quint64(file.identity.device), quint64(file.identity.inode)};
    if (filesRead_.contains(file.canonical) || (file.identity.known() && filesReadIds_.contains(id))) {
        pageFlags.sameFile = true;
        return false;
    }
    filesRead_.insert(file.canonical);
    if (file.identity.known()) filesReadIds_.insert(id);
    lastFileRead_ = file.canonical;
    if (file.identity.known()) lastFileId_ = id;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Index records

QString Crawler::IndexLink() const {
    const Globals &gl = g();
    auto relativeOfPage = [&] {
        const QString folder = links::AddressFolder(currentAddress);
        // A web page's name runs from its folder on, query and all ("p.php?u=a/b"); a page
        // named by a query alone is "./?x=1", which a browser reads against the folder, not
        // against the page holding the link.
        const bool web = links::IsWebAddress(currentAddress);
        const QString name = web && currentAddress.startsWith(folder) ? currentAddress.mid(folder.size())
                                                                      : paths::FileNameFromPath(currentAddress);
        // A file's folder is named as on disk, and so is the start folder it is compared with
        // ("/srv/Site%20Backup/" for the list's "/srv/Site%2520Backup/").
        const QString start = web ? startFolder : UnescapedLocalAddress(startFolder);
        if (folder == start) return name.startsWith(u'?') ? QLatin1String("./") + name : name;
        return links::RelativeFolderPath(start, folder) + name;
    };
    // A file's name is spelled in a link by RawBytesEscaped: a name that is no UTF-8 by its
    // escaped bytes, which a browser asks the disk for, a "%" that would read as an escape as
    // "%25" and a "?" as "%3F", so that no two files share a spelling; the query the page's link
    // gave it follows as written. A web address is an address already.
    const bool fileName = !links::IsWebAddress(currentAddress);
    bool spelled = false;  // the file's name in the link is spelled so already
    QString link;
    if (gl.flags.individualPages) {
        link = currentAddress;
    } else if (gl.wizard.useRelativeLinks) {
        if (currentAddress.isEmpty() || startFolder.isEmpty() || linkAbsolute)
            link = currentAddress;
        else
            link = relativeOfPage();
    } else if (gl.advanced[AdvancedSettings::AbsoluteLinks] == QLatin1String("Yes")) {
        // A page above the start folder by more folders than the website address has below its
        // host would climb out of the host ("http://" + the file name): it keeps its address.
        const QString relative = fileName ? RawBytesEscaped(relativeOfPage()) : relativeOfPage();
        qsizetype climbs = 0;
        while (relative.mid(climbs * 3, 3) == QLatin1String("../")) ++climbs;
        const QString &website = gl.advanced[AdvancedSettings::WebsiteAddress];
        spelled = climbs <= foldersBelowRoot(website);
        if (!spelled)
            link = currentAddress;
        else if (paths::BackslashSeparates(currentAddress))
            link = paths::ToForwardSlashes(ResolveRelativePath(relative, website));
        else  // a "\" in a file's path on a POSIX disk is part of a name: the result's link encodes it
            link = links::ResolveRelativePath(relative, paths::ToForwardSlashes(website), u'/', false);
    } else {
        link = currentAddress;  // a marked link, setting 43 "No", or any other value of it
    }
    // The page of the start folder itself: over the web it is linked as the folder it was asked
    // for, "./" (a site behind a front controller may have no file by the default name); from
    // disk by its default file, as below.
    if (link.isEmpty()) link = links::IsWebAddress(currentAddress) ? QStringLiteral("./") : gl.wizard.defaultFile;
    // A folder's page read from disk is linked by its default file, as a file URL keeps it:
    // over file:// a link to the folder opens a listing of it, not the page, and a web server
    // serves the page by either name.
    if (!links::IsWebAddress(currentAddress) && !links::IsWebAddress(link) &&
        (link.endsWith(u'/') || (link.endsWith(u'\\') && paths::BackslashSeparates(link))))
        link += gl.wizard.defaultFile;
    return (fileName && !spelled ? RawBytesEscaped(link) : link) + currentQuery_;
}

void Crawler::AddIndexRecord() {
    Globals &gl = g();
    const int n = gl.index.count() + 1;
    const QString link = IndexLink();
    IndexTable::Record r;
    r[IndexTable::Key] = QStringLiteral("Page %1: ").arg(n) + link;
    r[IndexTable::Url] = link;
    const auto &on = gl.wizard.indexed;
    if (on[Title]) r[IndexTable::Title] = pageTitle;
    if (on[Description]) r[IndexTable::Description] = pageDescription;
    if (on[Content]) {
        // A page parsed as HTML has its record's content made already, on the parser's thread.
        if (contentParsed_)
            r[IndexTable::Content] = parsed_.recordContent;
        else
            r[IndexTable::Content] = text::TrimBlanks(pageContent);
    }
    gl.index.append(r);
}

}  // namespace quill
