// What the alteration tools share: the chosen index fields, the size figures in KB that their
// reports print, and the report box itself.
#pragma once

#include "settings/Project.h"

#include <QString>
#include <QStringList>
#include <array>

namespace quill::alter {

// The four field boxes of the Alter Indexes dialog: element k - 1 ticked chooses field k of
// IndexTable (URL, title, description, content). A new dialog ticks only the content.
using FieldChoice = std::array<bool, 4>;
inline constexpr FieldChoice BodyTextOnly{false, false, false, true};

// Bytes of the page as written (text::Utf8Size) to KB: divided by 1024, rounded to the nearest
// whole number, halves to even (512 gives 0, 1536 gives 2). Negative counts give negative
// results. Every KB figure of the window is made by it.
int CharsToKB(qint64 bytes);
// The size change of `count` occurrences that change the page by `change` bytes each.
// The product is taken in 64 bits, so a large count cannot overflow it.
int OccurrencesToKB(qint64 change, qint64 count);

// "< 1 KB" for 0, else the figure followed by " KB".
QString KBText(int kb);

// " to N KB", the size of the search page once `savedBytes` are taken from the page generated
// last, of `pageBytes` as written; empty when there is no such page yet (pageBytes below 0) or
// the figure would be below 0 (the page is older than the indexes), so a report tells only
// sizes that exist.
QString ReducedSizeText(qint64 pageBytes, qint64 savedBytes);

// The result box of every tool: title "Quillmaze", information icon, OK. While a HeldReports
// lives, the box waits in it instead.
void Report(const QString &text);

// Holds back the result boxes of a run, so that a run whose result is dropped at its end (a
// cancel that arrived as its pass finished) shows none, and one whose result stands shows its box
// only once the result is in place. Runs do not overlap: one holder at a time.
class HeldReports {
public:
    HeldReports();
    ~HeldReports();  // drops what it still holds
    HeldReports(const HeldReports &) = delete;
    HeldReports &operator=(const HeldReports &) = delete;
    // Ends the hold and shows the boxes held, in turn.
    void show();

private:
    QStringList texts_;
    friend void Report(const QString &text);
};

}  // namespace quill::alter
