// The wizard's step machine: which page is shown, what Next, Back and Finish lead to, the
// indexing run on arrival at "8 - Create Indexes" and the project reset. It works on the
// program-wide project data and reports its page changes to the main window's logic.
#pragma once

#include <QString>
#include <array>

namespace quill {

class MainController;

class WizardSteps {
public:
    static constexpr int PageCount = 11;

    explicit WizardSteps(MainController &main);

    // The constructor's work: page 0 shown with its caption, menus and buttons. The project
    // reset runs it again on the living instance.
    void initialise();

    void MoveNext();
    void MoveBack();
    void MoveFinish();
    void UpdateViewMenu();
    void UpdateToolsMenu();

    int Page() const { return page_; }
    int PreviousPage() const { return previousPage_; }

    static const std::array<QString, PageCount> &stepNames();
    static const std::array<QString, PageCount> &helpPages();
    // The View-menu item (0..9) that stands for a page.
    static int viewItemOfPage(int page);
    static const std::array<QString, 10> &viewItemCaptions();

private:
    void ShowPage();
    // The crawl stage of MoveNext; false when the window is closing and MoveNext must return.
    bool runIndexing();
    void addStartPageExtension();
    void resetProject();
    bool askWwwQuestion();

    MainController &main_;
    int page_ = 0;
    int previousPage_ = 0;
};

}  // namespace quill
