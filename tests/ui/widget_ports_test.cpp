// The desktop opener behind the shell port, run for real with stand-in commands: what counts
// as opened, and what a failure says. The file dialog port's folder chooser, opened for real.
#include <gtest/gtest.h>

#include "wizard/ui/WidgetPorts.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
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

// A folder is chosen in a folder chooser: no file name to type, no file types to pick.
TEST(WidgetFileDialogPort, AFolderIsChosenInAFolderChooser) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("site"));
    QString title, startedIn;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool dirsOnly = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        mode = dialog->fileMode();
        dirsOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
        startedIn = dialog->directory().absolutePath();
        dialog->selectFile(dir.filePath("site"));
        static_cast<QDialog *>(dialog)->accept();  // the file dialog's own accept() is protected
    });
    QWidget owner;
    WidgetFileDialogPort port(&owner);
    EXPECT_EQ(port.chooseFolder("Select Folder", dir.path()), dir.filePath("site"));
    EXPECT_EQ(title, "Select Folder");
    EXPECT_EQ(mode, QFileDialog::Directory);
    EXPECT_TRUE(dirsOnly);
    EXPECT_EQ(startedIn, dir.path());
}

}  // namespace
}  // namespace quill
