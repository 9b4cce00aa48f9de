// What the inputs of the address, templates and help commands do, without a display: the
// window forwards the user's choices here and shows the project state afterwards.
#pragma once

#include "wizard/WizardSteps.h"

#include <QString>
#include <functional>

namespace quill {

class CrawlQueue;
class MainController;

namespace pageCommands {

// ---- Start address (step 2) ----
// Typing in the address box.
void AddressTyped(MainController &main, const QString &text);
// An address chosen from the box's list of recent addresses.
void AddressChosen(MainController &main, const QString &text);
// The answer of the "Enter Internet URL" dialog ("cancel" when cancelled).
void AddressFromDialog(MainController &main, const QString &answer);
// A local start page chosen in the open dialog.
void AddressFromFile(MainController &main, const QString &path);
// Filter of the open dialogs for HTML pages.
QString HtmlPagesFilter();

// ---- Templates and stylesheets (step 6); which: 1 results box, 2 search box ----
// True when a name holds neither ":" nor two backslashes in a row.
bool IsRelativePath(const QString &text);
void TemplateChosen(int which, const QString &path);
// A stylesheet chosen on disk: relative to the start folder when links are relative and the
// file lies inside that folder (the full path kept for the preview).
void StylesheetChosen(int which, const QString &path);
// An address from the Internet dialog ("cancel" changes nothing).
void StylesheetFromDialog(int which, const QString &answer);
// A key pressed in a stylesheet box: its kept full path no longer applies.
void StylesheetKeyPressed(int which);
// The check button; verifyWhich 1 search template, 2 results template. Reports in a box.
void VerifyTemplateMarker(int verifyWhich);
// The command line that opens the template in the HTML editor: the per-user "HTMLEditor"
// setting with "%1" standing for the file (else the file after it), split into program and
// arguments; empty when no editor is set.
QStringList EditCommand(const QString &file);
// The editor command kept for a program chosen by the user: the program, then the file.
QString EditorCommandFor(const QString &program);
struct EditTemplateHooks {
    std::function<void(const QString &)> setClipboard;  // puts the marker on the clipboard
    std::function<void()> markerCopied;                  // after it was put there
};
// The Edit button (editWhich 1 search, 2 results). Without an editor command the user chooses
// the editor program in the open dialog (cancelled: nothing happens) and it is kept. When the
// template lacks the marker, the marker goes to the clipboard. Then the editor starts with the
// template, without waiting; a failure to start it is reported.
void EditTemplate(int editWhich, const EditTemplateHooks &hooks);

// ---- Progress list ----
// "Do Not Index This Page" applies to a waiting row of a running crawl that is not being fetched.
bool CanSkipProgressRow(const CrawlQueue &queue, int row);

// ---- Help menu and about box ----
QString HelpPageOfPage(WizardPage page);
void HelpOnThisPage(WizardPage page);
void OpenSupportPage();
QString SupportAddress();
QString AboutTitle(int major = 3, int minor = 2, int revision = 0);

}  // namespace pageCommands
}  // namespace quill
