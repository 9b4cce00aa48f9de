#include "alter/RemovePhrase.h"

#include "alter/PhraseMatch.h"

namespace quill::alter {

namespace {

QString report(bool applied, qint64 count, const QString &phrase) {
    if (count <= 0)
        return applied ? QStringLiteral("No occurrences found. Indexes were unaltered.")
                       : QStringLiteral("No occurrences found.");
    return QStringLiteral("%1 %2 occurrence(s) totalling %3")
        .arg(applied ? QStringLiteral("Removed") : QStringLiteral("Found"))
        .arg(count)
        .arg(KBText(OccurrencesToKB(phrase.size(), count)));
}

}  // namespace

qint64 CountPhrase(const IndexTable &index, const QString &phrase, const FieldChoice &fields) {
    if (phrase.isEmpty()) return 0;
    return CountInFields(index, PhraseMatcher(phrase), fields);
}

qint64 RemovePhraseFrom(IndexTable &index, const QString &phrase, const FieldChoice &fields) {
    if (phrase.isEmpty()) return 0;
    const PhraseMatcher matcher(phrase);
    return EditFields(index, fields, [&](QString &text) { return matcher.removeRepeatedly(text); });
}

void TestRemoveTextPhrase(ToolContext &ctx) {
    Report(report(false, CountPhrase(ctx.index, ctx.in.remove, ctx.in.fields), ctx.in.remove));
}

void RemoveTextPhrase(ToolContext &ctx) {
    Report(report(true, RemovePhraseFrom(ctx.index, ctx.in.remove, ctx.in.fields), ctx.in.remove));
}

}  // namespace quill::alter
