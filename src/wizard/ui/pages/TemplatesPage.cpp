// The window's page "6 - Templates and Styles": the template and stylesheet boxes.
#include "wizard/ui/MainWindow.h"

#include "settings/Globals.h"
#include "settings/SettingsStore.h"
#include "wizard/PageCommands.h"
#include "wizard/ui/pages/PageWidgets.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace quill {

using namespace pageWidgets;

// Builds the templates page: four rows of a path box with tool buttons in one grid. Box edits go
// to the wizard state, and the browse and address buttons go to pageCommands, with each ending in
// PageCheck(WizardPage::Templates).
QWidget *MainWindow::buildTemplatesPage() {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    // r is the next free grid row. addRow, the heading labels and the spacer each take the next
    // row in order.
    int r = 0;
    // box is a reference to a member pointer, so addRow sets resultsTemplate_ and the other boxes.
    // The row's buttons fill the columns from 2 onwards.
    auto addRow = [&](const QString &caption, QLineEdit *&box, const QString &name,
                      const QList<QToolButton *> &buttons) {
        box = new QLineEdit;
        box->setObjectName(name);
        grid->addWidget(label(caption, false), r, 0);
        grid->addWidget(box, r, 1);
        int c = 2;
        for (QToolButton *b : buttons) grid->addWidget(b, r, c++);
        ++r;
    };
    // Headings span five columns: caption, box, and up to three buttons.
    grid->addWidget(label(QStringLiteral("Choose a template for the results or search page if required:")), r++, 0, 1, 5);
    auto *browseResults = toolButton(QStringLiteral("..."), QStringLiteral("cmdBrowseResults"), QStringLiteral("Select template to use for results page"));
    resultsEdit_ = toolButton(QStringLiteral("Edit"), QStringLiteral("cmdResultsEdit"), QStringLiteral("Edit template"));
    resultsTick_ = toolButton(QStringLiteral("\u2713"), QStringLiteral("cmdRseultsTick"), QStringLiteral("Verify <!--QMZ--> text marker exists."));
    addRow(QStringLiteral("Results Page:"), resultsTemplate_, QStringLiteral("txtResultsTemplate"), {browseResults, resultsEdit_, resultsTick_});
    auto *browseSearch = toolButton(QStringLiteral("..."), QStringLiteral("cmdBrowseSearch"), QStringLiteral("Select template to use for search page"));
    searchEdit_ = toolButton(QStringLiteral("Edit"), QStringLiteral("cmdSearchEdit"), QStringLiteral("Edit template"));
    searchTick_ = toolButton(QStringLiteral("\u2713"), QStringLiteral("cmdSearchTick"), QStringLiteral("Verify <!--QMZ--> tag exists."));
    addRow(QStringLiteral("Search Page:"), searchTemplate_, QStringLiteral("txtSearchTemplate"), {browseSearch, searchEdit_, searchTick_});
    grid->addWidget(label(QStringLiteral("Use templates if you want the results and search pages to match your site's look. "
                                         "A template is one of your HTML files whose formatting you wish to use.")),
                    r++, 0, 1, 5);
    // An empty 10-pixel row separates the template rows from the stylesheet rows.
    grid->setRowMinimumHeight(r++, 10);
    grid->addWidget(label(QStringLiteral("Choose a stylesheet for the results or search page if required:")), r++, 0, 1, 5);
    auto *browseResultsCss = toolButton(QStringLiteral("..."), QStringLiteral("cmdBrowseResultsStylesheet"), QStringLiteral("Select stylesheet to use for search results"));
    auto *resultsCssUrl = toolButton(QStringLiteral("www"), QStringLiteral("cmdResultsStylesheetURL"), QStringLiteral("Select Stylesheet from Internet"));
    addRow(QStringLiteral("Results Page:"), resultsStylesheet_, QStringLiteral("txtResultsStylesheet"), {browseResultsCss, resultsCssUrl});
    auto *browseSearchCss = toolButton(QStringLiteral("..."), QStringLiteral("cmdBrowseSearchStylesheet"), QStringLiteral("Select stylesheet to use for search page"));
    auto *searchCssUrl = toolButton(QStringLiteral("www"), QStringLiteral("cmdSearchStylesheetURL"), QStringLiteral("Select Stylesheet from Internet"));
    addRow(QStringLiteral("Search Page:"), searchStylesheet_, QStringLiteral("txtSearchStylesheet"), {browseSearchCss, searchCssUrl});
    grid->addWidget(label(QStringLiteral("Stylesheets are not required if they are linked from the above templates.")), r++, 0, 1, 5);
    // Only the box column stretches; captions and buttons keep their natural width.
    grid->setColumnStretch(1, 1);
    l->addLayout(grid);
    l->addStretch();

    // which is 1 for the results page and 2 for the search page, and stylesheet chooses between
    // template and stylesheet setters.
    auto boxChanged = [this](QLineEdit *box, int which, bool stylesheet) {
        // Any key in a stylesheet box means its kept full path no longer applies.
        connect(box, &QLineEdit::textEdited, this, [this, which, stylesheet](const QString &t) {
            act([this, which, stylesheet, t] {
                Globals &gl = g();
                if (stylesheet) {
                    // StylesheetKeyPressed runs before the new text is stored.
                    pageCommands::StylesheetKeyPressed(which);
                    if (which == 1) gl.wizard.setResultsStylesheet(t, gl.flags);
                    else gl.wizard.setSearchStylesheet(t, gl.flags);
                } else if (which == 1) {
                    gl.wizard.setResultsTemplate(t, gl.flags);
                } else {
                    gl.wizard.setSearchTemplate(t, gl.flags);
                }
                // Runs after each of the four setters.
                main_->PageCheck(WizardPage::Templates);
            });
        });
    };
    // These calls must follow the addRow calls, because the member box pointers are only set
    // there.
    boxChanged(resultsTemplate_, 1, false);
    boxChanged(searchTemplate_, 2, false);
    boxChanged(resultsStylesheet_, 1, true);
    boxChanged(searchStylesheet_, 2, true);

    // Returns the first chosen file, or an empty string when there is no files port or nothing was
    // chosen, since value(0) of an empty list is an empty QString.
    auto open = [](const QString &filter) {
        const auto &port = g().ports.files;
        return port ? port->openFiles(QString(), filter, QString(), false).value(0) : QString();
    };
    auto browseTemplate = [this, open](int which) {
        // The dialog runs outside act, and only the chosen path, empty or not, is passed in.
        const QString path = open(pageCommands::HtmlPagesFilter());
        act([this, which, path] {
            pageCommands::TemplateChosen(which, path);
            main_->PageCheck(WizardPage::Templates);
        });
    };
    auto browseStylesheet = [this, open](int which) {
        // The filter lists description and pattern pairs separated by "|".
        const QString path = open(QStringLiteral("Stylesheets *.css|*.css|All Files|*.*"));
        act([this, which, path] {
            pageCommands::StylesheetChosen(which, path);
            main_->PageCheck(WizardPage::Templates);
        });
    };
    auto stylesheetUrl = [this](int which) {
        const QString answer = askAddressOr(QStringLiteral("Enter Internet URL"));
        // The address is asked for first, and the answer is then handed to StylesheetFromDialog
        // inside act, empty or not.
        act([this, which, answer] {
            pageCommands::StylesheetFromDialog(which, answer);
            main_->PageCheck(WizardPage::Templates);
        });
    };
    // Template editing runs outside act and makes no PageCheck call. Its hooks put text on the
    // system clipboard and may show a tip.
    auto editTemplate = [this](int which) {
        pageCommands::EditTemplateHooks hooks;
        hooks.setClipboard = [](const QString &t) { QApplication::clipboard()->setText(t); };
        hooks.markerCopied = [this] {
            // The tip shows only when the user setting allows it and the showTip hook is set.
            if (userSettings::TipEnabled(QStringLiteral("EditWarningMessage")) && showTip)
                showTip(QStringLiteral("EditWarningMessage"));
        };
        pageCommands::EditTemplate(which, hooks);
    };
    // Each button handler captures its helper by value. The helpers capture this, and the
    // connections end when the window is destroyed.
    connect(browseResults, &QToolButton::clicked, this, [browseTemplate] { browseTemplate(1); });
    connect(browseSearch, &QToolButton::clicked, this, [browseTemplate] { browseTemplate(2); });
    connect(browseResultsCss, &QToolButton::clicked, this, [browseStylesheet] { browseStylesheet(1); });
    connect(browseSearchCss, &QToolButton::clicked, this, [browseStylesheet] { browseStylesheet(2); });
    connect(resultsCssUrl, &QToolButton::clicked, this, [stylesheetUrl] { stylesheetUrl(1); });
    connect(searchCssUrl, &QToolButton::clicked, this, [stylesheetUrl] { stylesheetUrl(2); });
    connect(resultsEdit_, &QToolButton::clicked, this, [editTemplate] { editTemplate(2); });
    connect(searchEdit_, &QToolButton::clicked, this, [editTemplate] { editTemplate(1); });
    connect(resultsTick_, &QToolButton::clicked, this, [] { pageCommands::VerifyTemplateMarker(2); });
    connect(searchTick_, &QToolButton::clicked, this, [] { pageCommands::VerifyTemplateMarker(1); });
    return page;
}

}  // namespace quill
