// The splitter between the index tree and the field editor, without a display. Positions are in
// twips of the main window's client area (W wide, H high), where the tree's top is at 400: a
// left-button drag moves the bar, and its release shares the height between tree and editor
// within limits that keep both usable.
#pragma once

namespace quill {

class TreeSplitter {
public:
    static constexpr int NoDrag = 2147483647;
    static constexpr int Left = 20;         // left edge of the bar while dragged
    static constexpr int LeftButton = 1;

    // The layout a release gives for the bar's top t in a client area of height H.
    struct Layout {
        int treeHeight = 0;
        int editorTop = 0;
        int editorHeight = 0;
        int splitterTop = 0;
    };
    static Layout layoutFor(int t, int H);

    // A resize of the client area to height H: a bar below H - 465 - 2200 (the button row's top
    // less room for the editor) moves up to there, and the tree and editor follow. Returns true
    // when it moved; `layout` then holds the new places.
    bool keepInside(int H);

    // Mouse events on the bar: button or buttons (1 left), the pointer's y inside the bar.
    void mouseDown(int button, double y, int W, int H);
    void mouseMove(int buttons, double y, int W);
    void mouseUp(double y, int W, int H);

    bool dragging() const { return dragY != NoDrag; }

    int dragY = NoDrag;
    bool dragColour = false;  // red while dragged, the button face otherwise
    int top = 0;              // the bar's top
    int left = 0;
    int width = 0;
    int height = 60;
    Layout layout;            // after the last release

private:
    void moveBar(double y, int W);
};

}  // namespace quill
