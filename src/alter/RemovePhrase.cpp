/*
 * Builds the Remove Text Phrase tool on PhraseMatcher: CountPhrase counts overlapping occurrences,
 * and RemovePhraseFrom removes them repeatedly through EditFields. Each walks the chosen fields
 * page by page under ToolTurns. The test and apply entry points report only when the walk was not
 * stopped.
 */
#include "alter/RemovePhrase.h"

#include "alter/PhraseMatch.h"
#include "settings/TextRoutines.h"

namespace quill::alter {

namespace {

QString report(bool applied, qint64 count, const QString &phrase) {
    if (count <= 0)
        return applied ? QStringLiteral("No occurrences found. Indexes were unaltered.")
                       : QStringLiteral("No occurrences found.");
    // The total shown is the phrase's UTF-8 byte size times the count, in KB.
    return QStringLiteral("%1 %2 occurrence(s) totalling %3")
        .arg(applied ? QStringLiteral("Removed") : QStringLiteral("Found"))
        .arg(count)
        .arg(KBText(OccurrencesToKB(text::Utf8Size(phrase), count)));
}

}  // namespace

qint64 CountPhrase(const IndexTable &index, const QString &phrase, const FieldChoice &fields, ToolTurns *turns) {
    if (phrase.isEmpty()) return 0;
    // A local ToolTurns stands in when the caller passes none.
    ToolTurns own;
    return CountInFields(index, PhraseMatcher(phrase), fields, turns ? *turns : own);
}

qint64 RemovePhraseFrom(IndexTable &index, const QString &phrase, const FieldChoice &fields, ToolTurns *turns) {
    if (phrase.isEmpty()) return 0;
    // The matcher is built once and shared by the edit of every field.
    const PhraseMatcher matcher(phrase);
    ToolTurns own;
    return EditFields(
        index, fields, [&](QString &text) { return matcher.removeRepeatedly(text); }, turns ? *turns : own);
}

void TestRemoveTextPhrase(ToolContext &ctx) {
    const qint64 count = CountPhrase(ctx.index, ctx.in.remove, ctx.in.fields, &ctx.turns);
    if (!ctx.turns.stopped()) Report(report(false, count, ctx.in.remove));
}

void RemoveTextPhrase(ToolContext &ctx) {
    const qint64 count = RemovePhraseFrom(ctx.index, ctx.in.remove, ctx.in.fields, &ctx.turns);
    if (!ctx.turns.stopped()) Report(report(true, count, ctx.in.remove));
}

}  // namespace quill::alter
