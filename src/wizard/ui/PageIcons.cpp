#include "wizard/ui/PageIcons.h"

#include <QApplication>
#include <QHash>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace quill::ui {

namespace {

enum class Mark { None, Tick, Cross };

QIcon baseIcon(const QString &key) {
    QStyle *s = QApplication::style();
    if (key.startsWith(u'x')) {
        // "x.pdf": the desktop's icon of that file type, when it has one.
        const QMimeType type =
            QMimeDatabase().mimeTypeForFile(QStringLiteral("a") + key.mid(1), QMimeDatabase::MatchExtension);
        const QIcon themed = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        if (!themed.isNull()) return themed;
        return s->standardIcon(QStyle::SP_FileIcon);
    }
    return s->standardIcon(QStyle::SP_DirLinkIcon);
}

// The icon's own pictures at the sizes a list asks for, each with the mark drawn over its lower right
// corner, on a white rim so it stands out on any picture. Nothing of the mark reaches the upper
// or left 7/16 of the picture.
QIcon withMark(const QIcon &base, Mark mark) {
    QIcon out;
    for (const int size : {16, 24, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        // An icon without a picture this large gives a smaller one: it is drawn at the full
        // size, as a view draws such an icon unmarked. Centred at its own size it would show at
        // half size where the screen's scale makes the view take the larger pictures.
        const QPixmap picture = base.pixmap(QSize(size, size), 1.0);
        const QSize fitted = picture.size().scaled(size, size, Qt::KeepAspectRatio);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRect(QPoint((size - fitted.width()) / 2, (size - fitted.height()) / 2), fitted), picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        QPolygonF tick({QPointF(9, 12), QPointF(11.2, 14.3), QPointF(15, 9.2)});
        const auto draw = [&](const QColor &colour, double width) {
            p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            if (mark == Mark::Tick) {
                p.drawPolyline(tick);
            } else {
                p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
                p.drawLine(QPointF(14.5, 9.5), QPointF(9.5, 14.5));
            }
        };
        draw(Qt::white, 3.4);
        draw(mark == Mark::Tick ? QColor(0x10, 0xa0, 0x20) : QColor(0xd8, 0x10, 0x10), 1.8);
        p.end();
        out.addPixmap(pm);
    }
    return out;
}

}  // namespace

QIcon PageIcon(const QString &key) {
    static QHash<QString, QIcon> cache;
    if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    // "x.pdf-tick": the icon of "x.pdf" with the tick; "tick": the web page's with the tick.
    Mark mark = Mark::None;
    QString base = key;
    const auto marked = [&](const QString &name, Mark m) {
        if (key == name) base = QStringLiteral("internet");
        else if (key.endsWith(u'-' + name)) base = key.chopped(name.size() + 1);
        else return;
        mark = m;
    };
    marked(QStringLiteral("tick"), Mark::Tick);
    marked(QStringLiteral("cross"), Mark::Cross);
    const QIcon icon = mark == Mark::None ? baseIcon(base) : withMark(PageIcon(base), mark);
    return cache[key] = icon;
}

}  // namespace quill::ui
