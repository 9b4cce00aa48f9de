// The main window's logic without a display: page entry (buttons and the two pages that do work
// on entry), the wizard buttons' handlers, reaching a step from the View menu, bringing the
// current page up to date after a dialog, and the states of the buttons, labels and menus as
// plain data. A window shows this state and forwards presses; tests and the command-line run
// press the same handlers.
#pragma once

#include "settings/Hook.h"
#include "settings/Globals.h"
#include "wizard/WizardSteps.h"

#include <QString>
#include <array>
#include <functional>

namespace quill {

// What the wizard needs of the rest of the engine. engineServices() wires the real subsystems;
// tests replace single entries (a scripted crawl, say).
struct WizardServices {
    std::function<bool(const QString &path)> loadConfig;
    // The indexer: start a run (fills the first progress rows), crawl until done or stopped.
    std::function<void()> prepareIndexing;
    std::function<void()> startIndexing;
    std::function<void()> stopIndexing;  // Stop: the run ends after the current page
    std::function<QString()> firstProgressRow;  // empty when the progress list has no row
    std::function<void()> clearProgressRows;
    std::function<bool()> requestStillExecuting;
    std::function<void()> cancelRequest;
    // What the last run says when its list filled ("Index full: ..."); empty otherwise.
    std::function<QString()> indexFullNotice;
    // What the last run says when a redirect of its start moved the folder the results' links
    // are relative to ("Result links are relative to ..."); empty otherwise.
    std::function<QString()> linkFolderNotice;
    // The generator: fills g().engineText (or g().engineFrame, see engineServices).
    std::function<void()> buildSearchPage;
    // The index tree: rebuild from IndexTable (clears TreeRebuildPending); empty it.
    std::function<void()> buildTree;
    std::function<void()> clearTree;
    // The link converter dialog offered on the View and Edit Indexes page.
    std::function<void()> showLinkConverter;
    // The recent-address list of the start-address box.
    std::function<void()> addRecentAddress;
    std::function<void()> loadRecentAddresses;
    // The stored "HTML Files" list ("Options" section of the per-user store).
    std::function<QString()> readStoredHtmlFiles;
    std::function<void(const QString &)> writeStoredHtmlFiles;
    // The start page (the first progress row): the extension, without its dot, by which the crawl
    // reads its type (empty for none, and for a host name written without "http://"); whether the
    // last run read it.
    std::function<QString()> startPageExtension;
    std::function<bool()> startPageRead;
    // Address routines.
    std::function<bool()> anyLocalFilePages;
    std::function<bool()> anyPagesWithCredentials;
    std::function<void()> stripPageCredentials;
};
// `pageForm`: how the generator keeps the pages it builds (Framed for a run that only writes the
// page).
WizardServices engineServices(PageForm pageForm = PageForm::Whole);

// Buttons the wizard logic enables; each true means enabled.
struct ButtonStates {
    bool next = true, back = false, finish = false;
    QString finishCaption = QStringLiteral("&Finish");
    bool nextVisible = true;
    // page 1: the page list's buttons
    bool remove = false, up = false, down = false;
    // page 7: Rebuild Indexes and Stop
    bool rebuild = true, stop = false;
    // page 8: the tree's buttons
    bool addNode = false, removeNode = false, alter = false;
    // page 9: the commands on the generated page
    bool save = false, viewHtml = false, preview = false, saveConfig = false;
    // page 10: the template Edit and check buttons
    bool searchEdit = false, searchTick = false, resultsEdit = false, resultsTick = false;
};

struct ViewMenuState {
    std::array<bool, 10> enabled{true, true, true, true, true, true, true, true, true, true};
    std::array<bool, 10> checked{};
};

struct ToolsMenuState {
    bool rebuildSearchEngine = false;
    bool save = false, preview = false, viewHtml = false;
    bool advancedSearchPage = false, saveConfiguration = false, exportMenu = false;
    bool alterIndexes = false;
    bool operator==(const ToolsMenuState &) const = default;
};

// The tree editor's selection, as far as the Finished page stores a pending edit.
struct TreeEditorState {
    int selectedPage = -1;
    int selectedField = -1;  // 1 URL, 2 Title, 3 Description, 4 Content
    bool editPending = false;
    QString text;
};

class MainController {
public:
    explicit MainController(WizardServices services = engineServices());
    ~MainController();
    MainController(const MainController &) = delete;
    MainController &operator=(const MainController &) = delete;

    WizardSteps &wizard() { return wizard_; }
    WizardPage page() const { return wizard_.Page(); }
    WizardServices &services() { return services_; }

    // Page entry.
    void PageCheck(WizardPage page);
    // After a settings or alteration dialog closed.
    void CheckLastPage();
    // Reaches a View-menu item (0..9) by pressing Next or Back.
    void GoToStep(int step);

    // The buttons and commands, as the user presses them.
    void pressNext();
    void pressBack();
    void pressFinish();
    void pressRebuild();   // Rebuild Indexes on page 7
    void pressStop();      // Stop on page 7
    void fileRestart();
    void viewStep(int item) { GoToStep(item); }
    // The first page: one of the three method options, the configuration path box.
    void selectMethod(int option);
    void setConfigPath(const QString &path);
    // The open button beside the path box: chooses the configuration method, then asks for a
    // file ("Quillmaze Configuration *.qmc"); an empty answer (cancelled) changes no path.
    void pressOpenConfiguration(const std::function<QString()> &chooseFile);
    // The captionless areas and instruction lines of the first pages select a method.
    void methodLabelClick(int index);
    // The window is closing: running work gives up at its next test.
    void close();

    // Work that lets events run (a crawl, a page build, a tree fill, a tool, a save) runs inside
    // a press, and what the user does meanwhile reaches the window in the middle of it. The
    // window holds a Work for every press it forwards; while one is held only Stop, and Back
    // during a crawl (which cancels it), may act, and closing the window leaves the index to the
    // work until it has returned. Every other control is disabled.
    class Work {
    public:
        explicit Work(MainController &main) : main_(main) { ++main_.work_; }
        ~Work() { main_.endWork(); }
        Work(const Work &) = delete;
        Work &operator=(const Work &) = delete;

    private:
        MainController &main_;
    };
    bool working() const { return work_ > 0; }
    // A crawl is under way on "8 - Create Indexes": Stop and Back act on it.
    bool crawling() const;

    ButtonStates buttons;
    ViewMenuState viewMenu;
    ToolsMenuState toolsMenu;
    TreeEditorState treeEditor;
    QString caption;
    QString statusLabel;   // page 7
    QString sizeLabel;     // page 9: the page's size, or what a build is doing
    bool restartEnabled = true;
    bool busyPointer = false;
    QString focus;         // the control that has the focus: "next", "preview"
    // True once the user was asked about passwords in page addresses for the current indexes.
    bool credentialsAsked = false;

    // The Finished step's line for a page of `pageBytes` bytes as written, in KB of 1,024 bytes,
    // with the notice of a page too large to load quickly.
    static QString sizeLabelText(qint64 pageBytes);
    // The same for the page of the last build, and where the page belongs when the results'
    // links are not written for the start address's own folder.
    QString pageLabelText() const;
    // Page 7's label once a run is over: "Finished Creating Indexes", with the notice of a
    // full list on a second line.
    QString finishedLabel() const;

private:
    void buildTree();
    void generate();
    // False when the build was left because the project was abandoned under it.
    bool regenerateInPlace();
    void endWork();

    WizardServices services_;
    WizardSteps wizard_;
    int work_ = 0;
    Hook<>::Connection menusChanged_, projectReset_;
    Hook<const QString &>::Connection finishedStatus_;
    friend class WizardSteps;
};

}  // namespace quill
