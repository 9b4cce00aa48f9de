#include "dialogs/ui/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace quill::ui {

namespace {

// The frame of a window that has none yet (it was never shown, or the window system has not
// said) is taken to be that of the window it belongs to, else of any shown window, else a
// title bar and thin borders of the usual sizes.
QMargins frameOf(const QWidget *window) {
    auto marginsOf = [](const QWidget *w) {
        return w && w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
    };
    QMargins m = marginsOf(window);
    if (!m.isNull()) return m;
    if (const QWidget *owner = window->parentWidget()) m = marginsOf(owner->window());
    if (!m.isNull()) return m;
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !(m = marginsOf(w)).isNull()) return m;
    return {4, 30, 4, 4};
}

const QScreen *screenOf(const QWidget *window) {
    if (const QScreen *s = window->screen()) return s;
    if (const QWidget *owner = window->parentWidget())
        if (const QScreen *s = owner->window()->screen()) return s;
    return QGuiApplication::primaryScreen();
}

class ShowFitter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            const Qt::WindowType type = w->windowType();
            if (w->isWindow() && (type == Qt::Window || type == Qt::Dialog) &&
                !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
                FitToScreen(w);
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

QRect ClientRoomOf(const QWidget *window) {
    const QScreen *screen = screenOf(window);
    if (!screen) return {};
    return screen->availableGeometry().marginsRemoved(frameOf(window));
}

void FitToScreen(QWidget *window) {
    const QRect room = ClientRoomOf(window);
    if (room.isEmpty()) return;
    // The least size as the controls now ask it, not as they asked when the layout last ran.
    if (QLayout *layout = window->layout()) layout->activate();
    const QSize size = window->size().boundedTo(room.size()).expandedTo(window->minimumSize());
    if (size != window->size()) window->resize(size);
    // A window placed by the program is kept inside the room, the top-left corner first: the
    // title bar and the menus matter most. Where no place was given, the window system (or
    // the dialog, centring itself on its owner) places the window once its size fits.
    if (!window->testAttribute(Qt::WA_Moved)) return;
    const QPoint client = window->geometry().topLeft();
    const QPoint at(std::max(room.left(), std::min(client.x(), room.right() + 1 - size.width())),
                    std::max(room.top(), std::min(client.y(), room.bottom() + 1 - size.height())));
    if (at != client) window->move(window->pos() + (at - client));
}

void KeepWindowsOnScreen() {
    static QPointer<ShowFitter> fitter;
    if (fitter || !qApp) return;
    fitter = new ShowFitter(qApp);
    qApp->installEventFilter(fitter);
}

}  // namespace quill::ui
