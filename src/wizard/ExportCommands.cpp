/*
 * Runs two commands from the Search Engine menu. The first shows the advanced page's options
 * dialog and builds the page only when the dialog marked the engine stale. The second scans the
 * crawl queue for rows not in the Indexed state. It writes those rows into an HTML report in the
 * work folder and hands the report to the shell to open. Both read the shared state through g()
 * and the controller, and neither keeps state of its own.
 */
#include "wizard/ExportCommands.h"

#include "generator/AdvancedPageOptions.h"
#include "indexer/CrawlQueue.h"
#include "settings/Globals.h"
#include "settings/OsWrappers.h"
#include "wizard/MainController.h"
#include "wizard/SearchOutputs.h"

#include <QStringList>

namespace quill::exportCommands {

void CreateAdvancedSearchPage(MainController &main, const std::function<void()> &showOptionsDialog) {
    // A null callback skips the dialog, so the decision rests only on whatever engineStale already
    // holds.
    if (showOptionsDialog) showOptionsDialog();
    Globals &gl = g();
    // The flag is read after the dialog returns: a dialog left without OK leaves it false, and
    // nothing is built or relabelled.
    if (!gl.flags.engineStale) return;  // cancelled
    script::BuildChosenAdvancedPage();
    main.wizard().UpdateToolsMenu();
    // Set last, after the build, so pageLabelText measures the page just made rather than the
    // previous one.
    main.sizeLabel = main.pageLabelText();
}

QString UnindexedReportText(const CrawlQueue &rows) {
    QStringList lines{
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<style>"),
        QStringLiteral("<!--"),
        QStringLiteral("a:link { TEXT-DECORATION: none; }"),
        QString(),
        QStringLiteral("a:visited { TEXT-DECORATION: none; }a:hover { TEXT-DECORATION: underline; }"),
        QStringLiteral("tr"),
        QStringLiteral("{"),
        QStringLiteral("FONT-SIZE: 11px; FONT-FAMILY: Verdana, Arial, Helvetica, sans-serif"),
        QStringLiteral("}"),
        QStringLiteral("//-->"),
        QStringLiteral("</style>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        QStringLiteral("<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\" bordercolor=\"#EAEAEA\">"),
        QStringLiteral("<tr>"),
        QStringLiteral("<td><b>Unindexed Page</b></td>"),
        QStringLiteral("<td><b>Reason</b></td>"),
        QStringLiteral("</tr>"),
    };
    // Each row not yet Indexed adds four lines, with the escaped address used both as the link
    // target and as its text; for example an address holding "a&b" is written as "a&amp;b" in both
    // places.
    for (const CrawlQueue::Row &row : rows.rows()) {
        if (row.state == CrawlState::Indexed) continue;
        const QString address = row.address.toHtmlEscaped();
        lines << QStringLiteral("<tr>")
              << QStringLiteral("<td><a href=\"") + address + QStringLiteral("\">") + address + QStringLiteral("</a></td>")
              << QStringLiteral("<td>") + row.status().toHtmlEscaped() + QStringLiteral("</td>")
              << QStringLiteral("</tr>");
    }
    lines << QStringLiteral("</table>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    // Lines are joined with CRLF and no line end follows the closing html tag.
    return lines.join(QStringLiteral("\r\n"));
}

QString ListUnindexedPages(const CrawlQueue &rows) {
    // An empty queue returns quietly with no message, unlike a queue whose every row is indexed.
    if (rows.isEmpty()) return {};
    bool any = false;
    for (const CrawlQueue::Row &row : rows.rows())
        if (row.state != CrawlState::Indexed) {
            any = true;
            break;
        }
    if (!any) {
        showMessage(QStringLiteral("There are no unindexed pages. All links were indexed correctly."),
                    QStringLiteral("Quillmaze"), MessagePort::Icon::Information, MessagePort::Buttons::Ok);
        return {};
    }
    // No work folder or a failed write also returns an empty string, so a caller can treat empty
    // as nothing shown.
    const QString folder = os::WorkFolder();
    if (folder.isEmpty()) return {};
    // The file name is appended with no separator of its own.
    const QString path = folder + QStringLiteral("conversionreport.html");
    if (!searchOutputs::WriteOneLine(path, UnindexedReportText(rows))) return {};
    os::ShellOpenOrSay(path, QStringLiteral("The browser could not be started to show the list of unindexed pages:"));
    // The path is returned even when the browser did not start, since ShellOpenOrSay reports that
    // itself.
    return path;
}

}  // namespace quill::exportCommands
