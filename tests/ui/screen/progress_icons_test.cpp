// The pictures of the progress list at scale factor 2: a page on the web, plain or with the mark
// of its outcome, is drawn as large as a document's picture, as the view itself paints them.
#include <gtest/gtest.h>

#include "../FreshWindow.h"
#include "indexer/Crawler.h"
#include "wizard/ui/MainWindow.h"

#include <QApplication>
#include <QImage>
#include <QStackedWidget>
#include <QTreeView>

namespace quill {
namespace {

TEST(ProgressIcons, EveryPictureFillsItsPlaceAtScaleTwo) {
    auto window = test::OpenFreshWindow();
    CrawlQueue &q = IndexAdmin().queue();
    const QStringList keys{"internet", "tick", "cross", "x.pdf", "x.pdf-tick", "x.txt-cross"};
    for (const QString &key : keys) q.append({QStringLiteral("/s/") + key, CrawlState::Indexed, false, key, {}});
    window->show();
    window->findChild<QStackedWidget *>(QString())->setCurrentIndex(pageNumber(WizardPage::CreateIndexes));
    QApplication::processEvents();
    auto *view = window->findChild<QTreeView *>(QStringLiteral("ctlListView"));
    ASSERT_NE(view, nullptr);
    const QImage shot = view->viewport()->grab().toImage();
    ASSERT_EQ(shot.devicePixelRatio(), 2.0);
    const QRgb background = shot.pixel(shot.width() - 2, shot.height() - 2);

    // Each row's picture: the part of its first 20 units (the picture and the gap after it)
    // that differs from the list's background, in device pixels.
    QList<QRect> drawn;
    for (int row = 0; row < keys.size(); ++row) {
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        QRect box;
        for (int y = cell.top() * 2; y < (cell.bottom() + 1) * 2; ++y)
            for (int x = cell.left() * 2; x < (cell.left() + 20) * 2; ++x)
                if (shot.pixel(x, y) != background) box |= QRect(x, y, 1, 1);
        drawn << box;
    }
    // The documents' pictures fill about 16 units (32 pixels) each way; every other as well.
    for (int row = 0; row < keys.size(); ++row) {
        SCOPED_TRACE(keys[row].toStdString());
        EXPECT_GE(drawn[row].height(), 26) << drawn[row].width() << 'x' << drawn[row].height();
        EXPECT_GE(drawn[row].width(), 26) << drawn[row].width() << 'x' << drawn[row].height();
        EXPECT_LE(qAbs(drawn[row].height() - drawn[3].height()), 4);
    }
    window.reset();
    q.clear();
}

}  // namespace
}  // namespace quill
