// The search functions of the generated page: reading the visitor's query, matching it against
// the index, ranking, writing the result entries and the results document, and putting that
// document where the owner chose (same window, new window, named frame).
//
// The build driver calls WriteSearchFunctions(ctx) (declared in JsBuilder.h); the single
// emitters are declared here so tests can look at one function's text.
#pragma once

#include "generator/JsBuilder.h"

namespace quill::script {

// Names of the few helpers the script needs beyond the identifier table (entity decoding,
// length-keeping case folding, the page texts as read, the search run in slices and its busy
// sign, result links, the results written in place and "Search Again" bringing the form back). With plain names they read as words; otherwise they
// are a table name with a suffix, which no drawn or short name can equal.
struct HelperNames {
    QString decode, fold, elementText, elementUpper, entityCache, sortKeys;
    QString caught, savedPage, docType, writeHere, searchAgain;
    QString linkHref, wordPatterns, matchLengths, searchRun, searchState, sliceTime, later, busy,
        busyBar, writePieces;
    QString rawPatterns, rawProbes, spanCache, spanOpaque, rawSearch, lastText, showGroups,
        outputParts, outputGroups;
};
HelperNames MakeHelperNames(const PageContext &ctx);

QString EmitIsChar(PageContext &ctx);
QString EmitTextHelpers(PageContext &ctx);
QString EmitSearchElement(PageContext &ctx);
QString EmitSearchPage(PageContext &ctx);
QString EmitDoSortResults(PageContext &ctx);
QString EmitWriteMatchCount(PageContext &ctx);
QString EmitWriteQuote(PageContext &ctx);
QString EmitWriteContentQuotes(PageContext &ctx);
QString EmitWriteHighlighted(PageContext &ctx);
QString EmitLinkHref(PageContext &ctx);  // a result's link as the anchor holds it
QString EmitWritePage(PageContext &ctx);
QString EmitWriteMatchedPages(PageContext &ctx);
QString EmitWriteDocTop(PageContext &ctx);
QString EmitWriteDocEnd(PageContext &ctx);
QString EmitSearchAgain(PageContext &ctx);  // the results written in place and the way back
QString EmitWriteHTML(PageContext &ctx);
QString EmitHTMLEncode(PageContext &ctx);
QString EmitCheckWildcard(PageContext &ctx);  // empty unless wildcards are allowed
QString EmitSearchRun(PageContext &ctx);  // the search in slices and its busy sign
QString EmitStartSearch(PageContext &ctx);

// Above this size a search page keeps its visitors waiting: measured in Chromium on a desktop
// machine, a 10 MB page takes about 0.4 s from the request until its search box works and a
// 100 MB page 1.6 s with nothing to download (tests/browser/bench/visitor_tab.mjs); a visitor
// fetching 20 MB over a 50 Mbit/s line waits a further 3 s before the page can be used.
inline constexpr qint64 SlowPageBytes = 20LL * 1024 * 1024;

// The one-line notice the command-line summary and the wizard's last step give for a page of
// `bytes` bytes: empty below SlowPageBytes.
QString SlowPageNotice(qint64 bytes);

}  // namespace quill::script
