// The desktop opener behind the shell port, run for real with stand-in commands: what a failure
// says, and that nothing waits for the opener. The box that holds nothing up. The file dialog port's folder chooser, opened for real.
#include <gtest/gtest.h>

#include "DescriptorLister.h"
#include "TestFiles.h"
#include "WindowSystemInput.h"
#include "KeyInput.h"
#include "dialogs/OptionsModel.h"
#include "dialogs/ui/SettingsDialogs.h"
#include "settings/Globals.h"
#include "wizard/ui/WidgetPorts.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quill {
namespace {

void runEventsFor(int ms) {
    QEventLoop later;
    QTimer::singleShot(ms, &later, &QEventLoop::quit);
    later.exec();
}

// The opener is started and the port returns: how it ends is heard from the event loop, a
// failure with the command, its exit code and its last line of error output.
TEST(DesktopShellPort, AnOpenerThatFailsIsToldWithItsCommandAndWordsWhenItEnds) {
    QTemporaryDir dir;
    const QString file = dir.filePath("search.html");
    struct Case {
        QStringList opener;
        QString failure;  // told once the opener has ended
    };
    const Case cases[] = {
        {{"true"}, {}},
        {{"false"}, "false " + file + "\r\nended with exit code 1"},
        {{"sh", "-c", "echo first >&2; echo 'the browser would not start' >&2; exit 4", "opener"},
         "sh -c echo first >&2; echo 'the browser would not start' >&2; exit 4 opener " + file +
             "\r\nended with exit code 4: the browser would not start"},
        // The opener has handed the file to a program and ends well after a while.
        {{"sh", "-c", "sleep 0.3", "opener"}, {}},
        // It gives up after a while.
        {{"sh", "-c", "echo trying >&2; sleep 0.3; echo 'the browser refused to start' >&2; exit 4", "opener"},
         "sh -c echo trying >&2; sleep 0.3; echo 'the browser refused to start' >&2; exit 4 opener " + file +
             "\r\nended with exit code 4: the browser refused to start"},
        // The opener ran its program, and the program was ended later by a signal: its terminal
        // closed (the shell says "Hangup", xdg-open exits with 4), the user ended it, a shell
        // that says nothing and exits with 128 and the signal's number.
        {{"sh", "-c", "sh -c 'kill -HUP $$'; exit 4", "opener"}, {}},
        {{"sh", "-c", "sleep 0.2; sh -c 'kill -TERM $$'; exit 4", "opener"}, {}},
        {{"bash", "-c", "sh -c 'kill -KILL $$'; exit 4", "opener"}, {}},
        {{"sh", "-c", "sh -c 'kill -TERM $$' 2>/dev/null; exit 143", "opener"}, {}},
        // A failure that merely names such a word, and a program that crashed, are still told.
        {{"sh", "-c", "echo 'browser: Terminated early, profile locked' >&2; exit 4", "opener"},
         "sh -c echo 'browser: Terminated early, profile locked' >&2; exit 4 opener " + file +
             "\r\nended with exit code 4: browser: Terminated early, profile locked"},
        {{"sh", "-c", "ulimit -c 0; sh -c 'kill -SEGV $$'; exit 4", "opener"},
         "sh -c ulimit -c 0; sh -c 'kill -SEGV $$'; exit 4 opener " + file + "\r\nended with exit code 4: Segmentation fault"},
        // A program that cannot be run at all.
        {{dir.filePath("not-a-program")}, dir.filePath("not-a-program") + " " + file + "\r\n"},
    };
    test::writeFile(dir.filePath("not-a-program"), "#!/no/such/interpreter\n");
    QFile::setPermissions(dir.filePath("not-a-program"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    std::vector<QStringList> heard(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        DesktopShellPort port(c.opener);
        const bool opened = port.openFollowed(file, [&heard, i](const QString &why) { heard[i] << why; });
        if (!opened) heard[i] << port.lastFailure();  // a failure known at once is told at once
        runEventsFor(600);
        if (c.failure.endsWith("\r\n")) {  // the system's words for a program it cannot run vary
            ASSERT_EQ(heard[i].size(), 1) << c.opener.join(' ').toStdString();
            EXPECT_TRUE(heard[i][0].startsWith(c.failure)) << heard[i][0].toStdString();
            EXPECT_GT(heard[i][0].size(), c.failure.size());
        } else {
            EXPECT_EQ(heard[i], c.failure.isEmpty() ? QStringList() : QStringList{c.failure})
                << c.opener.join(' ').toStdString();
        }
    }

    // A name with a blank is shown quoted, as it would be typed.
    QStringList said;
    DesktopShellPort port({"false"});
    EXPECT_TRUE(port.openFollowed(dir.filePath("my site/search.html"), [&said](const QString &why) { said << why; }));
    runEventsFor(300);
    EXPECT_EQ(said, QStringList{"false \"" + dir.filePath("my site/search.html") + "\"\r\nended with exit code 1"});
}

// The port does not wait for the opener: the open returns while the opener is still at work, so
// the window takes input and a crawl goes on meanwhile.
TEST(DesktopShellPort, TheOpenReturnsWhileTheOpenerIsStillAtWork) {
    QTemporaryDir dir;
    const QString done = dir.filePath("done");
    DesktopShellPort port({"sh", "-c", "sleep 0.4; touch \"$0\"", done});
    bool failed = false;
    EXPECT_TRUE(port.openFollowed(dir.filePath("search.html"), [&failed](const QString &) { failed = true; }));
    EXPECT_FALSE(QFileInfo::exists(done)) << "the open waited for the opener";
    runEventsFor(900);
    EXPECT_TRUE(QFileInfo::exists(done));
    EXPECT_FALSE(failed);
}

// The opener, and the browser it starts, get none of this program's descriptors above standard
// error (as libcurl's socket pair, a file it has open): the browser runs on beyond a crawl.
TEST(DesktopShellPort, TheOpenerInheritsOnlyTheStandardChannels) {
    QTemporaryDir dir;
    const QString opener = dir.filePath("opener"), report = dir.filePath("fds.txt");
    test::writeDescriptorLister(opener, report);
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int file = ::open(QFile::encodeName(opener).constData(), O_RDONLY);
    ASSERT_GT(file, 2);
    DesktopShellPort port({opener});
    bool failed = false;
    EXPECT_TRUE(port.openFollowed(dir.filePath("search.html"), [&failed](const QString &) { failed = true; }));
    const test::StartedWith got = test::readStartedWith(report);
    ::close(pair[0]);
    ::close(pair[1]);
    ::close(file);
    runEventsFor(300);
    EXPECT_FALSE(failed);
    EXPECT_EQ(got.arguments, QStringList{dir.filePath("search.html")});
    EXPECT_EQ(got.descriptors.keys(), (QList<int>{0, 1, 2})) << got.above2().toStdString();
}

// The window closes (its port goes) while an opener is at work: the opener runs on to its end,
// unkilled and unheard, belongs to nothing that would kill it when the program ends, and nothing
// is said of it.
TEST(DesktopShellPort, AnOpenerStillAtWorkOutlivesThePortQuietly) {
    QTemporaryDir dir;
    const QString done = dir.filePath("done");
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        warnings << m;
    });
    QStringList heard;
    {
        DesktopShellPort port({"sh", "-c", "sleep 0.4; touch \"$0\"; exit 3", done});
        EXPECT_TRUE(port.openFollowed(dir.filePath("search.html"), [&heard](const QString &why) { heard << why; }));
        runEventsFor(50);
    }
    EXPECT_TRUE(qApp->findChildren<QProcess *>().isEmpty()) << "the application would kill it as it ends";
    runEventsFor(900);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(QFileInfo::exists(done)) << "the opener was killed";
    EXPECT_TRUE(heard.isEmpty()) << heard.join('|').toStdString();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('|').toStdString();
}

// A box for news during other work: shown beside the window, holding up neither the caller nor
// the window's input, and gone when closed.
TEST(BoxMessagePort, ANoticeHoldsNothingUp) {
    QWidget owner;
    owner.show();
    BoxMessagePort port(&owner);
    port.notify("The help file could not be opened.\r\nSecond line", "Quillmaze", MessagePort::Icon::Exclamation);
    QMessageBox *box = owner.findChild<QMessageBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(box->text(), "The help file could not be opened.\nSecond line");
    EXPECT_EQ(box->windowTitle(), "Quillmaze");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    const QPointer<QMessageBox> watch(box);
    box->button(QMessageBox::Ok)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

// A message is shown as its text: a tag's name typed into the Ignored Tags' Add box comes back
// in the box with its brackets, not read as a line break or an image, and so does any text a
// box tells, in either kind of box.
TEST(BoxMessagePort, AMessageShowsItsTextAsTyped) {
    QWidget owner;
    owner.show();
    const auto port = std::make_shared<BoxMessagePort>(&owner);
    const std::shared_ptr<MessagePort> before = g().ports.messages;
    g().ports.messages = port;
    const auto restore = qScopeGuard([&] { g().ports.messages = before; });
    const auto shownAsText = [](QMessageBox *box) {
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        return box->textFormat() == Qt::PlainText && label && label->textFormat() == Qt::PlainText;
    };
    for (const QString typed : {QStringLiteral("br"), QStringLiteral("img")}) {
        AddIgnoredModel tag;
        ui::AddIgnoredDialog tagBox(tag, &owner);
        test::typeInto(tagBox.edit(), typed);
        QString said;
        bool plain = false;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            said = box->text();
            plain = shownAsText(box);
            box->button(QMessageBox::Ok)->click();
        });
        tagBox.okButton()->click();
        EXPECT_TRUE(said.startsWith("<" + typed + "> has no closing tag")) << said.toStdString();
        EXPECT_TRUE(said.endsWith(" such as nav or <nav>.")) << said.toStdString();
        EXPECT_TRUE(plain) << typed.toStdString();
    }
    port->notify("The page <b>a & b</b> could not be read.", "Quillmaze", MessagePort::Icon::Exclamation);
    QMessageBox *notice = owner.findChild<QMessageBox *>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), "The page <b>a & b</b> could not be read.");
    EXPECT_TRUE(shownAsText(notice));
    notice->close();
}

// Every way a question can be answered comes back as that answer: each button of each set, and
// the close box, which counts as the last choice the box offers. The box is real and answered
// as a user answers it, by a click on its button or on the window manager's close box.
TEST(BoxMessagePort, EachButtonAndTheCloseBoxGiveTheirAnswer) {
    using Buttons = MessagePort::Buttons;
    using Answer = MessagePort::Answer;
    constexpr auto kCloseBox = QMessageBox::NoButton;
    struct Case {
        Buttons buttons;
        QMessageBox::StandardButton pressed;  // NoButton: the close box
        Answer answer;
    };
    const Case cases[] = {
        {Buttons::Ok, QMessageBox::Ok, Answer::Ok},
        {Buttons::Ok, kCloseBox, Answer::Ok},
        {Buttons::OkCancel, QMessageBox::Ok, Answer::Ok},
        {Buttons::OkCancel, QMessageBox::Cancel, Answer::Cancel},
        {Buttons::OkCancel, kCloseBox, Answer::Cancel},
        {Buttons::YesNo, QMessageBox::Yes, Answer::Yes},
        {Buttons::YesNo, QMessageBox::No, Answer::No},
        {Buttons::YesNo, kCloseBox, Answer::No},
        {Buttons::YesNoCancel, QMessageBox::Yes, Answer::Yes},
        {Buttons::YesNoCancel, QMessageBox::No, Answer::No},
        {Buttons::YesNoCancel, QMessageBox::Cancel, Answer::Cancel},
        {Buttons::YesNoCancel, kCloseBox, Answer::Cancel},
    };
    QWidget owner;
    owner.show();
    BoxMessagePort port(&owner);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "buttons " << int(c.buttons) << ", pressed " << int(c.pressed));
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            if (c.pressed == kCloseBox) {
                test::queueCloseRequest(box->windowHandle());
            } else {
                QAbstractButton *button = box->button(c.pressed);
                ASSERT_NE(button, nullptr);
                button->click();
            }
            answered = true;
            // A box that would not close is not left standing over the next case.
            QTimer::singleShot(3000, box, [box] { box->done(-1); });
        });
        const Answer got = port.show("/srv/site/search.html\r\nFile exists - overwrite?", "Quillmaze",
                                     MessagePort::Icon::Exclamation, c.buttons);
        EXPECT_TRUE(answered);
        EXPECT_EQ(int(got), int(c.answer));
    }
}

// Keys pressed before a box appeared, still waiting among the events as it shows (a key pressed
// while the work before the box ran), neither close it nor answer it; a key pressed at the box
// once it is up does. Both kinds of box: the one that waits and the notice beside the window.
class KeysWaitingAtShow : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *shown = qobject_cast<QMessageBox *>(watched);
        if (!shown) return false;
        if (event->type() == QEvent::Show && !box) {
            box = shown;
            for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Space})
                QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
            // However it goes, the box does not stay.
            QTimer::singleShot(20000, box, [this] { box->close(); });
        } else if (event->type() == QEvent::WindowActivate && shown == box && !checking) {
            // A while after it is up, the user presses Esc at it.
            checking = true;
            QTimer::singleShot(300, box, [this] {
                openAfterTheKeys = true;
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(box, &esc);
                closedByAKeyAtIt = !box || !box->isVisible();
                if (box) box->close();
            });
        }
        return false;
    }
    QPointer<QMessageBox> box;
    bool checking = false, openAfterTheKeys = false, closedByAKeyAtIt = false;
};

TEST(BoxMessagePort, AKeyPressedBeforeTheBoxAppearedDoesNotCloseIt) {
    QWidget owner;
    owner.show();
    BoxMessagePort port(&owner);
    for (bool waits : {true, false}) {
        SCOPED_TRACE(waits ? "box" : "notice");
        KeysWaitingAtShow keys;
        qApp->installEventFilter(&keys);
        if (waits) {
            port.show("Search engine was reduced in size by 3 KB", "Quillmaze", MessagePort::Icon::Information,
                      MessagePort::Buttons::Ok);
        } else {
            port.notify("The help file could not be opened.", "Quillmaze", MessagePort::Icon::Exclamation);
            for (int turn = 0; keys.box && keys.box->isVisible() && turn < 400; ++turn) runEventsFor(50);
        }
        qApp->removeEventFilter(&keys);
        EXPECT_TRUE(keys.openAfterTheKeys) << "a key that waited closed the box as it appeared";
        EXPECT_TRUE(keys.closedByAKeyAtIt);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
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
