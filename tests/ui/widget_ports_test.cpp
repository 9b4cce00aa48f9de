// The desktop opener behind the shell port, run for real with stand-in commands: what counts
// as opened, and what a failure says.
#include <gtest/gtest.h>

#include "wizard/ui/WidgetPorts.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

namespace quill {
namespace {

TEST(DesktopShellPort, AnOpenerThatFailsAtOnceIsAFailureWithItsCommandAndWords) {
    QTemporaryDir dir;
    const QString file = dir.filePath("search.html");
    struct Case {
        QStringList opener;
        bool opened;
        QString failure;
    };
    const Case cases[] = {
        {{"true"}, true, {}},
        {{"false"}, false, "false " + file + "\r\nended with exit code 1"},
        {{"sh", "-c", "echo first >&2; echo 'the browser would not start' >&2; exit 4", "opener"},
         false,
         "sh -c echo first >&2; echo 'the browser would not start' >&2; exit 4 opener " + file +
             "\r\nended with exit code 4: the browser would not start"},
        // Still running after the wait: the opener has handed the file to a program.
        {{"sh", "-c", "sleep 0.5", "opener"}, true, {}},
    };
    for (const Case &c : cases) {
        DesktopShellPort port(c.opener, 300);
        EXPECT_EQ(port.open(file), c.opened) << c.opener.join(' ').toStdString();
        EXPECT_EQ(port.lastFailure().toStdString(), c.failure.toStdString());
    }
    // The opener left running ends on its own and is let go.
    QEventLoop later;
    QTimer::singleShot(800, &later, &QEventLoop::quit);
    later.exec();

    // A name with a blank is shown quoted, as it would be typed.
    DesktopShellPort port({"false"}, 300);
    EXPECT_FALSE(port.open(dir.filePath("my site/search.html")));
    EXPECT_EQ(port.lastFailure(), "false \"" + dir.filePath("my site/search.html") + "\"\r\nended with exit code 1");
}

}  // namespace
}  // namespace quill
