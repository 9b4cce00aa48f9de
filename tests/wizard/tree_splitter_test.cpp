// The splitter between the index tree and the field editor: dragging and the limits of a release.
#include <gtest/gtest.h>

#include "wizard/TreeSplitter.h"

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
