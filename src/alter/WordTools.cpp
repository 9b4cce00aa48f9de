/*
 * Splits fields into words and runs the word-size and duplicate-word tools over the index. The
 * size tool rebuilds fields aside during its pass and writes them back afterwards, with each phase
 * on its own part of the progress bar. The duplicate tool instead rewrites each content field in
 * place as it goes. Every tool counts a removed word as its UTF-8 bytes plus one for its blank,
 * and each Test entry shares that count with its removing entry before reporting it.
 */
#include "alter/WordTools.h"

#include "alter/Minimize.h"
#include "settings/TextRoutines.h"

#include <QHash>
#include <QSet>

namespace quill::alter {

// Every caller takes an empty result as a field to leave untouched, so such a field is neither
// counted nor rebuilt.
QStringList WordsOf(const QString &field) {
    QStringList pieces = text::SplitText(field, QStringLiteral(" "), -1, 0);
    if (pieces.size() <= 1) return {};  // empty, or a single word the tools leave alone
    pieces.removeFirst();               // element 0 is always empty
    return pieces;
}

QString TrimBlanks(const QString &text) {
    qsizetype from = 0, to = text.size();
    while (from < to && text[from] == QLatin1Char(' ')) ++from;
    while (to > from && text[to - 1] == QLatin1Char(' ')) --to;
    return text.mid(from, to - from);
}

// No value means the text is not numeric, which the size tools treat as a silent no-op: no pass
// and no report.
std::optional<int> WordLengthLimit(const QString &text) {
    const std::optional<double> v = text::NumericValue(text);
    if (!v) return std::nullopt;
    return roundToInt32(*v);
}

// Moves the write phase onto the bar from WordPassPart to the end, then assigns each rebuilt field
// in turn. A stop returns at once and leaves later fields as they were, so the index ends partly
// rewritten. Entries arrive in page order, which keeps the bar moving forward.
void WriteBackFields(IndexTable &index, const QList<RebuiltField> &rebuilt, ToolTurns &turns) {
    turns.setBarPart(WordPassPart, ToolTurns::BarWhole);
    const int pages = index.count();
    for (const RebuiltField &r : rebuilt) {
        index.page(r.page)[r.field] = r.text;
        if (!turns.pageDone(r.page, pages, r.text.size() * WriteBackWeight)) return;
    }
}

namespace {

// Small removes words up to the limit and Large removes words of at least the limit, both counted
// in QString units. With limit 4, "the" goes under Small only and "three" under Large only.
bool removedBySize(WordSize tool, int limit, const QString &word) {
    return tool == WordSize::Small ? word.size() <= limit : word.size() >= limit;
}

// Runs over the chosen fields; `rebuilt` collects the new text of every split field.
qint64 runWordSize(const IndexTable &index, WordSize tool, int limit, const FieldChoice &fields,
                   QList<RebuiltField> *rebuilt, ToolTurns &turns) {
    qint64 saved = 0;
    const int pages = index.count();
    for (int n = 1; n <= pages; ++n) {
        qint64 units = 0;
        // Element f - 1 of the choice stands for field f, so BodyTextOnly reaches only field 4,
        // the content.
        for (int f = 1; f <= 4; ++f) {
            if (!fields[f - 1]) continue;
            units += index.page(n)[f].size();
            const QStringList words = WordsOf(index.page(n)[f]);
            if (words.isEmpty()) continue;
            QString kept;
            for (const QString &w : words) {
                if (removedBySize(tool, limit, w))
                    saved += text::Utf8Size(w) + 1;
                else
                    kept += w + QLatin1Char(' ');
            }
            if (rebuilt) {
                if (tool == WordSize::Large) kept = TrimBlanks(kept);
                rebuilt->append({n, f, kept});
            }
        }
        // A page's work is the length of its chosen fields, split or not, weighted by WordWeight.
        if (!turns.pageDone(n, pages, units * WordWeight)) break;
    }
    return saved;
}

// Removes repeats within one page's words; `seen` holds the words kept so far.
qint64 runDuplicates(const QStringList &words, bool caseSensitive, QString *kept) {
    // Each call starts a new set, so a word counts as a repeat only within one body; the same word
    // on two pages is kept on both.
    QSet<QString> seen;
    qint64 saved = 0;
    for (const QString &w : words) {
        // Without case sensitivity, "Word" and "word" share a folded key, and the first spelling
        // met is the one kept.
        const QString key = caseSensitive ? w : w.toCaseFolded();
        if (seen.contains(key)) {
            saved += text::Utf8Size(w) + 1;
        } else {
            seen.insert(key);
            if (kept) *kept += w + QLatin1Char(' ');
        }
    }
    return saved;
}

}  // namespace

qint64 SavedByWordSize(const IndexTable &index, WordSize tool, int limit, const FieldChoice &fields,
                       ToolTurns *turns) {
    ToolTurns own;
    return runWordSize(index, tool, limit, fields, nullptr, turns ? *turns : own);
}

qint64 RemoveWordsBySize(IndexTable &index, WordSize tool, int limit, const FieldChoice &fields,
                         ToolTurns *turns) {
    QList<RebuiltField> rebuilt;
    ToolTurns own;
    ToolTurns &t = turns ? *turns : own;
    t.setBarPart(0, WordPassPart);
    const qint64 saved = runWordSize(index, tool, limit, fields, &rebuilt, t);
    if (saved > 0 && !t.stopped()) WriteBackFields(index, rebuilt, t);
    return saved;
}

namespace {

// When the saving rounds to 0, the text is "< 1 KB" with no " to N KB" part. Otherwise
// ReducedSizeText may add the size left: 300000 bytes less 10240 gives "10 KB to 283 KB".
QString sizeAfter(qint64 saved, qint64 pageBytes) {
    const int x = CharsToKB(saved);
    if (x == 0) return QStringLiteral("< 1 KB");
    return QStringLiteral("%1 KB").arg(x) + ReducedSizeText(pageBytes, saved);
}

}  // namespace

void TestRemoveWordsBySize(const IndexTable &index, WordSize tool, const QString &limitText,
                           const FieldChoice &fields, qint64 pageBytes, ToolTurns *turns) {
    const std::optional<int> limit = WordLengthLimit(limitText);
    if (!limit) return;
    const qint64 saved = SavedByWordSize(index, tool, *limit, fields, turns);
    if (turns && turns->stopped()) return;
    if (saved > 0)
        Report(QStringLiteral("Search engine would be reduced in size by ") +
               sizeAfter(saved, pageBytes));
    else
        Report(QStringLiteral("No occurrences found."));
}

void RemoveWordsBySize(IndexTable &index, WordSize tool, const QString &limitText,
                       const FieldChoice &fields, qint64 pageBytes, ToolTurns *turns) {
    const std::optional<int> limit = WordLengthLimit(limitText);
    if (!limit) return;
    const qint64 saved = RemoveWordsBySize(index, tool, *limit, fields, turns);
    if (turns && turns->stopped()) return;
    if (saved > 0)
        Report(QStringLiteral("Search engine was reduced in size by ") +
               sizeAfter(saved, pageBytes));
    else
        Report(QStringLiteral("No occurrences found. Indexes were unaltered."));
}

qint64 SavedByDuplicates(const IndexTable &index, bool caseSensitive, ToolTurns *turns) {
    ToolTurns own;
    ToolTurns &t = turns ? *turns : own;
    qint64 saved = 0;
    const int pages = index.count();
    for (int n = 1; n <= pages; ++n) {
        const StoredText &body = index.page(n)[IndexTable::Content];
        saved += runDuplicates(WordsOf(body), caseSensitive, nullptr);
        if (!t.pageDone(n, pages, body.size() * WordWeight)) break;
    }
    return saved;
}

// Each body is replaced while the pass runs, so a stop leaves the pages already done changed and
// the rest untouched. No bar part is set here, so the bar follows the pages directly.
qint64 RemoveDuplicates(IndexTable &index, bool caseSensitive, ToolTurns *turns) {
    ToolTurns own;
    ToolTurns &t = turns ? *turns : own;
    qint64 saved = 0;
    const int pages = index.count();
    for (int n = 1; n <= pages; ++n) {
        StoredText &body = index.page(n)[IndexTable::Content];
        const qint64 units = body.size();
        const QStringList words = WordsOf(body);
        if (!words.isEmpty()) {
            QString kept;
            saved += runDuplicates(words, caseSensitive, &kept);
            body = TrimBlanks(kept);
        }
        if (!t.pageDone(n, pages, units * WordWeight)) break;
    }
    return saved;
}

void TestRemoveDuplicateWords(const IndexTable &index, bool caseSensitive, ToolTurns *turns) {
    const qint64 saved = SavedByDuplicates(index, caseSensitive, turns);
    if (turns && turns->stopped()) return;
    if (saved > 0)
        Report(QStringLiteral("Search engine would be reduced in size by ") +
               KBText(CharsToKB(saved)));
    else
        Report(QStringLiteral("No duplicate words were found."));
}

void RemoveDuplicateWords(IndexTable &index, bool caseSensitive, ToolTurns *turns) {
    const qint64 saved = RemoveDuplicates(index, caseSensitive, turns);
    if (turns && turns->stopped()) return;
    if (saved > 0)
        Report(QStringLiteral("Search engine was reduced in size by ") + KBText(CharsToKB(saved)));
    else
        Report(QStringLiteral("No duplicate words were found."));
}

}  // namespace quill::alter
