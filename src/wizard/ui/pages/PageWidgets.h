// The small widget makers the window's pages share: plain-text labels, named buttons and
// tool buttons, and setters that leave a widget's signals quiet.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QString>
#include <QToolButton>

namespace quill::pageWidgets {

inline QLabel *label(const QString &text, bool wrap = true) {
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    return l;
}

inline QPushButton *button(const QString &caption, const QString &name, const QString &tip = {}) {
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
}

inline QToolButton *toolButton(const QString &text, const QString &name, const QString &tip) {
    auto *b = new QToolButton;
    b->setText(text);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAutoRaise(false);
    b->setMinimumWidth(28);
    return b;
}

inline void setTextIfDifferent(QLineEdit *box, const QString &text) {
    if (box->text() != text) {
        const QSignalBlocker block(box);
        box->setText(text);
    }
}

inline void setChecked(QAbstractButton *b, bool on) {
    if (b->isChecked() != on) {
        const QSignalBlocker block(b);
        b->setChecked(on);
    }
}

}  // namespace quill::pageWidgets
