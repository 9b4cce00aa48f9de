// A tool's pass over the index lets window events run now and then, so the dialog repaints,
// shows how far the pass has come, and can be cancelled. The pass calls pageDone() after every
// page with the work that page took; once enough work has gathered, events run, the progress is
// shown, and the pass learns whether it must stop.
#pragma once

#include <QtGlobal>

#include <functional>

namespace quill::alter {

class ToolTurns {
public:
    // Work between two turns, in units of text read: a megabyte of text takes the phrase tools a
    // few milliseconds. Tools that do more with each unit weigh their units (see the Weight
    // constants of the tools).
    static constexpr qint64 DefaultEvery = qint64(1) << 20;
    // Each page counts at least this much, so many small pages make turns too.
    static constexpr qint64 PageFloor = 64;

    // The bar, in thousandths.
    static constexpr int BarWhole = 1000;

    explicit ToolTurns(qint64 every = DefaultEvery) : every_(every > 0 ? every : DefaultEvery) {}

    // Shown at each turn, before events run: how far the pass has come, `done` of `total` (the
    // pages done and the pages in all; thousandths of the bar while a part of it is set).
    std::function<void(int done, int total)> progress;
    // Asked after the events of each turn ran: true stops the pass for good.
    std::function<bool()> cancelled;

    // After page `page` of `pages`, which took `work`. False once the pass must stop; the tool
    // then leaves its work unfinished and reports nothing.
    bool pageDone(int page, int pages, qint64 work);
    // The part of the bar, from `from` to `to` thousandths, that the pages of the phase under way
    // fill (all of it unless set). A tool that writes back after its pass what the pass rebuilt
    // aside gives each phase its part, so that the bar runs once from empty to full and moves
    // while the pages are written.
    void setBarPart(int from, int to);
    bool stopped() const { return stopped_; }
    // The turns taken so far.
    int turns() const { return turns_; }

private:
    qint64 every_;
    qint64 gathered_ = 0;
    int turns_ = 0;
    int barFrom_ = 0;
    int barTo_ = BarWhole;
    bool stopped_ = false;
};

}  // namespace quill::alter
