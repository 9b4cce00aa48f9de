/*
 * Moves the splitter bar with the mouse without touching any display. dragY holds the pointer's
 * offset inside the bar while a drag is active; NoDrag marks no drag. moveBar shifts top by that
 * offset. A release passes the new top through layoutFor and snaps top to the resulting
 * splitterTop. keepInside clamps the bar when the window shrinks.
 */
#include "wizard/TreeSplitter.h"

#include <algorithm>
#include <cmath>

namespace quill {

namespace {
// Halves go to the even neighbour.
int roundEven(double v) { return int(std::nearbyint(v)); }
}  // namespace

// For example, with H=9000: t=3000 gives a tree of 2600, editorTop 3060, editor height 4140 and
// splitterTop 2980. Any t up to 1760 gives a tree of 1340. Any t of 6400 or more gives a tree of
// 6000.
TreeSplitter::Layout TreeSplitter::layoutFor(int t, int H) {
    Layout l;
    if (t > 1760 && t < H - 2600) l.treeHeight = t - 400;
    else if (t < 1761) l.treeHeight = 1340;
    else l.treeHeight = H - 3000;
    // A window too small for both keeps the tree and gives the editor no height.
    l.treeHeight = std::max(l.treeHeight, 0);
    l.editorTop = l.treeHeight + 460;
    l.editorHeight = std::max(H - l.editorTop - 1800, 0);
    l.splitterTop = l.editorTop - 80;
    return l;
}

// For example, with H=6000 the limit is 3335. A bar at 4000 moves to 3335, giving a tree of 2935,
// editorTop 3405 and editor height 795.
bool TreeSplitter::keepInside(int H) {
    const int limit = H - 465 - 2200;
    if (top <= limit) return false;
    top = limit;
    layout.treeHeight = std::max(top - 400, 0);
    layout.editorTop = layout.treeHeight + 470;
    layout.editorHeight = std::max(H - layout.editorTop - 1800, 0);
    layout.splitterTop = top;
    return true;
}

// Pressing another button during a drag finishes the drag as a release at y, then clears it.
void TreeSplitter::mouseDown(int button, double y, int W, int H) {
    if (button == LeftButton) {
        dragColour = true;
        dragY = roundEven(y);
        return;
    }
    if (dragging()) mouseUp(y, W, H);
    dragY = NoDrag;
}

void TreeSplitter::moveBar(double y, int W) {
    left = Left;
    top += roundEven(y);
    width = W - 200;
    height = 80;
    dragY = roundEven(y);
}

void TreeSplitter::mouseMove(int buttons, double y, int W) {
    if (buttons == LeftButton && dragging() && roundEven(y) != dragY) moveBar(y, W);
}

void TreeSplitter::mouseUp(double y, int W, int H) {
    if (!dragging()) return;
    if (roundEven(y) != dragY) moveBar(y, W);
    dragY = NoDrag;
    dragColour = false;
    layout = layoutFor(top, H);
    top = layout.splitterTop;
}

}  // namespace quill
