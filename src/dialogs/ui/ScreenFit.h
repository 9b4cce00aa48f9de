// Keeping windows on a small screen: a window or dialog opens no larger than the screen's free
// area, frame included, and wholly inside it, so its title bar and its buttons can be reached.
#pragma once

#include <QRect>

class QWidget;

namespace quill::ui {

// The room a top-level window's client area may take on its screen: the screen's available
// area less the frame the window system draws around the window.
QRect ClientRoomOf(const QWidget *window);

// Shrinks a top-level window to the room (never below its minimum size) and moves it inside.
void FitToScreen(QWidget *window);

// From now on every window and dialog of the program is fitted as it is shown.
void KeepWindowsOnScreen();

}  // namespace quill::ui
