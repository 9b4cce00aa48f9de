// The wizard's step machine: which page is shown, what Next, Back and Finish lead to, the
// indexing run on arrival at "8 - Create Indexes" and the project reset. It works on the
// program-wide project data and reports its page changes to the main window's logic.
#pragma once

#include <QString>
#include <array>
#include <optional>

namespace quill {

class MainController;

// The wizard's pages, named for what each shows. They are not walked in the order of their
// numbers: Next leads from the search engine settings to the templates, then to the formatting.
enum class WizardPage {
    Method,          // "1 - Index Method"
    PageList,        // "2,3 - Add Individual Pages"
    Address,         // "2 - Website or File Address"
    Scope,           // "3 - Number of Pages to Index"
    ResultsWindow,   // "4 - Window/Frame Options"
    Settings,        // "5 - Search Engine Settings"
    Formatting,      // "7 - Font Formatting"
    CreateIndexes,   // "8 - Create Indexes"
    EditIndexes,     // "9 - View and Edit Indexes"
    Finished,        // "10 - Finished"
    Templates,       // "6 - Templates and Styles"
};

// The one place a page becomes a number and back: the index of its frame in the window's page
// stack, of its step name and of its help page. pageAt() gives nothing for a number no page has.
constexpr int pageNumber(WizardPage page) {
    switch (page) {
    case WizardPage::Method: return 0;
    case WizardPage::PageList: return 1;
    case WizardPage::Address: return 2;
    case WizardPage::Scope: return 3;
    case WizardPage::ResultsWindow: return 4;
    case WizardPage::Settings: return 5;
    case WizardPage::Formatting: return 6;
    case WizardPage::CreateIndexes: return 7;
    case WizardPage::EditIndexes: return 8;
    case WizardPage::Finished: return 9;
    case WizardPage::Templates: return 10;
    }
    return -1;
}
inline constexpr std::array<WizardPage, 11> kWizardPages{
    WizardPage::Method,   WizardPage::PageList,      WizardPage::Address,     WizardPage::Scope,
    WizardPage::ResultsWindow, WizardPage::Settings, WizardPage::Formatting,  WizardPage::CreateIndexes,
    WizardPage::EditIndexes, WizardPage::Finished,   WizardPage::Templates};
constexpr std::optional<WizardPage> pageAt(int number) {
    for (const WizardPage page : kWizardPages)
        if (pageNumber(page) == number) return page;
    return std::nullopt;
}

class WizardSteps {
public:
    static constexpr int PageCount = int(kWizardPages.size());

    explicit WizardSteps(MainController &main);

    // The constructor's work: the method page shown with its caption, menus and buttons. The project
    // reset runs it again on the living instance.
    void initialise();

    void MoveNext();
    void MoveBack();
    void MoveFinish();
    void UpdateViewMenu();
    void UpdateToolsMenu();

    WizardPage Page() const { return page_; }
    WizardPage PreviousPage() const { return previousPage_; }

    // By pageNumber().
    static const std::array<QString, PageCount> &stepNames();
    static const std::array<QString, PageCount> &helpPages();
    static const QString &stepName(WizardPage page) { return stepNames()[pageNumber(page)]; }
    static const QString &helpPage(WizardPage page) { return helpPages()[pageNumber(page)]; }
    // The View-menu item (0..9) that stands for a page.
    static int viewItemOfPage(WizardPage page);
    static const std::array<QString, 10> &viewItemCaptions();

private:
    void ShowPage();
    // The crawl stage of MoveNext; false when the window is closing and MoveNext must return.
    bool runIndexing();
    // A start page's extension taken for HTML for a run: the extension (without its dot; empty
    // when none was taken) and the HTML list in memory before and during the run.
    struct StartPageExtension {
        QString extension, listBefore, listForRun;
    };
    StartPageExtension addStartPageExtension();
    void keepStartPageExtension(const StartPageExtension &added);
    void resetProject();
    bool askWwwQuestion();

    MainController &main_;
    WizardPage page_ = WizardPage::Method;
    WizardPage previousPage_ = WizardPage::Method;
};

}  // namespace quill
