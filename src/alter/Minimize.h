// The "Auto Minimize Size" dialog as a model: three ways to cut the body text of every indexed
// page so the next generated page gets smaller, with the size estimates the dialog shows. The
// command-line reductions drive it without a display; a window only shows these fields.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace quill {

class MinimizeModel {
public:
    enum Option { RemoveAllText = 0, CharsPerPage = 1, MaximumSize = 2 };

    static constexpr int CharsBoxLength = 9;
    static constexpr int SizeBoxLength = 7;

    // A freshly loaded dialog: the estimates for the pages in IndexTable, "250" in the
    // characters box, the default size in the size box, option 0 selected.
    MinimizeModel();

    // The two number boxes; setting one selects its option (also when the text is unchanged).
    void setCharsText(const QString &text);
    void setSizeText(const QString &text);
    void selectOption(Option o) { option = o; }

    // OK: applies the selected option to IndexTable. Returns true when the dialog unloads (an
    // option acted, or always in a command-line run); false leaves it open and changes nothing.
    bool ok();

    Option option = RemoveAllText;
    QString charsText;
    QString sizeText;
    QString estimateAllText;   // beside option 0
    QString estimateChars;     // beside option 1
    QString estimatePerPage;   // beside option 2
    int lastReduction = 0;     // bytes the last OK that acted took off the page

    // The size model: a fixed 11 KB, 100 characters per page besides its content.
    static std::optional<int> estimateWithoutText(int pages);          // E0
    static std::optional<int> estimateForChars(qint64 chars, int pages);  // E1(c)
    // L(s): the characters each page may keep for the page to take sizeKB; nothing without
    // pages, and the largest int for a target no text reaches.
    static std::optional<int> charsForSize(qint64 sizeKB, int pages);
    static QString reductionMessage(qint64 bytes);

    // The command-line run's cut for a target size, where the estimates above are only a model:
    // the largest per-page limit for which the page fits `targetBytes`, as `sizeAt(limit)` measures
    // the page written with every content cut to that many characters. `longest`: the longest
    // content, where the page is uncut.
    struct SizeFit {
        enum Kind { FitsUncut, Cut, Unreachable } kind;
        qsizetype limit;  // Cut: the limit; FitsUncut: `longest`; Unreachable: 0
        qint64 bytes;     // the page at that limit: for Unreachable, the smallest page there is
    };
    static SizeFit fitToSize(qint64 targetBytes, qsizetype longest,
                             const std::function<qint64(qsizetype)> &sizeAt);
    // Cuts every page's content to `limit` characters (0 leaves none), as option 1 does, and
    // marks the page for a rebuild; shows nothing. The bytes it takes off the page.
    qint64 cutContent(qsizetype limit);

private:
    static QString digitsOf(const QString &text, int maxLength);
    void cutContentTo(qsizetype limit, qint64 &total);
};

// Rounds to the nearest whole number, halves to the even neighbour; nothing when the figure
// does not fit a signed 32-bit value.
std::optional<int> roundToInt32(double value);

}  // namespace quill
