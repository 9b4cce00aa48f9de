// Checks that a window's buttons and captions are whole: each shown one lies inside the window
// and the widgets around it, and is at least as large as it asks to be (a caption that wraps,
// as high as its lines need), so nothing is cut off or squeezed.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QWidget>

namespace quill::test {

inline QString describeWidget(const QWidget *w) {
    QString text;
    if (const auto *b = qobject_cast<const QAbstractButton *>(w)) text = b->text();
    if (const auto *l = qobject_cast<const QLabel *>(w)) text = l->text();
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName() +
           QStringLiteral(" \"") + text + QLatin1Char('"');
}

// What a user can see of a widget: its rectangle cut by every widget around it, in screen
// coordinates. A scroll area's content counts as seen: it can be scrolled to.
inline QRect seenRect(const QWidget *w) {
    QRect seen(w->mapToGlobal(QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(p)) break;
        seen &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
        if (p->isWindow()) break;
    }
    return seen;
}

// Every shown button and caption of the window whole; inside `screen` too unless it is null.
inline void expectControlsWhole(QWidget *window, const QString &where, const QRect &screen = {}) {
    QApplication::processEvents();
    const std::string at = where.toStdString();
    for (QWidget *w : window->findChildren<QWidget *>()) {
        const auto *label = qobject_cast<QLabel *>(w);
        if (!qobject_cast<QAbstractButton *>(w) && !(label && !label->text().isEmpty())) continue;
        if (!w->isVisibleTo(window) || w->window() != window) continue;
        if (qobject_cast<QAbstractScrollArea *>(w->parentWidget())) continue;  // a view's own parts
        const std::string what = describeWidget(w).toStdString();
        const QRect whole(w->mapToGlobal(QPoint(0, 0)), w->size());
        EXPECT_EQ(seenRect(w), whole) << at << ": " << what << " is cut";
        if (!screen.isNull()) {
            EXPECT_TRUE(screen.contains(whole)) << at << ": " << what << " at " << whole.x() << ',' << whole.y()
                                                << ' ' << whole.width() << 'x' << whole.height();
        }
        // A control given a size of its own keeps it.
        const QSize least = w->minimumSizeHint();
        if (w->maximumWidth() == QWIDGETSIZE_MAX && !(label && label->wordWrap())) {
            EXPECT_GE(w->width(), least.width()) << at << ": " << what;
        }
        const int leastHeight = w->hasHeightForWidth() ? w->heightForWidth(w->width()) : least.height();
        if (w->maximumHeight() == QWIDGETSIZE_MAX) {
            EXPECT_GE(w->height(), leastHeight) << at << ": " << what;
        }
    }
}

}  // namespace quill::test
