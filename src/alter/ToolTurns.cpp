/*
 * Counts work page by page; each time the total reaches the threshold, it shows progress, lets
 * events run and checks for a cancel.
 */
#include "alter/ToolTurns.h"

#include "settings/Globals.h"

#include <algorithm>

namespace quill::alter {

bool ToolTurns::pageDone(int page, int pages, qint64 work) {
    if (stopped_) return false;
    gathered_ += std::max(work, PageFloor);
    if (gathered_ < every_) return true;
    gathered_ = 0;
    ++turns_;
    if (progress) {
        // With a bar part set, the page fraction is scaled into it: with part 0 to 700, page 5 of
        // 10 gives 350 of 1000.
        if (barFrom_ == 0 && barTo_ == BarWhole)
            progress(page, pages);
        else
            progress(barFrom_ + int(qint64(barTo_ - barFrom_) * page / pages), BarWhole);
    }
    pumpEvents();
    if (cancelled && cancelled()) stopped_ = true;
    return !stopped_;
}

void ToolTurns::setBarPart(int from, int to) {
    barFrom_ = std::clamp(from, 0, BarWhole);
    barTo_ = std::clamp(to, barFrom_, BarWhole);
}

}  // namespace quill::alter
