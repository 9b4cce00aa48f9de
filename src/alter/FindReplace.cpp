/*
 * Implements the find-and-replace tool by matching the find text with one PhraseMatcher over the
 * chosen fields of every page. CountFindHits and ReplaceAll hand the matcher to CountInFields and
 * EditFields. Each uses the caller's turns, or a local one when none is given. The Test and apply
 * then report the count and the change in size.
 */
#include "alter/FindReplace.h"

#include "alter/PhraseMatch.h"
#include "settings/TextRoutines.h"

namespace quill::alter {

namespace {

// Per occurrence, the change is the replacement's UTF-8 bytes minus the find text's. For example,
// "colour" to "color" gives 5 - 6 = -1, and 300 hits give -300 bytes, which goes to
// OccurrencesToKB.
QString sizeChange(const FindReplaceInput &in, qint64 count) {
    const qint64 change = text::Utf8Size(in.replacement) - text::Utf8Size(in.find);
    return KBText(OccurrencesToKB(change, count));
}

}  // namespace

qint64 CountFindHits(const IndexTable &index, const FindReplaceInput &in, ToolTurns *turns) {
    if (in.find.isEmpty()) return 0;
    ToolTurns own;
    return CountInFields(index, PhraseMatcher(in.find), in.fields, turns ? *turns : own);
}

qint64 ReplaceAll(IndexTable &index, const FindReplaceInput &in, ToolTurns *turns) {
    if (in.find.isEmpty()) return 0;
    // The matcher is built once and reused for every field the lambda edits.
    const PhraseMatcher matcher(in.find);
    ToolTurns own;
    return EditFields(
        index, in.fields, [&](QString &text) { return matcher.replaceAll(text, in.replacement); },
        turns ? *turns : own);
}

void TestFindAndReplace(const IndexTable &index, const FindReplaceInput &in, ToolTurns *turns) {
    if (in.find.isEmpty()) return;
    const qint64 count = CountFindHits(index, in, turns);
    if (turns && turns->stopped()) return;
    if (count > 0)
        Report(QStringLiteral("Found %1 occurrence(s), search engine changed by %2")
                   .arg(count)
                   .arg(sizeChange(in, count)));
    else
        Report(QStringLiteral("No occurrences found."));
}

void FindAndReplace(IndexTable &index, const FindReplaceInput &in, ToolTurns *turns) {
    if (in.find.isEmpty()) return;
    const qint64 count = ReplaceAll(index, in, turns);
    // A stopped pass may already have changed earlier pages, and it reports nothing.
    if (turns && turns->stopped()) return;
    if (count > 0)
        Report(QStringLiteral("Removed %1 occurrence(s) totalling %2")
                   .arg(count)
                   .arg(sizeChange(in, count)));
    else
        Report(QStringLiteral("No occurrences found. Indexes were unaltered."));
}

}  // namespace quill::alter
