// Fuzz target: a page's bytes decoded as the crawl decodes them and read by the HTML parser,
// whose links go through the link rules into the queue. A page read ahead is parsed without its
// content: that parse must give the same record text and steps as a full one.
#include "CountingPump.h"
#include "FuzzSupport.h"
#include "indexer/Crawler.h"
#include "settings/TextRoutines.h"

using namespace quill;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::setUp();
    Globals &gl = g();
    gl.fileTypes.htmlExtensions = QStringLiteral("html htm php");
    gl.fileTypes.textExtensions = QStringLiteral("txt");
    gl.fileTypes.officeExtensions = QStringLiteral("pdf doc");
    gl.fileTypes.imageExtensions = QStringLiteral("jpg");
    gl.fileTypes.indexHtmlFiles = gl.fileTypes.indexTextFiles = true;
    // SCRIPT ends at its first closing tag, DIV at the one that matches it, LI, TD and OPTION
    // where a browser ends them when the page leaves their end tags out.
    gl.ignoredTags = {QStringLiteral("SCRIPT"), QStringLiteral("STYLE"), QStringLiteral("DIV"),
                      QStringLiteral("LI"), QStringLiteral("TD"), QStringLiteral("OPTION"), QString()};
    gl.advanced[AdvancedSettings::FollowOptionValues] = QStringLiteral("Yes");  // OPTION values are links too
    gl.flags.batchRun = true;
    gl.ports.events = std::make_shared<test::CountingPump>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Globals &gl = g();
    gl.flags.indexState = IndexState::Indexing;
    gl.wizard.scope = CrawlScope::AllPages;
    const QString text = DecodePageBytes(bytes, true);
    Crawler admin;
    admin.pumpIntervalMs = 1 << 30;
    admin.defaultFile = QStringLiteral("index.html");
    admin.startFolder = admin.startDomain = admin.siteDomain = QStringLiteral("http://site/");
    admin.baseFolder = QStringLiteral("http://site/dir/");
    admin.ParseHTML(text);

    const ParseSettings settings = ParseSettings::Current();
    HtmlPageParser full, ahead;
    ParsedPage a, b;
    full.ParseHTML(text, settings, a);
    ahead.ParseHTML(text, settings, b, nullptr, false);
    const auto sameSteps = [&] {
        if (a.steps.size() != b.steps.size()) return false;
        for (size_t i = 0; i < a.steps.size(); ++i) {
            const ParsedPage::Step &x = a.steps[i], &y = b.steps[i];
            if (x.kind != y.kind || x.hasValue != y.hasValue || x.noFollow != y.noFollow || x.noIndex != y.noIndex ||
                x.repeat != y.repeat || x.at != y.at || a.value(x) != b.value(y))
                return false;
        }
        return true;
    };
    // The record keeps the content, blanks at its ends dropped, whichever form holds it.
    const QStringView kept = text::TrimBlanks(a.content);
    if (a.recordContent != b.recordContent || a.recordContent.toString() != kept ||
        a.recordContent.size() != kept.size() || a.title != b.title || a.description != b.description ||
        !b.content.isEmpty() || !sameSteps())
        __builtin_trap();
    return 0;
}
