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
    if (progress) progress(page, pages);
    pumpEvents();
    if (cancelled && cancelled()) stopped_ = true;
    return !stopped_;
}

}  // namespace quill::alter
