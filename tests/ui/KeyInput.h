// Keys sent straight to a widget, as a person at the keyboard would type them.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

// Qt's own entry for a key from the keyboard into the shortcut map, which its test library uses
// too: shortcuts and mnemonics take a key there before any widget sees it.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text, bool autorep, ushort count);

namespace quill::test {

// One key going down, with the text it types if any.
inline void pressKey(QWidget *target, int key, const QString &text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
}

// A key with its modifiers as it comes from the keyboard (F1, Alt+N): a shortcut or mnemonic of
// the active window takes it when one matches; else the widget gets it. The window must be active.
inline void pressShortcut(QWidget *target, int key, Qt::KeyboardModifiers mods, const QString &text = {}) {
    if (qt_sendShortcutOverrideEvent(target, 0, key, mods, text, false, 1)) return;
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &down);
}

// Each character of text pressed and released in turn, after giving the widget the focus.
inline void typeInto(QWidget *w, const QString &text) {
    w->setFocus();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

}  // namespace quill::test
