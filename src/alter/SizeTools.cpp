#include "alter/SizeTools.h"

#include "alter/Minimize.h"
#include "settings/TextRoutines.h"

#include <limits>

namespace quill::alter {

namespace {

bool fitsInt32(qint64 v) {
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

QString reducedBy(bool applied, int kb) {
    return QStringLiteral("Search engine %1 reduced by %2 KB")
        .arg(applied ? QStringLiteral("was") : QStringLiteral("would be"))
        .arg(kb);
}

void reportReduction(const ToolContext &ctx, bool applied, qint64 saved) {
    Report(reducedBy(applied, CharsToKB(saved)) + ReducedSizeText(ctx.in.pageBytes, saved));
}

// The report of a cut measured on the written page: what it takes off the page, and the size of
// the page it leaves, as it will be written.
void reportWrittenPage(const WrittenPage &page, bool applied, qint64 after) {
    Report(reducedBy(applied, CharsToKB(page.bytes - after)) + QStringLiteral(" to %1 KB").arg(CharsToKB(after)));
}

// Counts (and with `cut` makes) the cut of every page body longer than limit, in the bytes it
// takes off the page. A page's work is the body read when it is longer than the limit.
qint64 cutBodies(IndexTable &index, int limit, bool cut, ToolTurns &turns) {
    qint64 saved = 0;
    const int pages = index.count();
    for (int i = 1; i <= pages; ++i) {
        StoredText &stored = index.field(i, IndexTable::Content);
        const qint64 units = stored.size();
        if (units > limit) {
            QString content = stored;
            saved += text::Utf8Size(QStringView(content).sliced(text::CharacterCut(content, limit)));
            if (cut) {
                text::TruncateAtCharacter(content, limit);
                stored = content;
            }
        }
        if (!turns.pageDone(i, pages, units > limit ? units : 0)) break;
    }
    return saved;
}

void maximumSize(ToolContext &ctx, bool apply) {
    if (const WrittenPage *page = ctx.in.page.get()) {
        // The most every body may keep for the page as written to fit. A target the page meets
        // whole cuts nothing; nor does one it meets only with no body at all, since every body
        // keeps a character at least, as the limit of the estimate does.
        const MinimizeModel::SizeFit fit = fitWrittenPage(*page, ctx.in.charsValue());
        const bool cut = fit.kind == MinimizeModel::SizeFit::Cut && fit.limit >= 1;
        if (cut) cutBodies(ctx.index, int(fit.limit), apply, ctx.turns);
        if (!ctx.turns.stopped()) reportWrittenPage(*page, apply, cut ? fit.bytes : page->bytes);
        return;
    }
    const int limit = maximumSizeLimit(ctx.in.charsValue(), ctx.in.baseSize, ctx.index.count());
    const qint64 saved = limit >= 1 ? cutBodies(ctx.index, limit, apply, ctx.turns) : 0;
    if (!ctx.turns.stopped()) reportReduction(ctx, apply, saved);
}

void charsPerPage(ToolContext &ctx, bool apply) {
    const int limit = ctx.in.charsValue();
    if (limit <= 0) return;
    const qint64 saved = cutBodies(ctx.index, limit, apply, ctx.turns);
    if (ctx.turns.stopped()) return;
    if (const WrittenPage *page = ctx.in.page.get())
        reportWrittenPage(*page, apply, page->bytesAt(limit));
    else
        reportReduction(ctx, apply, saved);
}

void removeAllText(ToolContext &ctx, bool apply) {
    qint64 saved = 0;
    const int pages = ctx.index.count();
    for (int i = 1; i <= pages; ++i) {
        for (auto f : {IndexTable::Title, IndexTable::Description, IndexTable::Content}) {
            if (!ctx.in.ticked(f)) continue;
            StoredText &text = ctx.index.field(i, f);
            saved += text.visit([](auto view) { return text::Utf8Size(view); });
            // The body keeps one blank: the page script expects a non-empty body.
            if (apply) text = f == IndexTable::Content ? QStringLiteral(" ") : QString();
        }
        if (!ctx.turns.pageDone(i, pages, 0)) return;
    }
    reportReduction(ctx, apply, saved);
}

}  // namespace

MinimizeModel::SizeFit fitWrittenPage(const WrittenPage &page, qint64 targetKB) {
    return MinimizeModel::fitToSize(targetKB * 1024, page.cuts.longest(),
                                    [&page](qsizetype limit) { return page.bytesAt(limit); });
}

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
