// The "Auto Minimize Size" dialog as a model: three ways to cut the body text of every indexed
// page so the next generated page gets smaller, with the size estimates the dialog shows. The
// command-line reductions drive it without a display; a window only shows these fields.
#pragma once

#include <QString>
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
    int lastReduction = 0;     // characters removed by the last OK that acted

    // The size model: a fixed 11 KB, 100 characters per page besides its content.
    static std::optional<int> estimateWithoutText(int pages);          // E0
    static std::optional<int> estimateForChars(qint64 chars, int pages);  // E1(c)
    // L(s): the characters each page may keep for the page to take sizeKB; nothing without
    // pages, and the largest int for a target no text reaches.
    static std::optional<int> charsForSize(qint64 sizeKB, int pages);
    static QString reductionMessage(int chars);

private:
    static QString digitsOf(const QString &text, int maxLength);
    void cutContentTo(int limit, qint64 &total);
};

// Rounds to the nearest whole number, halves to the even neighbour; nothing when the figure
// does not fit a signed 32-bit value.
std::optional<int> roundToInt32(double value);

}  // namespace quill
