/*
 * Holds the ten tick boxes for the advanced search page's fields and seeds them from the wizard's
 * step 5 settings. On OK it writes them into advancedPageFields and sets engineStale.
 * BuildChosenAdvancedPage later consumes that flag and builds the page in advanced mode. The error
 * flag is saved around the build, so an earlier error is kept while the build's own failure is
 * still detected.
 */
#include "generator/AdvancedPageOptions.h"

#include "generator/ExportFile.h"
#include "generator/SearchPage.h"
#include "settings/Globals.h"

namespace quill {

QString AdvancedPageOptionsModel::boxText(int field) {
    static const char *const texts[Count] = {
        "Search Title",   "Search Description",        "Search URL",   "Search Page Content",
        "Number of Results to Show", "Case Sensitive", "Display Quotes",
        "Display Match Information", "Sort Results",   "Boolean Search Mode"};
    // field is expected in 0 to Count-1.
    return QString::fromLatin1(texts[field]);
}

const std::array<int, AdvancedPageOptionsModel::Count> &AdvancedPageOptionsModel::displayOrder() {
    // Field 9, Boolean Search Mode, is shown first; the rest follow in field order.
    static const std::array<int, Count> order{9, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    return order;
}

void AdvancedPageOptionsModel::load() {
    // Fields 4 to 9 stay ticked; only the four element boxes take the wizard's values.
    boxes_.fill(true);
    const WizardSettings &w = g().wizard;
    for (int i = 0; i < 4; ++i) boxes_[i] = w.indexed[i] && w.searched[i];
}

AdvancedPageOptionsModel::Outcome AdvancedPageOptionsModel::ok() {
    Globals &gl = g();
    static const char *const names[4] = {", Title", ", Description", ", URL", ", Page Content"};
    QString left;
    // Collects the elements step 5 searches but this dialog leaves out: Description alone unticked
    // gives ", Description".
    for (int k = 0; k < 4; ++k)
        if (!boxes_[k] && gl.wizard.searched[k]) left += QString::fromLatin1(names[k]);

    // With no element box ticked, no question is asked.
    const bool visitorChooses = boxes_[0] || boxes_[1] || boxes_[2] || boxes_[3];
    if (!left.isEmpty() && visitorChooses) {
        // Adds the full stop and drops the leading ", ": ", Title, URL" becomes "Title, URL.".
        left = (left + QLatin1Char('.')).mid(2);
        const QString question =
            QStringLiteral("You are allowing visitors to choose some elements to search.\r\n"
                           "The following elements will also be searched as per your settings at "
                           "step 5:\r\n\r\n") +
            left + QStringLiteral("\r\n\r\nDo you wish to continue?");
        if (showMessage(question, QStringLiteral("Quillmaze"), MessagePort::Icon::Question,
                        MessagePort::Buttons::YesNo) == MessagePort::Answer::No)
            return Outcome::StayOpen;
    }

    // Stored by field number, not display order.
    for (int i = 0; i < Count; ++i) gl.advancedPageFields[i] = boxes_[i];
    gl.flags.engineStale = true;
    return Outcome::Close;
}

void AdvancedPageOptionsModel::help() { exports::OpenExportHelp(); }

namespace script {

bool BuildChosenAdvancedPage() {
    Globals &gl = g();
    if (!gl.flags.engineStale) return false;
    // Cleared so the build's own failures can be told apart, then restored with them OR-ed in.
    const bool earlierError = gl.flags.errorOccurred;
    gl.flags.errorOccurred = false;
    gl.flags.advancedPageMode = true;
    BuildSearchPage();
    gl.flags.advancedPageMode = false;
    // Cleared even after a failed build, so a second call does nothing until OK sets it again.
    gl.flags.engineStale = false;
    const bool failed = gl.flags.errorOccurred;
    gl.flags.errorOccurred = earlierError || failed;
    // A failed build has already said so and kept the earlier page.
    if (failed) return false;
    showMessage(QStringLiteral("Advanced Search Page has been successfully created"),
                QStringLiteral("Quillmaze"), MessagePort::Icon::Information, MessagePort::Buttons::Ok);
    return true;
}

}  // namespace script

}  // namespace quill
