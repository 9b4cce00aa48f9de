// The Search Engine menu's export commands that the main window runs itself: the advanced
// search page built after its options dialog, and the report of the pages the last indexing run
// did not index ("conversionreport.html" in the work folder, opened in the browser).
#pragma once

#include <QString>
#include <functional>

namespace quill {

class CrawlQueue;
class MainController;

namespace exportCommands {

// "Create Advanced Search Page...": shows the options dialog; when its OK marked the page stale,
// builds the advanced search page, brings the menus up to date and shows its size.
void CreateAdvancedSearchPage(MainController &main, const std::function<void()> &showOptionsDialog);

// The report's HTML for the rows whose status is not "Indexed". Addresses and reasons are
// written as text: an address found on a crawled page cannot put markup or script into it.
QString UnindexedReportText(const CrawlQueue &rows);

// "List of Unindexed Pages". Returns the report's path when one was written and handed to the
// browser; a browser that does not start is said, with the command and how it ended.
QString ListUnindexedPages(const CrawlQueue &rows);

}  // namespace exportCommands
}  // namespace quill
