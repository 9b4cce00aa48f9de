// Keys sent straight to a widget, as a person at the keyboard would type them.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace quill::test {

// One key going down, with the text it types if any.
inline void pressKey(QWidget *target, int key, const QString &text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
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
