/*
 * Implements the size-cutting dialog model. The constructor fills the estimate texts from the page
 * count in the program-wide IndexTable. The two box setters keep only digits, select their option
 * and refresh the estimate beside it. ok() applies the selected option to each page's Content
 * field. The estimates share one linear model, 11 KB plus (characters + 100) per page over 1024,
 * rounded by roundToInt32. fitToSize and cutContent serve the command-line run, which measures the
 * written page; every cut sets engineStale so the page is rebuilt.
 */
#include "alter/Minimize.h"

#include "alter/ToolReports.h"
#include "settings/Globals.h"
#include "settings/TextRoutines.h"

#include <cfenv>
#include <climits>
#include <cmath>
#include <limits>

namespace quill {

std::optional<int> roundToInt32(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    // The caller's rounding mode is saved and restored, so nearbyint rounds halves to even here
    // without changing the mode for anything else.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    std::fesetround(saved);
    // The range is checked on the double before the cast, because converting an out-of-range
    // double to int is undefined.
    if (r < double(std::numeric_limits<int>::min()) || r > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(r);
}

std::optional<int> MinimizeModel::estimateWithoutText(int pages) {
    return roundToInt32(pages * 100.0 / 1024.0 + 11.0);
}

std::optional<int> MinimizeModel::estimateForChars(qint64 chars, int pages) {
    // For example, 250 characters on 40 pages gives 350 * 40 / 1024 + 11 = 24.67, shown as 25 KB.
    return roundToInt32(double(chars + 100) * pages / 1024.0 + 11.0);
}

std::optional<int> MinimizeModel::charsForSize(qint64 sizeKB, int pages) {
    if (pages == 0) return std::nullopt;
    // This inverts estimateForChars: 25 KB on 40 pages gives (25 - 11) / 40 * 1024 - 100 = 258.4,
    // rounded to 258. A size under 11 KB gives a negative count, which the callers treat as no
    // limit.
    const double chars = double(sizeKB - 11) / pages * 1024.0 - 100.0;
    // A target above what any page's text can hold cuts nothing: every text fits it whole.
    if (chars >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return roundToInt32(chars);
}

QString MinimizeModel::reductionMessage(qint64 bytes) {
    return QStringLiteral("search.html file was reduced in size by %1KB").arg(alter::CharsToKB(bytes));
}

QString MinimizeModel::digitsOf(const QString &text, int maxLength) {
    QString digits;
    // Only the first maxLength characters are read, and non-digits among them are dropped, so
    // "1a2" becomes "12".
    for (QChar c : text.left(maxLength))
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    return digits;
}

MinimizeModel::MinimizeModel() {
    const int pages = g().index.count();
    if (auto e0 = estimateWithoutText(pages))
        estimateAllText = QStringLiteral("Estimated page size will be %1KB").arg(*e0);
    else
        estimateAllText = QStringLiteral("Estimated page size will be: ");
    estimateChars = QStringLiteral("Maximum search.html size will be ?KB");
    estimatePerPage = QStringLiteral("Up to ? characters will be indexed from each page.");
    // Both setters select their own option, so the constructor sets option back to RemoveAllText
    // afterwards.
    setCharsText(QStringLiteral("250"));
    if (auto size = estimateForChars(200, pages)) setSizeText(QString::number(*size));
    option = RemoveAllText;
}

void MinimizeModel::setCharsText(const QString &text) {
    charsText = digitsOf(text, CharsBoxLength);
    option = CharsPerPage;
    // An empty box keeps the previous estimate text.
    if (charsText.isEmpty()) return;
    if (auto e1 = estimateForChars(charsText.toLongLong(), g().index.count()))
        estimateChars = QStringLiteral("Maximum search.html size will be %1KB").arg(*e1);
}

void MinimizeModel::setSizeText(const QString &text) {
    sizeText = digitsOf(text, SizeBoxLength);
    option = MaximumSize;
    const int limit = charsForSize(sizeText.toLongLong(), g().index.count()).value_or(0);
    estimatePerPage = limit > 0
        ? QStringLiteral("Up to %1 characters will be indexed from each page.").arg(limit)
        : QStringLiteral("Up to ? characters will be indexed from each page.");
}

void MinimizeModel::cutContentTo(qsizetype limit, qint64 &total) {
    IndexTable &index = g().index;
    for (int i = 1; i <= index.count(); ++i) {
        StoredText &stored = index.field(i, IndexTable::Content);
        // CharacterCut may keep fewer units than limit, and the UTF-8 bytes of the dropped tail
        // are added to total.
        if (stored.size() <= limit) continue;
        QString content = stored;
        const qsizetype kept = text::CharacterCut(content, limit);
        total += text::Utf8Size(QStringView(content).sliced(kept));
        content.truncate(kept);
        stored = content;
    }
}

MinimizeModel::SizeFit MinimizeModel::fitToSize(qint64 targetBytes, qsizetype longest,
                                                const std::function<qint64(qsizetype)> &sizeAt) {
    // The search assumes that sizeAt never decreases as the limit grows; the ends are tried first
    // so the loop only runs when a cut can help.
    const qint64 whole = sizeAt(longest);
    if (whole <= targetBytes) return {SizeFit::FitsUncut, longest, whole};
    const qint64 none = sizeAt(0);
    if (none > targetBytes) return {SizeFit::Unreachable, 0, none};
    // The page at `fits` fits and the page at `over` does not; the gap closes on the last limit
    // that fits.
    qsizetype fits = 0, over = longest;
    qint64 fitsBytes = none;
    // For example, with longest 8 the gap narrows from 0..8 through mid 4, and so on, until fits
    // and over are adjacent.
    while (over - fits > 1) {
        const qsizetype mid = fits + (over - fits) / 2;
        const qint64 bytes = sizeAt(mid);
        if (bytes <= targetBytes) {
            fits = mid;
            fitsBytes = bytes;
        } else {
            over = mid;
        }
    }
    return {SizeFit::Cut, fits, fitsBytes};
}

qint64 MinimizeModel::cutContent(qsizetype limit) {
    qint64 total = 0;
    cutContentTo(limit, total);
    lastReduction = int(qMin<qint64>(total, INT_MAX));
    g().flags.engineStale = true;
    return total;
}

bool MinimizeModel::ok() {
    RunFlags &flags = g().flags;
    IndexTable &index = g().index;
    qint64 total = 0;
    bool acted = false;
    if (option == RemoveAllText) {
        for (int i = 1; i <= index.count(); ++i) {
            StoredText &content = index.field(i, IndexTable::Content);
            // All of the text is counted as removed, but a single blank is stored in its place
            // rather than an empty body.
            total += content.visit([](auto view) { return text::Utf8Size(view); });
            content = QLatin1StringView(" ");
        }
        acted = true;
    } else {
        int limit = 0;
        if (option == CharsPerPage)
            limit = charsText.isEmpty() ? 0 : int(qMin<qint64>(charsText.toLongLong(), INT_MAX));
        else
            limit = charsForSize(sizeText.toLongLong(), index.count()).value_or(0);
        if (limit > 0) {
            cutContentTo(limit, total);
            acted = true;
        }
    }
    if (acted) {
        lastReduction = int(qMin<qint64>(total, INT_MAX));
        flags.engineStale = true;
        if (!flags.batchRun)
            showMessage(reductionMessage(lastReduction), QStringLiteral("Minimize Size"),
                        MessagePort::Icon::Information);
    }
    // A command-line run marks the page stale and unloads even when no option acted.
    if (flags.batchRun) {
        flags.engineStale = true;
        return true;
    }
    return acted;
}

}  // namespace quill
