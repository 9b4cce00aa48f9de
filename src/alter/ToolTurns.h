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

    explicit ToolTurns(qint64 every = DefaultEvery) : every_(every > 0 ? every : DefaultEvery) {}

    // Shown at each turn, before events run: the pages done and the pages in all.
    std::function<void(int done, int total)> progress;
    // Asked after the events of each turn ran: true stops the pass for good.
    std::function<bool()> cancelled;

    // After page `page` of `pages`, which took `work`. False once the pass must stop; the tool
    // then leaves its work unfinished and reports nothing.
    bool pageDone(int page, int pages, qint64 work);
    bool stopped() const { return stopped_; }
    // The turns taken so far.
    int turns() const { return turns_; }

private:
    qint64 every_;
    qint64 gathered_ = 0;
    int turns_ = 0;
    bool stopped_ = false;
};

}  // namespace quill::alter
