/*
 * Removes stop words from each page's content field. A single pass, run(), counts the bytes a
 * removal would save and, when asked, collects each rebuilt body aside. The Test entry stops after
 * counting; the removing entry then writes the bodies back with WriteBackFields. Both report the
 * saving in KB through Report().
 */
#include "alter/StopWordTool.h"

#include "alter/WordTools.h"
#include "settings/TextRoutines.h"

#include <QSet>

namespace quill::alter {

namespace {

// Empty entries are dropped and the rest are case-folded, so entries that differ only in case
// collapse into one and lookups ignore case.
QSet<QString> foldedSet(const QStringList &stopWords) {
    QSet<QString> set;
    for (const QString &w : stopWords)
        if (!w.isEmpty()) set.insert(w.toCaseFolded());
    return set;
}

qint64 run(const IndexTable &index, const QStringList &stopWords,
           QList<RebuiltField> *rebuilt, ToolTurns &turns) {
    const QSet<QString> stop = foldedSet(stopWords);
    qint64 saved = 0;
    const int pages = index.count();
    for (int n = 1; n <= pages; ++n) {
        const StoredText &body = index.page(n)[IndexTable::Content];
        const QStringList words = WordsOf(body);
        if (!words.isEmpty()) {
            QString kept;
            for (const QString &w : words) {
                // An empty piece is never taken as a stop word, so it goes to kept with a blank
                // like any other word.
                if (!w.isEmpty() && stop.contains(w.toCaseFolded()))
                    saved += text::Utf8Size(w) + 1;
                else
                    kept += w + QLatin1Char(' ');
            }
            if (rebuilt) rebuilt->append({n, IndexTable::Content, TrimBlanks(kept)});
        }
        // On a stop the loop ends early, and saved then covers only the pages done. The callers
        // check stopped() and then neither report nor write back.
        if (!turns.pageDone(n, pages, body.size() * WordWeight)) break;
    }
    return saved;
}

}  // namespace

qint64 SavedByStopWords(const IndexTable &index, const QStringList &stopWords, ToolTurns *turns) {
    ToolTurns own;
    return run(index, stopWords, nullptr, turns ? *turns : own);
}

qint64 RemoveStopWordsFrom(IndexTable &index, const QStringList &stopWords, ToolTurns *turns) {
    QList<RebuiltField> rebuilt;
    ToolTurns own;
    ToolTurns &t = turns ? *turns : own;
    t.setBarPart(0, WordPassPart);
    const qint64 saved = run(index, stopWords, &rebuilt, t);
    // Without a saving nothing is written, so the index stays exactly as it was.
    if (saved > 0 && !t.stopped()) WriteBackFields(index, rebuilt, t);
    return saved;
}

void TestRemoveStopWords(const IndexTable &index, const QStringList &stopWords, ToolTurns *turns) {
    const qint64 saved = SavedByStopWords(index, stopWords, turns);
    if (turns && turns->stopped()) return;
    if (saved > 0)
        Report(QStringLiteral("Search engine would be reduced in size by ") +
               KBText(CharsToKB(saved)));
    else
        Report(QStringLiteral("No occurrences of the stop words were found."));
}

void RemoveStopWords(IndexTable &index, const QStringList &stopWords, ToolTurns *turns) {
    const qint64 saved = RemoveStopWordsFrom(index, stopWords, turns);
    if (turns && turns->stopped()) return;
    if (saved > 0)
        Report(QStringLiteral("Search engine was reduced in size by ") + KBText(CharsToKB(saved)));
    else
        Report(QStringLiteral("No occurrences found. Indexes were unaltered."));
}

}  // namespace quill::alter
