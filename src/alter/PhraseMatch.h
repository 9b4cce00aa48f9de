// Finding a phrase in index text without regard to case, in one pass over the text: the phrase
// tools count, replace and remove with it in time proportional to the text, however many
// occurrences there are. Letters are compared by their case-folded forms, one UTF-16 unit
// against one, as QString's case-insensitive search compares them.
#pragma once

#include "alter/ToolReports.h"
#include "alter/ToolTurns.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <vector>

namespace quill::alter {

class PhraseMatcher {
public:
    explicit PhraseMatcher(QStringView phrase);

    qsizetype length() const { return qsizetype(folded_.size()); }
    // The state after `state` matched units when `unit` (folded) comes next: the number of
    // phrase units now matched. length() means a whole occurrence ends at this unit.
    int step(int state, char16_t unit) const;
    // After a whole occurrence: the state from which overlapping occurrences are still found.
    int afterMatch() const { return fail_.empty() ? 0 : fail_.back(); }

    // Unit i of text, case-folded (a surrogate pair is folded as one character).
    static char16_t foldedAt(QStringView text, qsizetype i);

    // Occurrences in text, overlapping ones each counted ("aa" is found three times in "aaaa").
    qint64 countOverlapping(QStringView text) const;
    // Replaces the non-overlapping occurrences from left to right; the replacement is never
    // searched. Returns the number of replacements; text is untouched when there are none.
    qint64 replaceAll(QString &text, QStringView replacement) const;
    // Removes occurrences until none is left, also those that form where the text around a
    // removed one meets, leftmost first: the result of removing the first occurrence again and
    // again. Returns the number of removals; text is untouched when there are none.
    qint64 removeRepeatedly(QString &text) const;

private:
    std::vector<char16_t> folded_;
    std::vector<int> fail_;  // KMP: longest proper border of the first i + 1 phrase units
};

// The phrase tools' one walk over the index: the chosen fields of every page, in page order,
// with a turn of `turns` after each page (a page's work is the units of its fields read). A
// stopped walk leaves the pages after the stop as they were and returns what it had so far.
//
// Occurrences of the matcher's phrase in the chosen fields, overlapping ones each counted.
qint64 CountInFields(const IndexTable &index, const PhraseMatcher &matcher, const FieldChoice &fields,
                     ToolTurns &turns);
// Hands each chosen field to `edit` as text it may change, and stores the text back only when
// `edit` says it made changes (returns more than 0). Returns the sum of what `edit` returned.
qint64 EditFields(IndexTable &index, const FieldChoice &fields, const std::function<qint64(QString &)> &edit,
                  ToolTurns &turns);

}  // namespace quill::alter
