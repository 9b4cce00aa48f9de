// The desktop opener behind the shell port, run for real with stand-in commands: what counts
// as opened, and what a failure says.
#include <gtest/gtest.h>

#include "wizard/ui/WidgetPorts.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <vector>

namespace quill {
namespace {

TEST(DesktopShellPort, AnOpenerThatFailsIsAFailureWithItsCommandAndWordsAtOnceOrLater) {
    QTemporaryDir dir;
    const QString file = dir.filePath("search.html");
    struct Case {
        QStringList opener;
        bool opened;
        QString failure;
        QString lateFailure;  // told once the opener, still running after the wait, has ended
    };
    const Case cases[] = {
        {{"true"}, true, {}, {}},
        {{"false"}, false, "false " + file + "\r\nended with exit code 1", {}},
        {{"sh", "-c", "echo first >&2; echo 'the browser would not start' >&2; exit 4", "opener"},
         false,
         "sh -c echo first >&2; echo 'the browser would not start' >&2; exit 4 opener " + file +
             "\r\nended with exit code 4: the browser would not start",
         {}},
        // Still running after the wait: the opener has handed the file to a program.
        {{"sh", "-c", "sleep 0.5", "opener"}, true, {}, {}},
        // Still running after the wait, then it gives up: the caller hears of it then.
        {{"sh", "-c", "echo trying >&2; sleep 0.5; echo 'the browser refused to start' >&2; exit 4", "opener"},
         true,
         {},
         "sh -c echo trying >&2; sleep 0.5; echo 'the browser refused to start' >&2; exit 4 opener " + file +
             "\r\nended with exit code 4: the browser refused to start"},
    };
    std::vector<QStringList> heard(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        DesktopShellPort port(c.opener, 300);
        EXPECT_EQ(port.openFollowed(file, [&heard, i](const QString &why) { heard[i] << why; }), c.opened)
            << c.opener.join(' ').toStdString();
        EXPECT_EQ(port.lastFailure().toStdString(), c.failure.toStdString());
    }
    // The openers left running end on their own and are let go; the one that failed is told once.
    QEventLoop later;
    QTimer::singleShot(900, &later, &QEventLoop::quit);
    later.exec();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(heard[i], cases[i].lateFailure.isEmpty() ? QStringList() : QStringList{cases[i].lateFailure})
            << cases[i].opener.join(' ').toStdString();

    // A name with a blank is shown quoted, as it would be typed.
    DesktopShellPort port({"false"}, 300);
    EXPECT_FALSE(port.open(dir.filePath("my site/search.html")));
    EXPECT_EQ(port.lastFailure(), "false \"" + dir.filePath("my site/search.html") + "\"\r\nended with exit code 1");
}

}  // namespace
}  // namespace quill
