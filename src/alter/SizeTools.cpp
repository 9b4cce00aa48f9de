#include "alter/SizeTools.h"

#include "alter/Minimize.h"
#include "settings/TextRoutines.h"

#include <limits>

namespace quill::alter {

namespace {

bool fitsInt32(qint64 v) {
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

void reportReduction(const ToolContext &ctx, bool applied, qint64 saved) {
    const int kb = CharsToKB(saved);
    Report(QStringLiteral("Search engine %1 reduced by %2 KB")
                   .arg(applied ? QStringLiteral("was") : QStringLiteral("would be"))
                   .arg(kb) +
           ReducedSizeText(ctx.in.currentSizeKB, kb));
}

// Counts (and with `cut` makes) the cut of every page body longer than limit. A page's work is
// the body read when it is longer than the limit.
qint64 cutBodies(IndexTable &index, int limit, bool cut, ToolTurns &turns) {
    qint64 saved = 0;
    const int pages = index.count();
    for (int i = 1; i <= pages; ++i) {
        StoredText &stored = index.field(i, IndexTable::Content);
        const qint64 units = stored.size();
        if (units > limit) {
            QString content = stored;
            if (!cut) {
                saved += content.size() - text::CharacterCut(content, limit);
            } else {
                saved += text::TruncateAtCharacter(content, limit);
                stored = content;
            }
        }
        if (!turns.pageDone(i, pages, units > limit ? units : 0)) break;
    }
    return saved;
}

void maximumSize(ToolContext &ctx, bool apply) {
    const int limit = maximumSizeLimit(ctx.in.charsValue(), ctx.in.baseSize, ctx.index.count());
    const qint64 saved = limit >= 1 ? cutBodies(ctx.index, limit, apply, ctx.turns) : 0;
    if (!ctx.turns.stopped()) reportReduction(ctx, apply, saved);
}

void charsPerPage(ToolContext &ctx, bool apply) {
    const int limit = ctx.in.charsValue();
    if (limit <= 0) return;
    const qint64 saved = cutBodies(ctx.index, limit, apply, ctx.turns);
    if (!ctx.turns.stopped()) reportReduction(ctx, apply, saved);
}

void removeAllText(ToolContext &ctx, bool apply) {
    qint64 saved = 0;
    const int pages = ctx.index.count();
    for (int i = 1; i <= pages; ++i) {
        for (auto f : {IndexTable::Title, IndexTable::Description, IndexTable::Content}) {
            if (!ctx.in.ticked(f)) continue;
            StoredText &text = ctx.index.field(i, f);
            saved += text.size();
            // The body keeps one blank: the page script expects a non-empty body.
            if (apply) text = f == IndexTable::Content ? QStringLiteral(" ") : QString();
        }
        if (!ctx.turns.pageDone(i, pages, 0)) return;
    }
    reportReduction(ctx, apply, saved);
}

}  // namespace

int maximumSizeLimit(int sizeKB, int baseSize, int pages) {
    const qint64 chars = qint64(sizeKB) * 1024;
    if (!fitsInt32(chars) || pages == 0) return 0;
    const qint64 budget = chars - baseSize;
    if (!fitsInt32(budget)) return 0;
    return roundToInt32(double(budget) / pages).value_or(0);
}

std::optional<int> charsPerPageSizeKB(int chars, int baseSize, int pages) {
    const qint64 product = qint64(chars) * pages;
    if (!fitsInt32(product)) return std::nullopt;
    const qint64 sum = product + baseSize;
    if (!fitsInt32(sum)) return std::nullopt;
    return CharsToKB(sum);
}

void TestSpecifyMaximumSize(ToolContext &ctx) { maximumSize(ctx, false); }
void SpecifyMaximumSize(ToolContext &ctx) { maximumSize(ctx, true); }
void TestSpecifyNumberOfCharacters(ToolContext &ctx) { charsPerPage(ctx, false); }
void SpecifyNumberOfCharacters(ToolContext &ctx) { charsPerPage(ctx, true); }
void TestRemoveAllText(ToolContext &ctx) { removeAllText(ctx, false); }
void RemoveAllText(ToolContext &ctx) { removeAllText(ctx, true); }

}  // namespace quill::alter
