// The whole-file save: whatever way a save fails, a write that returns false or one that throws,
// the old file stays and no temporary file is left beside it; and a temporary file that a killed
// run left is removed by the next save of the same file, but nothing else is; a replaced file
// keeps its owner, group and mode.
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "settings/InterruptCleanup.h"
#include "settings/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {
namespace {

// What the folder holds, by name, one blank between.
std::string entries(const QTemporaryDir &dir) {
    return QDir(dir.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
        .join(' ')
        .toStdString();
}

TEST(SafeSave, AFailedOrThrowingWriteLeavesTheOldFileAndNoTemporary) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString page = dir.filePath("search.html");
    const QByteArray old = "<html>the page of last week</html>\r\n";
    const auto partly = [](QIODevice &file) { file.write(QByteArray(64 * 1024, 'x')); };
    const struct {
        const char *name;
        std::function<bool(QIODevice &)> write;
        std::function<void(QIODevice &)> fault;
        QString reason;
    } cases[] = {
        {"write says no", [&](QIODevice &f) { partly(f); return false; }, {}, "it could not be written whole"},
        {"memory ran out", [&](QIODevice &f) -> bool { partly(f); throw std::bad_alloc(); }, {},
         "there was not enough memory to write it"},
        {"other standard exception", [&](QIODevice &f) -> bool { partly(f); throw std::runtime_error("broken"); },
         {}, "it could not be written (broken)"},
        {"fault before the write", [](QIODevice &f) { return f.write("new") == 3; },
         [&](QIODevice &f) { partly(f); throw std::bad_alloc(); }, "there was not enough memory to write it"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(page, old);
        testing::SetSaveFault(c.fault);
        const auto noFault = qScopeGuard([] { testing::SetSaveFault({}); });
        QString why;
        bool saved = true;
        EXPECT_NO_THROW(saved = SaveWholeWith(page, c.write, &why));
        EXPECT_FALSE(saved);
        EXPECT_TRUE(why.startsWith(c.reason)) << why.toStdString();
        EXPECT_EQ(test::readFile(page), old);
        EXPECT_EQ(entries(dir), "search.html");
    }
    // What is no standard exception goes on to the caller, and still takes the temporary along.
    EXPECT_THROW(SaveWholeWith(page, [](QIODevice &) -> bool { throw 42; }), int);
    EXPECT_EQ(test::readFile(page), old);
    EXPECT_EQ(entries(dir), "search.html");
    // And a save that works leaves the new file alone.
    ASSERT_TRUE(SaveWholeFile(page, "new"));
    EXPECT_EQ(test::readFile(page), "new");
    EXPECT_EQ(entries(dir), "search.html");
}

// A save's temporary file is "<name>.quillmaze-" and six letters or digits. One of those that no
// save holds, a regular file of this user, is what a run killed outright left: the next save of
// the same file removes it. A file of the user's own that only looks alike, one of another
// user, one not regular, or one a save in progress holds, stays.
TEST(SafeSave, AnAbandonedTemporaryIsRemovedByTheNextSaveOfTheSameFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString page = dir.filePath("search.html");
    test::writeFile(page, "old");
    const QByteArray big(1024 * 1024, 'p');
    test::writeFile(dir.filePath("search.html.quillmaze-Ab12Cd"), big);
    test::writeFile(dir.filePath("search.html.quillmaze-ZZZZZZ"), big);
    QStringList kept{"search.html.backup", "search.html.AbCd12", "search.html.quillmaze-Ab12C",
                     "search.html.quillmaze-Ab12Cde", "search.html.quillmaze-Ab_2Cd",
                     "xsearch.html.quillmaze-Ab12Cd", "search.html.quillmaze-Held12", "linked"};
    for (const QString &name : kept) test::writeFile(dir.filePath(name), "keep");
    ASSERT_TRUE(QFile::link(dir.filePath("linked"), dir.filePath("search.html.quillmaze-Link12")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("search.html.quillmaze-Dir123")));
    kept << "search.html.quillmaze-Link12" << "search.html.quillmaze-Dir123";
    if (::geteuid() == 0) {
        test::writeFile(dir.filePath("search.html.quillmaze-Other1"), "keep");
        ASSERT_EQ(::chown(QFile::encodeName(dir.filePath("search.html.quillmaze-Other1")).constData(), 65534, 65534),
                  0);
        kept << "search.html.quillmaze-Other1";
    }
    // A save in progress, in another process as far as the lock goes: its own open file.
    const int held = ::open(QFile::encodeName(dir.filePath("search.html.quillmaze-Held12")).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // A save of another file beside it takes only that file's own.
    test::writeFile(dir.filePath("other.html.quillmaze-Ab12Cd"), big);
    ASSERT_TRUE(SaveWholeFile(dir.filePath("other.html"), "other"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("other.html.quillmaze-Ab12Cd")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("search.html.quillmaze-Ab12Cd")));

    ASSERT_TRUE(SaveWholeFile(page, "new"));
    ::close(held);
    EXPECT_EQ(test::readFile(page), "new");
    QStringList expected = kept;
    expected << "search.html" << "other.html";
    expected.sort();
    EXPECT_EQ(entries(dir), expected.join(' ').toStdString());
    for (const QString &name : kept)
        if (QFileInfo(dir.filePath(name)).isFile()) {
            EXPECT_EQ(test::readFile(dir.filePath(name)), "keep") << name.toStdString();
        }

    // Once nobody holds it, the next save takes that one too.
    ASSERT_TRUE(SaveWholeFile(page, "newer"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("search.html.quillmaze-Held12")));
}

// A replaced file keeps its owner, group and mode, as a file edited in place does: root
// rebuilding a page the web server's user owns, readable to that user alone, leaves it so. Only
// root may give a file to another user.
TEST(SafeSave, AReplacedFileKeepsItsOwnerGroupAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user, so none is replaced here";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString page = dir.filePath("search.html");
    const QByteArray name = QFile::encodeName(page);
    const struct {
        uid_t uid;
        gid_t gid;
        mode_t mode;
    } cases[] = {{65534, 65534, 0640}, {0, 65534, 0460}, {65534, 0, 0604}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.uid << ':' << c.gid << " mode " << std::oct << c.mode);
        test::writeFile(page, "old");
        ASSERT_EQ(::chown(name.constData(), c.uid, c.gid), 0);
        ASSERT_EQ(::chmod(name.constData(), c.mode), 0);
        ASSERT_TRUE(SaveWholeFile(page, "new"));
        EXPECT_EQ(test::readFile(page), "new");
        struct stat st {};
        ASSERT_EQ(::stat(name.constData(), &st), 0);
        EXPECT_EQ(st.st_uid, c.uid);
        EXPECT_EQ(st.st_gid, c.gid);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(entries(dir), "search.html");
    }
}

// SIGTERM while a file is put in place waits until it is placed. A run whose work is done once
// its file is placed then goes on to its end, and a later signal changes nothing either; elsewhere,
// or when the file could not be placed, the signal is then handled as it would have been. Each
// case runs in a child process of the test, with the program's signal handlers.
TEST(SafeSaveDeathTest, ASignalWhileAFileIsPutInPlaceWaitsForIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto &[finishOncePlaced, placed] : {std::pair{true, true}, std::pair{true, false},
                                                   std::pair{false, true}}) {
        SCOPED_TRACE(::testing::Message() << "finish once placed " << finishOncePlaced << ", placed " << placed);
        const auto putInPlace = [&] {
            interrupt::InstallHandlers();
            if (finishOncePlaced) interrupt::FinishOncePlaced();
            interrupt::PlaceFile([&] {
                ::raise(SIGTERM);
                return placed;
            });
            ::raise(SIGTERM);
            std::_Exit(0);
        };
        if (finishOncePlaced && placed) EXPECT_EXIT(putInPlace(), ::testing::ExitedWithCode(0), "");
        else EXPECT_EXIT(putInPlace(), ::testing::KilledBySignal(SIGTERM), "");
    }
}

}  // namespace
}  // namespace quill
