// The alteration tools' passes over the index, two ways:
// - phrase tools over large page bodies: Remove Text Phrase and Find and Replace (count and
//   apply) on one page whose body is 0.25, 1 and 4 MB of words, the phrase about every 60
//   characters, with the duplicate-word tool beside them for comparison (milliseconds per run,
//   best of three);
// - every tool that makes a pass over an index the size of a large site (12,121 pages of about
//   3 KB of body text, as the generated site's pages give), with the link converter, the index
//   exports and Auto Minimize beside them: the time of a run, the event turns it takes and the
//   longest time the window would wait between two of them (how long it could neither repaint
//   nor be cancelled). `alter_bench site [pages]` prints only this part, on that many pages.
#include "alter/FindReplace.h"
#include "alter/LinkToRelative.h"
#include "alter/Minimize.h"
#include "alter/RemovePhrase.h"
#include "alter/SizeTools.h"
#include "alter/StopLists.h"
#include "alter/StopWordTool.h"
#include "alter/WordTools.h"
#include "generator/ExportIndexes.h"
#include "generator/ExportXml.h"
#include "settings/Globals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

using namespace quill;
using namespace quill::alter;

namespace {

// The tools' reports are not shown.
class QuietMessages : public MessagePort {
public:
    Answer show(const QString &, const QString &, Icon, Buttons) override { return Answer::Ok; }
};

// Words of the generated text; "Sample Text" (in varying case) is the phrase the tools look for.
QString makeBody(qsizetype units) {
    static const char *words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing",
                                  "elit", "sed", "do", "eiusmod", "tempor", "incididunt", "labore"};
    QString body;
    body.reserve(units + 64);
    for (int i = 0; body.size() < units; ++i) {
        body += QLatin1String(words[i % 14]);
        body += u' ';
        if (i % 9 == 4) body += i % 2 ? QStringLiteral("Sample Text ") : QStringLiteral("sample TEXT ");
    }
    body.truncate(units);
    return body;
}

IndexTable oneBody(const QString &body) {
    IndexTable t;
    t.append({QStringLiteral("Page 1: big.html"), QStringLiteral("big.html"), QStringLiteral("Big"), QString(), body});
    return t;
}

double bestMs(const QString &body, const std::function<qint64(IndexTable &)> &run, qint64 &result) {
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
        IndexTable t = oneBody(body);
        QElapsedTimer timer;
        timer.start();
        result = run(t);
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// ---- an index the size of a large site ----

int SitePages = 12121;

// The text the crawl takes from a page of bench/make_site.py's generated site.
IndexTable siteIndex() {
    const QString paragraph = QStringLiteral(
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore "
        "et dolore magna aliqua. Caf\u00e9 cr\u00e8me & na\u00efve r\u00e9sum\u00e9 \u2014 \"quoted\" text, "
        "numbers 1 < 2. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex "
        "ea commodo consequat. ");
    IndexTable t;
    for (int i = 0; i < SitePages; ++i) {
        QString body = QStringLiteral("Heading of page %1 ").arg(i) + paragraph.repeated(8);
        for (int k : {i + 1, i + 2, i * 7 + 3, i * 13 + 5, i / 2, SitePages - 1 - i})
            body += QStringLiteral("Page %1 ").arg(k % SitePages);
        body += QStringLiteral("Top Mail");
        t.append({QStringLiteral("Page %1: d%2/p%1.html").arg(i).arg(i / 100),
                  QStringLiteral("d%1/p%2.html").arg(i / 100).arg(i),
                  QStringLiteral("Page %1 of the generated site").arg(i), QStringLiteral("Description of page %1").arg(i),
                  body});
    }
    return t;
}

// Records when events were let run.
class TurnClock : public EventPump {
public:
    void start() {
        turns = 0;
        longest = 0;
        clock.start();
        last = 0;
    }
    void pump() override { note(); }
    void note() {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        ++turns;
    }
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    int turns = 0;
};

void siteTools() {
    auto clock = std::make_shared<TurnClock>();
    g().ports.events = clock;
    const IndexTable site = siteIndex();
    qint64 units = 0;
    for (const auto &r : site.pages) units += r[IndexTable::Content].size();
    std::printf("%d pages, %.1f MB of body text\n", SitePages, units / 1048576.0);
    std::printf("%-34s %9s %7s %18s\n", "tool (best of 3)", "ms", "turns", "longest wait (ms)");

    const FieldChoice body = BodyTextOnly;
    const FieldChoice all{false, true, true, true};
    const QStringList stopWords = BuiltInStopList(2);
    ToolInputs in;
    in.chars = QStringLiteral("1000");
    in.fields = all;
    AlterHooks hooks;
    const auto sized = [&](void (*tool)(ToolContext &)) {
        return [&, tool](IndexTable &t) {
            ToolContext ctx{t, in, hooks};
            tool(ctx);
            return qint64(0);
        };
    };
    const std::pair<const char *, std::function<qint64(IndexTable &)>> tools[] = {
        {"characters per page: apply", sized(SpecifyNumberOfCharacters)},
        {"remove all text: apply", sized(RemoveAllText)},
        {"duplicate words: count", [](IndexTable &t) { return SavedByDuplicates(t, false); }},
        {"duplicate words: apply", [](IndexTable &t) { return RemoveDuplicates(t, false); }},
        {"remove phrase \"e \": count", [&](IndexTable &t) { return CountPhrase(t, QStringLiteral("e "), body); }},
        {"remove phrase \"e \": apply", [&](IndexTable &t) { return RemovePhraseFrom(t, QStringLiteral("e "), body); }},
        {"find and replace: apply",
         [&](IndexTable &t) { return ReplaceAll(t, {QStringLiteral("dolor"), QStringLiteral("pain"), all}); }},
        {"stop words (full list): count", [&](IndexTable &t) { return SavedByStopWords(t, stopWords); }},
        {"stop words (full list): apply", [&](IndexTable &t) { return RemoveStopWordsFrom(t, stopWords); }},
        {"small words (3): apply", [&](IndexTable &t) { return RemoveWordsBySize(t, WordSize::Small, 3, all); }},
        {"large words (8): apply", [&](IndexTable &t) { return RemoveWordsBySize(t, WordSize::Large, 8, all); }},
    };
    // The link converter on a site crawled from disk: its list filled, then OK.
    IndexTable local = site;
    for (int n = 1; n <= local.count(); ++n)
        local.field(n, IndexTable::Url) = QStringLiteral("file:///C|/site/") + local.field(n, IndexTable::Url).toString();
    const auto onLocal = [local](const std::function<qint64(IndexTable &)> &run) {
        return [local, run](IndexTable &t) {
            t = local;
            return run(t);
        };
    };
    const std::pair<const char *, std::function<qint64(IndexTable &)>> more[] = {
        {"link converter: fill the list", onLocal([](IndexTable &t) { return LinkConverterModel(t).rows().size(); })},
        {"link converter: fill and OK", onLocal([](IndexTable &t) { return qint64(LinkConverterModel(t).pressOk()); })},
        {"export as text", [](IndexTable &t) { return qint64(exports::IndexesAsText(t).size()); }},
        {"export as CSV", [](IndexTable &t) { return qint64(exports::IndexesAsCsv(t, QStringLiteral(","), true).size()); }},
        {"export as XML", [](IndexTable &t) { return qint64(exports::IndexesAsXml(t, {true, true, true, true}).size()); }},
        {"auto minimize (1000 characters)", [](IndexTable &t) {
             std::swap(g().index, t);
             MinimizeModel m;
             m.setCharsText(QStringLiteral("1000"));
             m.ok();
             std::swap(g().index, t);
             return qint64(0);
         }},
    };
    std::vector<std::pair<const char *, std::function<qint64(IndexTable &)>>> runs(std::begin(tools), std::end(tools));
    runs.insert(runs.end(), std::begin(more), std::end(more));
    for (const auto &[name, run] : runs) {
        double best = 1e300, longest = 0;
        int turns = 0;
        for (int round = 0; round < 3; ++round) {
            IndexTable t = site;
            clock->start();
            run(t);
            clock->note();  // the end of the run is the window's next turn
            const double ms = clock->clock.nsecsElapsed() / 1e6;
            if (ms < best) {
                best = ms;
                turns = clock->turns - 1;
                longest = clock->longest / 1e6;
            }
        }
        std::printf("%-34s %9.1f %7d %18.1f\n", name, best, turns, longest);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    resetGlobals();
    g().ports.messages = std::make_shared<QuietMessages>();
    if (argc > 1 && std::strcmp(argv[1], "site") == 0) {
        if (argc > 2) SitePages = std::clamp(std::atoi(argv[2]), 1, IndexTable::MaxPages);
        siteTools();
        return 0;
    }
    const FieldChoice body = BodyTextOnly;
    const QString phrase = QStringLiteral("sample text");
    const std::pair<const char *, std::function<qint64(IndexTable &)>> tools[] = {
        {"remove phrase: count", [&](IndexTable &t) { return CountPhrase(t, phrase, body); }},
        {"remove phrase: apply", [&](IndexTable &t) { return RemovePhraseFrom(t, phrase, body); }},
        {"find and replace: count",
         [&](IndexTable &t) { return CountFindHits(t, {phrase, QStringLiteral("an example"), body}); }},
        {"find and replace: apply",
         [&](IndexTable &t) { return ReplaceAll(t, {phrase, QStringLiteral("an example"), body}); }},
        {"duplicate words: apply", [&](IndexTable &t) { return RemoveDuplicates(t, false); }},
    };
    std::printf("%-26s %10s %10s %10s\n", "tool (ms, best of 3)", "0.25 MB", "1 MB", "4 MB");
    const qsizetype sizes[] = {256 * 1024, 1024 * 1024, 4 * 1024 * 1024};
    for (const auto &[name, run] : tools) {
        std::printf("%-26s", name);
        for (qsizetype units : sizes) {
            qint64 result = 0;
            const double ms = bestMs(makeBody(units), run, result);
            std::printf(" %10.1f", ms);
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    std::printf("\n");
    siteTools();
    return 0;
}
