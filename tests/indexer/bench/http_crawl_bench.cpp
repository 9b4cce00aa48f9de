// Crawl speed over HTTP: a generated site of linked pages (2,000 unless a number is given) served
// by the fixture server on the loopback interface, crawled by the indexer as a whole-site run.
// Prints pages per second for the whole crawl and for the bare fetches alone.
#include "FixtureServer.h"
#include "TestSupport.h"
#include "indexer/Crawler.h"
#include "indexer/WebFetch.h"
#include "settings/Globals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

using namespace quill;

int main(int argc, char **argv) {
    QTemporaryDir home;
    test::isolateUserFolders(home.path());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmaze"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmaze"));
    const int pages = argc > 1 ? std::atoi(argv[1]) : 2000;

    test::FixtureServer server{test::FixtureServer::Options{5, pages}};
    if (!server.running()) {
        std::fprintf(stderr, "the fixture server did not start\n");
        return 1;
    }

    resetGlobals();
    FileTypeSettings &ft = g().fileTypes;
    ft.htmlExtensions = QStringLiteral("html htm");
    ft.indexHtmlFiles = true;
    g().wizard.method = IndexMethod::WholeSite;
    g().wizard.startAddress = server.url(QStringLiteral("/gen/0.html"));
    g().wizard.useRelativeLinks = false;

    QElapsedTimer clock;
    clock.start();
    IndexAdmin().Prepare();
    IndexAdmin().StartIndexing();
    const double crawlSeconds = clock.nsecsElapsed() / 1e9;
    const int indexed = g().index.count();

    // The same pages fetched one after another, without parsing or queueing.
    g().flags.indexState = IndexState::Indexing;
    clock.restart();
    int fetched = 0;
    for (int n = 0; n < pages; ++n)
        fetched += fetchWebPage(server.url(QStringLiteral("/gen/%1.html").arg(n))).fetched() ? 1 : 0;
    const double fetchSeconds = clock.nsecsElapsed() / 1e9;

    std::printf("crawl: %d rows, %d pages indexed in %.2f s = %.0f pages/s\n", IndexAdmin().queue().count(),
                indexed, crawlSeconds, indexed / crawlSeconds);
    std::printf("fetch only: %d pages in %.2f s = %.0f pages/s\n", fetched, fetchSeconds, fetched / fetchSeconds);
    return indexed == pages && fetched == pages ? 0 : 1;
}
