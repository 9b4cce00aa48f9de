// Indexer speed: a generated local site (10,000 linked pages unless a number is given) crawled
// from disk as a whole-site run, then the HTML parser alone over the same pages in memory.
// Prints pages per second and megabytes of HTML per second for both.
#include "indexer/Crawler.h"
#include "settings/Globals.h"
#include "settings/TextRoutines.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

using namespace quill;

namespace {

// A page of about 6 KB: head with META data, a style and a script block, paragraphs with
// entities and inline tags, a list and links to other pages, some in other folders.
QByteArray makePage(int i, int pages) {
    QByteArray html;
    html += "<!DOCTYPE html>\n<html><head><title>Page " + QByteArray::number(i) + " of the generated site</title>\n";
    html += "<meta name=\"description\" content=\"Description of page " + QByteArray::number(i) + "\">\n";
    html += "<meta name=\"keywords\" content=\"alpha, beta, gamma\">\n";
    html += "<style>body { font-family: sans-serif; } p { margin: 0 }</style>\n";
    html += "<script>function f(a, b) { return a < b ? a : b; }</script>\n</head>\n<body>\n";
    html += "<h1>Heading of page " + QByteArray::number(i) + "</h1>\n";
    for (int p = 0; p < 8; ++p) {
        html += "<p>Lorem ipsum dolor sit amet, <b>consectetur</b> adipiscing elit, sed do eiusmod tempor "
                "incididunt ut labore et dolore magna aliqua. Caf&eacute; cr&egrave;me &amp; "
                "<i>na&iuml;ve</i> r&eacute;sum&eacute; &mdash; \"quoted\" text, numbers 1 &lt; 2.<br>\n"
                "Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea "
                "commodo consequat.</p>\n<!-- paragraph " + QByteArray::number(p) + " -->\n";
    }
    html += "<ul>\n";
    const int targets[] = {i + 1, i + 2, i * 7 + 3, i * 13 + 5, i / 2, pages - 1 - i};
    for (int t : targets) {
        t = ((t % pages) + pages) % pages;
        html += "<li><a href=\"../d" + QByteArray::number(t / 100) + "/p" + QByteArray::number(t) +
                ".html\" title=\"page\">Page " + QByteArray::number(t) + "</a></li>\n";
    }
    html += "<li><a href=\"#top\">Top</a> <a href=\"mailto:a@b.test\">Mail</a></li>\n</ul>\n</body></html>\n";
    return html;
}

void setUpProject(const QString &start) {
    resetGlobals();
    Globals &gl = g();
    gl.fileTypes.htmlExtensions = QStringLiteral("html htm");
    gl.fileTypes.indexHtmlFiles = true;
    gl.ignoredTags = {QStringLiteral("SCRIPT"), QStringLiteral("STYLE"), QString()};
    gl.wizard.method = IndexMethod::WholeSite;
    gl.wizard.startAddress = start;
    gl.flags.batchRun = true;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const bool parserOnly = argc > 2 && QByteArray(argv[2]) == "parser";

    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/site/");
    QList<QByteArray> texts;
    qint64 totalBytes = 0;
    for (int i = 0; i < pages; ++i) {
        const QString folder = root + QStringLiteral("d%1/").arg(i / 100);
        if (i % 100 == 0) QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("p%1.html").arg(i));
        const QByteArray html = makePage(i, pages);
        if (!f.open(QIODevice::WriteOnly) || f.write(html) != html.size()) {
            std::fprintf(stderr, "cannot write the generated site\n");
            return 1;
        }
        texts.append(html);
        totalBytes += html.size();
    }
    const double mb = totalBytes / 1e6;
    std::printf("generated %d pages, %.1f MB of HTML\n", pages, mb);

    // The whole crawl from disk.
    setUpProject(root + QStringLiteral("d0/p0.html"));
    Crawler &admin = IndexAdmin();
    QElapsedTimer clock;
    if (!parserOnly) {
        clock.start();
        admin.Prepare();
        admin.StartIndexing();
        const double crawl = clock.nsecsElapsed() / 1e9;
        const int indexed = g().index.count();
        std::printf("crawl:  %d pages indexed of %d rows in %.2f s: %.0f pages/s, %.1f MB/s of HTML\n", indexed,
                    admin.queue().count(), crawl, indexed / crawl, mb * indexed / pages / crawl);
    }

    // The parser alone (text machine, META data, entity pass), links not followed.
    QList<QString> decoded;
    for (const QByteArray &t : texts) decoded.append(QString::fromUtf8(t));
    g().flags.indexState = IndexState::Finished;
    clock.start();
    qint64 chars = 0;
    QList<QString> contents;
    for (const QString &t : decoded) {
        admin.baseFolder = root;
        admin.ParseHTML(t);
        chars += admin.pageContent.size();
        contents.append(admin.pageContent);
    }
    const double parse = clock.nsecsElapsed() / 1e9;
    std::printf("parser: %d pages in %.3f s: %.0f pages/s, %.1f MB/s of HTML (%lld characters of content)\n", pages,
                parse, pages / parse, mb / parse, static_cast<long long>(chars));

    // The share of the shared entity pass, run again over texts of the content's size.
    clock.restart();
    for (const QString &t : contents) chars += text::PrepareIndexText(t).size();
    const double entities = clock.nsecsElapsed() / 1e9;
    std::printf("        of which about %.3f s is the entity pass (PrepareIndexText); without it %.1f MB/s\n",
                entities, mb / (parse - entities));
    return 0;
}
