// Input as the window system gives it: queued in Qt's window-system event queue and taken when
// the program next lets events run, as a platform plugin queues what the X server sends. A
// click given this way is a press and a release waiting together, and a close request is the
// message a window manager's close box sends.
#pragma once

#include <QEvent>
#include <QPoint>
#include <QPointF>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace quill::test {

// The left button going down or up at `pos` (in the window's coordinates), queued.
inline void queueMouse(QWindow *window, QPoint pos, QEvent::Type type) {
    const bool down = type == QEvent::MouseButtonPress;
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, QPointF(pos), QPointF(window->mapToGlobal(pos)), down ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton,
        type, Qt::NoModifier, Qt::MouseEventNotSynthesized);
}

// A left click at `pos`: press and release, both queued.
inline void queueClick(QWindow *window, QPoint pos) {
    queueMouse(window, pos, QEvent::MouseButtonPress);
    queueMouse(window, pos, QEvent::MouseButtonRelease);
}

// The window manager's close request (the close box), queued.
inline void queueCloseRequest(QWindow *window) {
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(window);
}

}  // namespace quill::test
