// The splitter between the index tree and the field editor: dragging and the limits of a release.
#include <gtest/gtest.h>

#include "wizard/TreeSplitter.h"

#include <algorithm>

namespace quill {
namespace {

TEST(TreeSplitter, ReleaseSharesTheHeightWithinLimits) {
    const int H = 9000;
    struct Case {
        int top, tree;
    };
    const Case cases[] = {
        {1000, 1340}, {1760, 1340}, {1761, 1361}, {4000, 3600}, {H - 2601, H - 3001}, {H - 2600, H - 3000}, {8800, H - 3000},
    };
    for (const Case &c : cases) {
        const auto l = TreeSplitter::layoutFor(c.top, H);
        EXPECT_EQ(l.treeHeight, c.tree) << c.top;
        EXPECT_EQ(l.editorTop, c.tree + 460);
        EXPECT_EQ(l.editorHeight, H - (c.tree + 460) - 1800);
        EXPECT_EQ(l.splitterTop, c.tree + 380);
    }
    // Too small a window gives the editor no height rather than a negative one.
    EXPECT_EQ(TreeSplitter::layoutFor(1000, 3000).editorHeight, 0);
}

TEST(TreeSplitter, ResizeKeepsTheBarAboveTheButtonRow) {
    struct Case {
        int top, H;
        bool moved;
        int newTop;
    };
    // The limit is H - 465 - 2200; only a bar below it moves.
    const Case cases[] = {{4000, 9000, false, 4000}, {6335, 9000, false, 6335}, {6336, 9000, true, 6335},
                          {6000, 6000, true, 3335}, {3000, 3000, true, 335}};
    for (const Case &c : cases) {
        TreeSplitter s;
        s.top = c.top;
        EXPECT_EQ(s.keepInside(c.H), c.moved) << c.top << " in " << c.H;
        EXPECT_EQ(s.top, c.newTop);
        if (!c.moved) continue;
        EXPECT_EQ(s.layout.treeHeight, std::max(c.newTop - 400, 0));
        EXPECT_EQ(s.layout.editorTop, s.layout.treeHeight + 470);
        EXPECT_EQ(s.layout.editorHeight, std::max(c.H - s.layout.editorTop - 1800, 0));
        EXPECT_EQ(s.layout.splitterTop, c.newTop);
    }
}

TEST(TreeSplitter, LeftButtonDragMovesTheBar) {
    TreeSplitter s;
    s.top = 3000;
    s.mouseMove(1, 10, 8000);  // no drag yet
    EXPECT_EQ(s.top, 3000);
    s.mouseDown(1, 30.5, 8000, 9000);  // 30.5 rounds to 30
    EXPECT_TRUE(s.dragColour);
    EXPECT_EQ(s.dragY, 30);
    s.mouseMove(1, 30.4, 8000);  // same rounded position
    EXPECT_EQ(s.top, 3000);
    s.mouseMove(1, 45, 8000);
    EXPECT_EQ(s.top, 3045);
    EXPECT_EQ(s.left, 20);
    EXPECT_EQ(s.width, 7800);
    EXPECT_EQ(s.height, 80);
    s.mouseMove(3, 200, 8000);  // more than the left button: not a drag
    EXPECT_EQ(s.top, 3045);
    s.mouseUp(60, 8000, 9000);  // moved once more, then laid out
    EXPECT_FALSE(s.dragging());
    EXPECT_FALSE(s.dragColour);
    EXPECT_EQ(s.layout.treeHeight, 3105 - 400);
    EXPECT_EQ(s.top, s.layout.splitterTop);
    // A release without a drag does nothing; another button ends a drag.
    const int before = s.top;
    s.mouseUp(500, 8000, 9000);
    EXPECT_EQ(s.top, before);
    s.mouseDown(1, 0, 8000, 9000);
    s.mouseDown(2, 0, 8000, 9000);
    EXPECT_FALSE(s.dragging());
}

}  // namespace
}  // namespace quill
