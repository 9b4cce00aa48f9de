/*
 * Drives the wizard's page sequence. MoveNext, MoveBack and MoveFinish change page_, then call
 * ShowPage and main_.PageCheck to refresh the caption, focus and menus. Next from Method opens a
 * configuration, and Next from Address normalises the start address. Arriving at CreateIndexes
 * starts runIndexing, which calls the controller's optional services, each tested before use, and
 * records the outcome in the global run flags. resetProject returns the whole project to its
 * defaults. UpdateViewMenu and UpdateToolsMenu derive which menu items are enabled from the
 * method, the stale flags and the index count.
 */
#include "wizard/WizardSteps.h"

#include "settings/Config.h"
#include "settings/Globals.h"
#include "settings/PathRoutines.h"
#include "wizard/MainController.h"

namespace quill {

namespace {
const QString kTitle = QStringLiteral("Quillmaze");

// "Could not open file /x/site.qmc: there is no such file"
QString couldNotOpen(const QString &path) {
    // The reason is appended only when the configuration reader reports one.
    const QString why = config::LastOpenFailure();
    return QStringLiteral("Could not open file ") + path + (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
}
const QString kCrLf = QStringLiteral("\r\n");

void setAddress(const QString &text) {
    Globals &gl = g();
    // setStartAddress takes the run flags, so it is called only when the text actually changes.
    if (gl.wizard.startAddress != text) gl.wizard.setStartAddress(text, gl.flags);
}

// A word test over a blank-separated list. Letter case counts, as it does where the crawl
// decides which links to follow: "PHP" must join a list that holds only "php".
bool listHasWord(const QString &list, const QString &word) {
    // Runs of blanks give no empty words. For example, "htm  html" holds "html" but not "HTML".
    return list.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(word);
}
}  // namespace

WizardSteps::WizardSteps(MainController &main) : main_(main) {}

// The positions pair entry by entry with helpPages. The templates step sits last in both, with
// "w6.html" beside "6 - Templates and Styles".
const std::array<QString, WizardSteps::PageCount> &WizardSteps::stepNames() {
    static const std::array<QString, PageCount> names{
        QStringLiteral("1 - Index Method"),
        QStringLiteral("2,3 - Add Individual Pages"),
        QStringLiteral("2 - Website or File Address"),
        QStringLiteral("3 - Number of Pages to Index"),
        QStringLiteral("4 - Window/Frame Options"),
        QStringLiteral("5 - Search Engine Settings"),
        QStringLiteral("7 - Font Formatting"),
        QStringLiteral("8 - Create Indexes"),
        QStringLiteral("9 - View and Edit Indexes"),
        QStringLiteral("10 - Finished"),
        QStringLiteral("6 - Templates and Styles")};
    return names;
}

const std::array<QString, WizardSteps::PageCount> &WizardSteps::helpPages() {
    static const std::array<QString, PageCount> pages{
        QStringLiteral("w1.html"), QStringLiteral("w23.html"), QStringLiteral("w2.html"),
        QStringLiteral("w3.html"), QStringLiteral("w4.html"),  QStringLiteral("w5.html"),
        QStringLiteral("w7.html"), QStringLiteral("w8.html"),  QStringLiteral("w9.html"),
        QStringLiteral("w10.html"), QStringLiteral("w6.html")};
    return pages;
}

const std::array<QString, 10> &WizardSteps::viewItemCaptions() {
    static const std::array<QString, 10> captions{
        QStringLiteral("1 - Index Method"),          QStringLiteral("2 - Website or File Address"),
        QStringLiteral("3 - Number of Pages to Index"), QStringLiteral("4 - Window/Frame Options"),
        QStringLiteral("5 - Search Engine Settings"), QStringLiteral("6 - Templates and Styles"),
        QStringLiteral("7 - Formatting"),            QStringLiteral("8 - Create Indexes"),
        QStringLiteral("9 - View and Edit Indexes"), QStringLiteral("10 - Finished")};
    return captions;
}

// The page list and address pages share View item 1. The return after the switch covers values
// outside the enumeration.
int WizardSteps::viewItemOfPage(WizardPage page) {
    switch (page) {
    case WizardPage::Method: return 0;
    case WizardPage::PageList:
    case WizardPage::Address: return 1;
    case WizardPage::Scope: return 2;
    case WizardPage::ResultsWindow: return 3;
    case WizardPage::Settings: return 4;
    case WizardPage::Templates: return 5;
    case WizardPage::Formatting: return 6;
    case WizardPage::CreateIndexes: return 7;
    case WizardPage::EditIndexes: return 8;
    case WizardPage::Finished: return 9;
    }
    return 0;
}

// Both the current and previous page are set to Method before it is shown and checked.
void WizardSteps::initialise() {
    previousPage_ = WizardPage::Method;
    page_ = WizardPage::Method;
    ShowPage();
    main_.PageCheck(WizardPage::Method);
}

void WizardSteps::ShowPage() {
    // The caption is the title prefix followed by the step's name.
    main_.caption = g().titlePrefix + stepName(page_);
    UpdateViewMenu();
    // The focus follows Next only when the previous page left it usable.
    if (main_.buttons.next && main_.buttons.nextVisible) main_.focus = QStringLiteral("next");
}

bool WizardSteps::askWwwQuestion() {
    const QString text = QStringLiteral("This looks like an address on the Internet.") + kCrLf +
                         QStringLiteral("If so it must be prefaced with \"http://\"") + kCrLf +
                         QStringLiteral("Do you wish to do this?");
    // Only a Yes answer counts as agreement.
    return showMessage(text, kTitle, MessagePort::Icon::Question, MessagePort::Buttons::YesNo) ==
           MessagePort::Answer::Yes;
}

void WizardSteps::MoveNext() {
    Globals &gl = g();
    RunFlags &f = gl.flags;
    WizardSettings &w = gl.wizard;
    // The page being left is recorded before any branch can move page_.
    previousPage_ = page_;

    // Warns about crawling every page while absolute links are on. It clears navigateActive, but
    // the switch below still moves on to the next page.
    if (page_ == WizardPage::Scope && w.scope == CrawlScope::AllPages && gl.advanced[AdvancedSettings::AbsoluteLinks] == QLatin1String("Yes") &&
        !f.batchRun) {
        showMessage(QStringLiteral("Absolute links to ") + gl.advanced[AdvancedSettings::WebsiteAddress] +
                        QStringLiteral(" will be generated.") + kCrLf +
                        QStringLiteral("But you have selected to also index pages from other web site domains.") +
                        kCrLf + QStringLiteral("It is difficult for Quillmaze to create consistent results") +
                        kCrLf + QStringLiteral("under these conditions.  Please examine the results carefully") +
                        kCrLf + QStringLiteral("to ensure they are correct."),
                    kTitle, MessagePort::Icon::Exclamation);
        f.navigateActive = false;
    }

    switch (page_) {
    case WizardPage::Method:
        // Whole site leads to Address and individual pages lead to PageList. Any other method
        // opens the chosen configuration: an empty path stays on Method.
        if (w.method == IndexMethod::WholeSite) {
            page_ = WizardPage::Address;
            f.individualPages = false;
        } else if (w.method == IndexMethod::IndividualPages) {
            f.individualPages = true;
            page_ = WizardPage::PageList;
        } else if (w.configPath.isEmpty()) {
            if (!f.batchRun)
                showMessage(QStringLiteral("Please choose a configuration file"), kTitle,
                            MessagePort::Icon::Information);
            f.navigateActive = false;
        } else if (main_.services_.loadConfig && main_.services_.loadConfig(w.configPath)) {
            // After a successful load the next page follows individualPages as it then stands, and
            // Back becomes available.
            page_ = f.individualPages ? WizardPage::PageList : WizardPage::Address;
            main_.buttons.back = true;
            f.configLoaded = true;
        } else {
            // A failed load clears configOpened and leaves the wizard on Method.
            f.configOpened = false;
            if (!f.batchRun)
                showMessage(couldNotOpen(w.configPath), kTitle,
                            MessagePort::Icon::Exclamation);
            f.navigateActive = false;
        }
        break;
    case WizardPage::PageList: page_ = WizardPage::ResultsWindow; break;
    case WizardPage::Address: {
        // An address of three characters or fewer is neither trimmed nor asked about.
        if (w.startAddress.size() > 3) {
            setAddress(w.startAddress.trimmed());
            if (w.startAddress.left(3).toUpper() == QLatin1String("WWW") && !f.batchRun) {
                if (askWwwQuestion()) {
                    setAddress(QStringLiteral("http://") + w.startAddress);
                    w.setUseRelativeLinks(false, f);
                } else {
                    f.navigateActive = false;
                }
            }
        }
        // The page moves to Scope even when the question was answered No. The address is then put
        // through LocalPathFromUrl in every case, including short addresses.
        page_ = WizardPage::Scope;
        setAddress(paths::LocalPathFromUrl(w.startAddress));
        break;
    }
    case WizardPage::Scope: page_ = WizardPage::ResultsWindow; break;
    case WizardPage::ResultsWindow: page_ = WizardPage::Settings; break;
    case WizardPage::Settings: page_ = WizardPage::Templates; break;
    case WizardPage::Templates: page_ = WizardPage::Formatting; break;
    case WizardPage::Formatting:
        // While a previous run is still cancelling, the request is cancelled again if it is still
        // executing, and the wizard stays on Formatting.
        if (f.indexState == IndexState::Cancelling) {
            if (main_.services_.requestStillExecuting && main_.services_.requestStillExecuting() &&
                main_.services_.cancelRequest)
                main_.services_.cancelRequest();
            showMessage(QStringLiteral("The application is still attempting to cancel") + kCrLf +
                            QStringLiteral("the previous http connection.  Please close any") + kCrLf +
                            QStringLiteral("Dial-Up Networking dialog boxes and try again."),
                        kTitle, MessagePort::Icon::Information);
            f.navigateActive = false;
        } else {
            page_ = WizardPage::CreateIndexes;
        }
        break;
    case WizardPage::CreateIndexes: page_ = WizardPage::EditIndexes; break;
    case WizardPage::EditIndexes: page_ = WizardPage::Finished; break;
    case WizardPage::Finished: break;  // the Finished page has no Next
    }

    // Runs even when page_ did not change, so a page that refused to advance is still refreshed.
    ShowPage();
    main_.PageCheck(page_);

    // Indexing starts on arrival only when it has never run (Idle) or finished with stale indexes.
    // A run in progress or fresh indexes are left alone. A false result means the application is
    // closing, so Restart stays disabled.
    if (page_ == WizardPage::CreateIndexes && (f.indexState == IndexState::Idle ||
                       (f.indexState == IndexState::Finished && f.indexesStale))) {
        if (!runIndexing()) return;
    }
    main_.restartEnabled = true;
    UpdateViewMenu();
}

void WizardSteps::MoveBack() {
    Globals &gl = g();
    RunFlags &f = gl.flags;
    WizardServices &s = main_.services_;
    previousPage_ = page_;
    // Any pending request is cancelled whichever page is left.
    if (s.cancelRequest) s.cancelRequest();
    if (page_ == WizardPage::CreateIndexes && f.indexState == IndexState::Indexing) {
        // Marking Cancelling makes the running indexing end as not finished, and it makes Next
        // from Formatting refuse until cancelling is over.
        f.indexState = IndexState::Cancelling;
        if (s.cancelRequest) s.cancelRequest();
        main_.busyPointer = false;
    }
    switch (page_) {
    case WizardPage::Method: break;
    case WizardPage::PageList:
    case WizardPage::Address: page_ = WizardPage::Method; break;
    case WizardPage::Scope: page_ = WizardPage::Address; break;
    case WizardPage::ResultsWindow:
        // Every method other than whole site goes back to the page list, the open-configuration
        // method included.
        page_ = gl.wizard.method == IndexMethod::WholeSite ? WizardPage::Scope : WizardPage::PageList;
        break;
    case WizardPage::Settings: page_ = WizardPage::ResultsWindow; break;
    case WizardPage::Templates: page_ = WizardPage::Settings; break;
    case WizardPage::Formatting: page_ = WizardPage::Templates; break;
    case WizardPage::CreateIndexes: page_ = WizardPage::Formatting; break;
    case WizardPage::EditIndexes: page_ = WizardPage::CreateIndexes; break;
    case WizardPage::Finished: page_ = WizardPage::EditIndexes; break;
    }
    ShowPage();
    main_.PageCheck(page_);
}

bool WizardSteps::runIndexing() {
    Globals &gl = g();
    RunFlags &f = gl.flags;
    WizardServices &s = main_.services_;
    main_.restartEnabled = false;
    pumpEvents();
    main_.buttons.rebuild = false;
    main_.buttons.stop = true;
    main_.busyPointer = true;
    // Without a prepare service the state is set to Indexing directly, which the test after the
    // run relies on.
    if (s.prepareIndexing) s.prepareIndexing();
    else f.indexState = IndexState::Indexing;
    main_.statusLabel = QStringLiteral("Creating Indexes - Please Wait ...");
    // The start page's extension is added before the crawl reads the file types and settled after
    // it, once startPageRead can tell whether the page was read.
    const StartPageExtension added = addStartPageExtension();
    if (s.startIndexing) s.startIndexing();
    keepStartPageExtension(added);
    main_.statusLabel = main_.finishedLabel();
    // If the application began closing during the run, nothing after this point is touched.
    if (f.closing) return false;

    // A relative address of a site read from a POSIX folder keeps its "\": it belongs to a
    // file name there. The start address as crawled decides: one written relative to the
    // configuration names a POSIX folder as much as an absolute one does.
    const bool posixSite = !paths::BackslashSeparates(config::StartAddressToCrawl());
    // Index rows 1 to count get their URLs turned into file URLs. Relative addresses from a POSIX
    // site are skipped, and a row is written only when the conversion changed it.
    for (int i = 1; i <= gl.index.count(); ++i) {
        StoredText &stored = gl.index.field(i, IndexTable::Url);
        const QString url = stored;
        if (posixSite && paths::IsRelativeAddress(url)) continue;
        const QString converted = paths::FileUrlFromPath(url);
        if (converted != url) stored = converted;
    }
    // A state still at Indexing means the run was not cancelled. The indexes become fresh, while
    // the tree and the search engine are marked for rebuilding.
    if (f.indexState == IndexState::Indexing) {
        f.indexState = IndexState::Finished;
        f.indexesStale = false;
        f.treeRebuildPending = true;
        f.engineStale = true;
        main_.credentialsAsked = false;
        main_.buttons.rebuild = true;
        main_.buttons.stop = false;
        // With finishRun set and at least one indexed row, the wizard jumps straight to Finished.
        if (f.finishRun && gl.index.count() > 0) {
            previousPage_ = page_;
            page_ = WizardPage::Finished;
            ShowPage();
            main_.PageCheck(WizardPage::Finished);
        } else {
            main_.PageCheck(WizardPage::CreateIndexes);
            main_.statusLabel = main_.finishedLabel();
        }
    } else {
        // A cancelled run returns to Idle, so the next arrival at CreateIndexes indexes again.
        f.indexState = IndexState::Idle;
    }
    main_.busyPointer = false;
    return true;
}

// A start page whose extension no file-type list knows is taken for HTML, so that the run reads
// it: in memory for the run, and from then on once the run has read it. The extension is the one
// the crawl reads the page's type by: none from a query, from a host name written without
// "http://", or from a folder.
WizardSteps::StartPageExtension WizardSteps::addStartPageExtension() {
    Globals &gl = g();
    WizardServices &s = main_.services_;
    const QString first = s.firstProgressRow ? s.firstProgressRow() : QString();
    if (first.isEmpty() || !s.startPageExtension) return {};
    const QString ext = s.startPageExtension();
    // An extension holding a blank could not be a single word in the blank-separated lists. Names
    // ending in a slash or holding no dot name no file extension.
    if (ext.isEmpty() || ext.contains(QLatin1Char(' ')) || !first.contains(QLatin1Char('.')) ||
        first.endsWith(QLatin1Char('/')) || first.endsWith(QLatin1Char('\\')))
        return {};
    const FileTypeSettings &ft = gl.fileTypes;
    for (const QString *list : {&ft.htmlExtensions, &ft.officeExtensions, &ft.textExtensions,
                                &ft.imageExtensions})
        if (listHasWord(*list, ext)) return {};
    // For example, a first row of "/site/page.shtm" whose "shtm" no list holds turns "htm html"
    // into "htm html shtm". The list before is kept so it can be restored.
    StartPageExtension added{ext, ft.htmlExtensions, ft.htmlExtensions};
    // While the HTML group is switched off its list stays empty in memory.
    if (ft.indexHtmlFiles || !ft.htmlExtensions.isEmpty()) {
        const QString mem = ft.htmlExtensions.trimmed();
        gl.fileTypes.htmlExtensions = mem.isEmpty() ? ext : mem + QLatin1Char(' ') + ext;
        added.listForRun = gl.fileTypes.htmlExtensions;
    }
    return added;
}

// The stored list is the one extended, so an entry switched off in memory is never lost. A start
// page the run could not read adds nothing: memory gets back the list it had, unless the list was
// changed meanwhile.
void WizardSteps::keepStartPageExtension(const StartPageExtension &added) {
    // An empty extension means nothing was added.
    if (added.extension.isEmpty()) return;
    WizardServices &s = main_.services_;
    FileTypeSettings &ft = g().fileTypes;
    if (!(s.startPageRead && s.startPageRead())) {
        // Memory is restored only if the list still equals the one the run was given.
        if (ft.htmlExtensions == added.listForRun) ft.htmlExtensions = added.listBefore;
        return;
    }
    // Without a stored-list reader the memory list stands in. The extension is appended only when
    // the list lacks it.
    const QString stored = s.readStoredHtmlFiles ? s.readStoredHtmlFiles() : ft.htmlExtensions;
    if (listHasWord(stored, added.extension)) return;
    const QString trimmed = stored.trimmed();
    const QString extended = trimmed.isEmpty() ? added.extension : trimmed + QLatin1Char(' ') + added.extension;
    if (s.writeStoredHtmlFiles) s.writeStoredHtmlFiles(extended);
}

void WizardSteps::MoveFinish() {
    Globals &gl = g();
    RunFlags &f = gl.flags;
    WizardSettings &w = gl.wizard;
    // On the Method page Finish must load the configuration just as Next does. On failure it stays
    // put.
    if (page_ == WizardPage::Method && !f.restartRequested) {
        if (w.configPath.isEmpty()) {
            if (!f.batchRun)
                showMessage(QStringLiteral("Please choose a configuration file"), kTitle,
                            MessagePort::Icon::Information);
            return;
        }
        if (!(main_.services_.loadConfig && main_.services_.loadConfig(w.configPath))) {
            f.configOpened = false;
            if (!f.batchRun)
                showMessage(couldNotOpen(w.configPath), kTitle,
                            MessagePort::Icon::Exclamation);
            return;
        }
        main_.buttons.back = true;
        f.configLoaded = true;
    }
    if (page_ == WizardPage::Address && !f.restartRequested) {
        // From Address only the www question is asked. The address is neither trimmed nor
        // converted to a local path here, unlike Next.
        if (w.startAddress.size() > 3 && w.startAddress.left(3).toUpper() == QLatin1String("WWW") &&
            !f.batchRun) {
            if (askWwwQuestion()) setAddress(QStringLiteral("http://") + w.startAddress);
            else f.navigateActive = false;
        }
    }
    // On Finished, or when a restart is requested, the project is reset. With fresh non-empty
    // indexes the wizard jumps to Finished. Otherwise it steps from Formatting through MoveNext,
    // which applies the cancelling check and starts indexing on arrival.
    if (page_ == WizardPage::Finished || f.restartRequested) {
        resetProject();
    } else if (!f.indexesStale && gl.index.count() != 0) {
        page_ = WizardPage::Finished;
        ShowPage();
        main_.PageCheck(WizardPage::Finished);
    } else {
        page_ = WizardPage::Formatting;
        MoveNext();
    }
}

void WizardSteps::resetProject() {
    Globals &gl = g();
    RunFlags &f = gl.flags;
    WizardSettings &w = gl.wizard;
    WizardServices &s = main_.services_;

    // Returns to the Method page first, so every following change is made with that page showing.
    initialise();
    f.indexesStale = true;
    w.pageList.clear();
    w.excludeList.clear();
    if (s.clearProgressRows) s.clearProgressRows();
    if (s.clearTree) s.clearTree();
    // As with setAddress, each setter runs only when the value differs from the default.
    if (w.method != IndexMethod::WholeSite) w.setMethod(IndexMethod::WholeSite, f);
    w.configPath.clear();
    if (w.resultsWindow != ResultsWindow::Same) w.setResultsWindow(ResultsWindow::Same, f);
    if (w.scope != CrawlScope::ThisDomain) w.setScope(CrawlScope::ThisDomain, f);
    if (!w.useRelativeLinks) w.setUseRelativeLinks(true, f);
    w.defaultFile.clear();
    if (!w.showMatchDetails) w.setShowMatchDetails(true, f);
    // "Don't Show Quotes" loses its selection, which leaves the quotes limited.
    if (!w.limitQuotes) w.setLimitQuotes(true, f);
    main_.sizeLabel.clear();
    w.quoteCount = QStringLiteral("3");
    if (!w.searchTemplate.isEmpty()) w.setSearchTemplate(QString(), f);
    if (!w.resultsTemplate.isEmpty()) w.setResultsTemplate(QString(), f);
    if (!w.resultsStylesheet.isEmpty()) w.setResultsStylesheet(QString(), f);
    if (!w.searchStylesheet.isEmpty()) w.setSearchStylesheet(QString(), f);
    gl.resultsStylesheetPath.clear();
    gl.searchStylesheetPath.clear();
    gl.backgroundImagePath.clear();
    main_.buttons.next = true;
    main_.buttons.back = false;
    main_.buttons.finish = false;
    main_.buttons.finishCaption = QStringLiteral("&Finish");
    gl.advanced.searchMode = 0;
    f.configLoaded = false;
    f.restartRequested = false;
    // Called while the start address still holds its value, before setAddress clears it.
    if (s.addRecentAddress) s.addRecentAddress();
    setAddress(QString());
    w.recentAddresses.clear();
    if (s.loadRecentAddresses) s.loadRecentAddresses();
    f.batchRun = false;
    f.configOpened = true;
    f.indexState = IndexState::Idle;
    gl.formatting.reset();
    gl.advanced.setDefaults();
    f.advancedPageMode = false;
    // Every element from Title to Content becomes both indexed and searched.
    for (int e = Title; e <= Content; ++e) {
        w.setIndexed(Element(e), true);
        w.setSearched(Element(e), true);
    }
    if (!w.newWindowName.isEmpty()) w.newWindowName.clear();
    if (w.clickAction != ClickAction::Default) w.setClickAction(ClickAction::Default, f);
    w.breakOutSuggested = false;
    gl.advanced.sortMode = 0;
    // The sort positions return to their natural order, 0 to 3.
    gl.advanced.sortPosition = {0, 1, 2, 3};
    gl.searchTemplateHead.clear();
    gl.searchTemplateTail.clear();
    gl.resultsTemplateHead.clear();
    gl.resultsTemplateTail.clear();
    UpdateViewMenu();
}

void WizardSteps::UpdateViewMenu() {
    Globals &gl = g();
    const RunFlags &f = gl.flags;
    ViewMenuState &menu = main_.viewMenu;
    menu.checked.fill(false);
    // For example, whole site with an empty address disables items 2 to 7. Individual pages
    // disables item 2 and needs a non-empty page list for items 3 to 7. An open configuration
    // disables items 1 to 7 until one is loaded.
    bool item1 = true, item2 = true, items3to7 = true;
    switch (gl.wizard.method) {
    case IndexMethod::WholeSite:
        item2 = items3to7 = !gl.wizard.startAddress.isEmpty();
        break;
    case IndexMethod::IndividualPages:
        item2 = false;
        items3to7 = !gl.wizard.pageList.isEmpty();
        break;
    case IndexMethod::OpenConfiguration:
        item1 = item2 = items3to7 = f.configLoaded;
        break;
    }
    menu.enabled[1] = item1;
    menu.enabled[2] = item2;
    for (int i = 3; i <= 7; ++i) menu.enabled[i] = items3to7;
    const bool indexesValid = !f.indexesStale && gl.index.count() >= 1;
    // Items 8 and 9 need fresh indexes holding at least one row.
    menu.enabled[8] = menu.enabled[9] = indexesValid;
    menu.checked[viewItemOfPage(page_)] = true;
    UpdateToolsMenu();
}

void WizardSteps::UpdateToolsMenu() {
    Globals &gl = g();
    const RunFlags &f = gl.flags;
    ToolsMenuState t;
    // With stale or empty indexes the default ToolsMenuState is kept as is. Otherwise Rebuild is
    // enabled exactly when the engine is stale, and the output commands only when it is current.
    if (!(f.indexesStale || gl.index.count() < 1)) {
        const bool engine = !f.engineStale;
        t.rebuildSearchEngine = f.engineStale;
        t.save = t.preview = t.viewHtml = engine;
        t.advancedSearchPage = t.saveConfiguration = t.exportMenu = engine;
        t.alterIndexes = true;
    }
    main_.toolsMenu = t;
}

}  // namespace quill
