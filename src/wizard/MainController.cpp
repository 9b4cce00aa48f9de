/*
 * Drives the wizard from one controller. PageCheck sets each page's button states on entry, and
 * press* calls move the wizard through wizard_ while setting the shared run flags. GoToStep walks
 * to a step by pressing Back or Next repeatedly, and CheckLastPage uses it to send stale indexes
 * back for rebuilding. generate and regenerateInPlace build the search page through the injected
 * services. Before building, they write back any pending tree edit and strip credentials. Almost
 * all state is shared through g(): the closing flag is checked after each long step so work stops
 * cleanly when the window goes.
 */
#include "wizard/MainController.h"

#include "alter/Minimize.h"
#include "alter/ToolReports.h"
#include "generator/SearchPage.h"
#include "generator/SearchScript.h"
#include "settings/Globals.h"
#include "settings/TextRoutines.h"

namespace quill {

namespace {
const QString kTitle = QStringLiteral("Quillmaze");
// GoToStep uses this to count the extra step the individual-pages method passes over.
bool individualMethod() { return g().wizard.method == IndexMethod::IndividualPages; }
}  // namespace

// The three global connections are made before wizard_.initialise(), so anything that
// initialisation raises already reaches this controller.
MainController::MainController(WizardServices services)
    : services_(std::move(services)), wizard_(*this) {
    Globals &gl = g();
    menusChanged_ = gl.flags.onMenusChanged.connect([this] { wizard_.UpdateViewMenu(); });
    // A new configuration empties the progress list and the tree through the services, which a
    // window points at its own views.
    projectReset_ = gl.onProjectReset.connect([this] {
        // Each service is tested before the call because a window may leave any of them unset.
        if (services_.clearProgressRows) services_.clearProgressRows();
        if (services_.clearTree) services_.clearTree();
    });
    // What a page build is doing shows in the Finished step's line until the build's caller puts
    // the page's size there.
    finishedStatus_ = gl.onFinishedStatus.connect([this](const QString &status) { sizeLabel = status; });
    wizard_.initialise();
}

MainController::~MainController() = default;

QString MainController::finishedLabel() const {
    // A non-empty index-full notice goes on its own line under the heading.
    const QString notice = services_.indexFullNotice ? services_.indexFullNotice() : QString();
    return notice.isEmpty() ? QStringLiteral("Finished Creating Indexes")
                            : QStringLiteral("Finished Creating Indexes\n") + notice;
}

QString MainController::sizeLabelText(qint64 pageBytes) {
    const QString text = QStringLiteral("Quillmaze has successfully created the \"search.html\" search engine file.  (") +
                         QString::number(alter::CharsToKB(pageBytes)) + QStringLiteral(" KB)");
    const QString slow = script::SlowPageNotice(pageBytes);
    // The slow-page notice, when there is one, follows on its own line.
    return slow.isEmpty() ? text : text + QLatin1Char('\n') + slow;
}

QString MainController::pageLabelText() const {
    const QString folder = services_.linkFolderNotice ? services_.linkFolderNotice() : QString();
    // As Save writes it: the page and a line end.
    const QString text = sizeLabelText(script::BuiltPageSize(u"\r\n"));
    return folder.isEmpty() ? text : text + QLatin1Char('\n') + folder;
}

void MainController::PageCheck(WizardPage page) {
    Globals &gl = g();
    RunFlags &f = gl.flags;
    WizardSettings &w = gl.wizard;
    switch (page) {
    case WizardPage::Method:
        if (w.method == IndexMethod::OpenConfiguration) {
            // Open Configuration allows Next and Finish only once a configuration path is chosen;
            // Back is always off on this first page.
            buttons.next = buttons.finish = !w.configPath.isEmpty();
        } else {
            buttons.next = true;
            buttons.finish = false;
        }
        buttons.back = false;
        break;
    case WizardPage::PageList:
        buttons.back = true;
        // A list of two or more pages leaves the buttons as they already were.
        if (w.pageList.isEmpty()) {
            buttons.next = buttons.finish = buttons.remove = buttons.up = buttons.down = false;
        } else if (w.pageList.size() == 1) {
            buttons.next = buttons.finish = buttons.remove = buttons.up = buttons.down = true;
        }
        break;
    case WizardPage::Address:
        buttons.back = true;
        buttons.next = buttons.finish = !w.startAddress.isEmpty();
        wizard_.UpdateViewMenu();
        break;
    case WizardPage::Formatting:
        buttons.next = buttons.finish = true;
        break;
    case WizardPage::CreateIndexes:
        // Next is allowed only after a finished run whose indexes are not stale and hold at least
        // one page.
        if (f.indexState == IndexState::Finished && !f.indexesStale && gl.index.count() >= 1) {
            statusLabel = finishedLabel();
            buttons.next = buttons.finish = true;
            focus = QStringLiteral("next");
        } else {
            statusLabel = QStringLiteral("Indexing Pages - Please Wait ...");
            buttons.next = buttons.finish = false;
        }
        break;
    case WizardPage::EditIndexes:
        buttons.finishCaption = QStringLiteral("&Finish");
        // The tree is rebuilt only when a rebuild is pending, so returning to this page keeps the
        // user's expansion and selection.
        if (f.treeRebuildPending) buildTree();
        buttons.next = true;
        break;
    case WizardPage::Finished:
        generate();
        break;
    case WizardPage::Templates:
        // Each template's edit and tick buttons follow whether its path is set.
        buttons.searchEdit = buttons.searchTick = !w.searchTemplate.isEmpty();
        buttons.resultsEdit = buttons.resultsTick = !w.resultsTemplate.isEmpty();
        break;
    default: break;  // the other pages do no work on entry
    }
}

void MainController::buildTree() {
    RunFlags &f = g().flags;
    // Every button is off while the questions and the tree fill run, so the user cannot navigate
    // mid-build.
    buttons.addNode = buttons.alter = buttons.removeNode = false;
    buttons.next = buttons.back = buttons.finish = false;
    const QString crlf = QStringLiteral("\r\n");
    // Batch runs are never asked; showing either question clears navigateActive, which ends any
    // GoToStep loop in progress.
    if (services_.anyLocalFilePages && services_.anyLocalFilePages() && !f.batchRun) {
        const auto answer = showMessage(
            QStringLiteral("The index contains absolute links that point to local files on your own hard disk or CD.") +
                crlf + QStringLiteral("Would you like to convert these to relative links so that the search engine can be used anywhere?"),
            kTitle, MessagePort::Icon::Question, MessagePort::Buttons::YesNo);
        if (answer == MessagePort::Answer::Yes && services_.showLinkConverter) services_.showLinkConverter();
        f.navigateActive = false;
    }
    if (services_.anyPagesWithCredentials && services_.anyPagesWithCredentials() && !f.batchRun) {
        const auto answer = showMessage(
            QStringLiteral("The index contains password information that was used to access secure pages.") +
                crlf + QStringLiteral("Would you like this information removed from the index?"),
            kTitle, MessagePort::Icon::Question, MessagePort::Buttons::YesNo);
        if (answer == MessagePort::Answer::Yes && services_.stripPageCredentials)
            services_.stripPageCredentials();
        // Recorded whatever the answer, so a later regenerateInPlace respects a "No" instead of
        // stripping anyway.
        credentialsAsked = true;
        f.navigateActive = false;
    }
    if (services_.buildTree) services_.buildTree();
    // When closing, the buttons stay off and treeRebuildPending stays set.
    if (f.closing) return;  // the window closed while the tree was filled
    f.treeRebuildPending = false;
    buttons.addNode = true;
    buttons.removeNode = false;
    buttons.alter = true;
    buttons.next = buttons.back = buttons.finish = true;
}

// Generating without having asked the user (Finish straight to the last step, a command-line
// run) must not publish user names and passwords found in page addresses.
bool MainController::regenerateInPlace() {
    Globals &gl = g();
    // The last page's size no longer describes the page being made: it goes as the build starts.
    sizeLabel.clear();
    // Credentials are stripped when the user was never asked, and always in batch runs.
    if ((!credentialsAsked || gl.flags.batchRun) && services_.anyPagesWithCredentials &&
        services_.anyPagesWithCredentials() && services_.stripPageCredentials)
        services_.stripPageCredentials();
    if (services_.buildSearchPage) services_.buildSearchPage();
    // Left half way (the window closed under it): the page stays stale and nothing says it was
    // made.
    if (gl.flags.closing) {
        sizeLabel = QStringLiteral("Stopped: the search engine file was not created.");
        return false;
    }
    // engineStale is cleared only after a complete build, so a stopped build leaves the page due
    // for another try.
    gl.flags.engineStale = false;
    wizard_.UpdateToolsMenu();
    sizeLabel = pageLabelText();
    return true;
}

void MainController::generate() {
    Globals &gl = g();
    RunFlags &f = gl.flags;
    f.finishRun = false;
    // The Finish button becomes Restart on the last page.
    buttons.finishCaption = QStringLiteral("&Restart");
    buttons.next = false;
    if (f.engineStale) {
        buttons.back = buttons.save = buttons.viewHtml = buttons.preview = buttons.saveConfig = false;
        // A pending tree edit is written back first, so the page includes text typed but never
        // committed by a focus change; the page and field are range-checked against the index.
        if (treeEditor.selectedPage >= 0 && treeEditor.selectedField >= 0 && treeEditor.editPending) {
            const int p = treeEditor.selectedPage, field = treeEditor.selectedField;
            if (p >= 1 && p <= gl.index.count() && field >= 1 && field <= 4)
                gl.index.field(p, IndexTable::Field(field)) = text::PrepareIndexText(treeEditor.text);
            treeEditor.editPending = false;
        }
        // A stopped build leaves Back, Save and the preview buttons off.
        if (!regenerateInPlace()) return;
    }
    buttons.finish = buttons.back = buttons.save = buttons.viewHtml = buttons.preview =
        buttons.saveConfig = true;
    focus = QStringLiteral("preview");
}

void MainController::CheckLastPage() {
    const RunFlags &f = g().flags;
    const WizardPage p = wizard_.Page();
    const int createIndexes = WizardSteps::viewItemOfPage(WizardPage::CreateIndexes);
    if (p == WizardPage::Finished) {
        // Stale indexes take precedence: the wizard walks back to Create Indexes and rebuilds
        // there; a stale page alone is rebuilt in place.
        if (f.indexesStale) {
            GoToStep(createIndexes);
            pressRebuild();
        } else if (f.engineStale) {
            regenerateInPlace();
        }
    } else if (p == WizardPage::EditIndexes && f.indexesStale) {
        GoToStep(createIndexes);
        pressRebuild();
    } else if (p == WizardPage::CreateIndexes && f.indexesStale) {
        // On Create Indexes the rebuild runs only while its button is enabled.
        if (buttons.rebuild) pressRebuild();
    }
}

void MainController::GoToStep(int step) {
    RunFlags &f = g().flags;
    f.navigateActive = true;
    // d counts view items still to move; each pass moves it by one even when the button is
    // disabled, so a blocked walk still ends. With the individual-pages method, a forward press
    // that lands on ResultsWindow takes one more off d; for example d = 3 becomes 1 after that
    // press.
    int d = step - WizardSteps::viewItemOfPage(wizard_.Page());
    int presses = 0;
    // The cap of 12 presses and navigateActive, which a question box clears, both end the walk
    // early.
    while (d != 0 && presses < 12 && f.navigateActive) {
        if (d < 0) {
            if (buttons.back) pressBack();
            d += 1;
            if (individualMethod() && wizard_.Page() == WizardPage::PageList) d += 1;
        } else {
            if (buttons.next) pressNext();
            d -= 1;
            if (individualMethod() && wizard_.Page() == WizardPage::ResultsWindow) d -= 1;
        }
        presses += 1;
    }
}

void MainController::pressNext() {
    // Only Finish sets finishRun; Next and Back clear it.
    g().flags.finishRun = false;
    wizard_.MoveNext();
}

void MainController::pressBack() {
    g().flags.finishRun = false;
    wizard_.MoveBack();
}

void MainController::pressFinish() {
    g().flags.finishRun = true;
    wizard_.MoveFinish();
}

void MainController::pressRebuild() {
    // Back then Next leaves and re-enters Create Indexes, so its entry work runs again with the
    // indexes marked stale.
    g().flags.indexesStale = true;
    wizard_.MoveBack();
    wizard_.MoveNext();
}

void MainController::pressStop() {
    // With no stopIndexing service, the flag is left for the indexing loop to notice.
    if (services_.stopIndexing) services_.stopIndexing();
    else g().flags.stopIndexing = true;
}

void MainController::fileRestart() {
    RunFlags &f = g().flags;
    // The index state goes back to Idle before Finish runs, so the restart starts from scratch.
    f.indexState = IndexState::Idle;
    f.restartRequested = true;
    wizard_.MoveFinish();
}

void MainController::selectMethod(int option) {
    Globals &gl = g();
    // Option 1 is individual pages, 2 is an open configuration, and any other value is the whole
    // site.
    const IndexMethod m = option == 1 ? IndexMethod::IndividualPages
                          : option == 2 ? IndexMethod::OpenConfiguration
                                        : IndexMethod::WholeSite;
    gl.wizard.setMethod(m, gl.flags);
    wizard_.UpdateViewMenu();
    PageCheck(WizardPage::Method);
}

void MainController::setConfigPath(const QString &path) {
    Globals &gl = g();
    // Read before the path changes, so only a switch from another method raises the method click.
    const bool wasConfig = gl.wizard.method == IndexMethod::OpenConfiguration;
    gl.wizard.configPath = path;
    // Selecting the option in code raises its click, which marks the indexes stale.
    if (!wasConfig) selectMethod(2);
    PageCheck(WizardPage::Method);
}

void MainController::pressOpenConfiguration(const std::function<QString()> &chooseFile) {
    // The method switches before the file dialog opens, so it stays Open Configuration even if the
    // pick is cancelled; an empty pick keeps the old path.
    if (g().wizard.method != IndexMethod::OpenConfiguration) selectMethod(2);
    const QString chosen = chooseFile ? chooseFile() : QString();
    if (!chosen.isEmpty()) setConfigPath(chosen);
}

void MainController::methodLabelClick(int index) {
    const IndexMethod current = g().wizard.method;
    int option = -1;
    // Labels 0 to 2 belong to option 0, while labels 3 and 4 map to options 1 and 2; for example,
    // label 4 gives option 2, and any other index is ignored.
    if (index >= 0 && index <= 2) option = 0;
    else if (index == 3 || index == 4) option = index - 2;
    // Selecting the option that is already selected raises no click.
    if (option >= 0 && int(current) != option) selectMethod(option);
}

void MainController::close() {
    g().flags.closing = true;
    // Events run once more so loops that pump events see closing and stop.
    pumpEvents();
}

bool MainController::crawling() const {
    return working() && wizard_.Page() == WizardPage::CreateIndexes && g().flags.indexState == IndexState::Indexing;
}

void MainController::endWork() {
    // work_ counts nested work; only the outermost endWork clears the index, and only when the
    // window is closing.
    if (--work_ > 0) return;
    // The window closed while the work ran: the index it left to the work goes now.
    if (g().flags.closing) g().index.clear();
}

}  // namespace quill
