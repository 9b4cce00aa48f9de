// Phrase tools over large page bodies: Remove Text Phrase and Find and Replace (count and apply)
// on one page whose body is 0.25, 1 and 4 MB of words, the phrase about every 60 characters,
// with the duplicate-word tool beside them for comparison. Prints milliseconds per run (best
// of three).
#include "alter/FindReplace.h"
#include "alter/RemovePhrase.h"
#include "alter/WordTools.h"
#include "settings/Globals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>

using namespace quill;
using namespace quill::alter;

namespace {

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

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    resetGlobals();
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
    return 0;
}
