// The stop-list editor: adding and removing words, the save question, and the list file.
#include "AlterDialogFakes.h"
#include "TestFiles.h"
#include "alter/StopListEditor.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quill;
using namespace quill::alter;
using namespace quill::altertest;

namespace {

using Answer = MessagePort::Answer;

const QString Question = "The current stop list has been changed.\r\nDo you want to save these changes?";

using test::writeFile;

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct Editor {
    QTemporaryDir dir;
    StopListEditor list;
    QString openAnswer, saveAnswer;
    QStringList dialogs;
    int changes = 0;
    Editor() {
        list.hooks.chooseOpenFile = [this](const QString &filter) {
            dialogs << "open " + filter;
            return openAnswer;
        };
        list.hooks.chooseSaveFile = [this](const QString &filter, const QString &name) {
            dialogs << "save " + filter + " " + name;
            return saveAnswer;
        };
        list.hooks.onListChanged = [this] { ++changes; };
    }
    QString path(const QString &name) const { return dir.filePath(name); }
};

}  // namespace

TEST(StopListEditor, KeepsEntriesSortedWithoutRegardToCase) {
    freshMessages();
    StopListEditor list;
    list.load({"the", "And", "a", "of"});
    EXPECT_EQ(list.entries(), (QStringList{"a", "And", "of", "the"}));
    EXPECT_TRUE(list.addWord("  Of  "));  // differs in case: a second entry
    EXPECT_FALSE(list.addWord("of"));     // exactly equal
    EXPECT_FALSE(list.addWord("   "));
    EXPECT_EQ(list.entries(), (QStringList{"a", "And", "of", "Of", "the"}));
    EXPECT_FALSE(list.changed);  // the word dialog leaves the mark to the Add button
}

TEST(StopListEditor, AddAndRemoveMarkTheListChanged) {
    freshMessages();
    Editor e;
    e.list.load({"a", "b", "c"});
    // Add Word marks the list even when its dialog is cancelled (no hook adds anything).
    e.list.pressAdd();
    EXPECT_TRUE(e.list.changed);
    EXPECT_EQ(e.list.entries().size(), 3);

    e.list.changed = false;
    e.list.hooks.showAddStopWord = [](StopListEditor &l) { l.addWord(" d "); };
    e.list.pressAdd();
    EXPECT_EQ(e.list.entries(), (QStringList{"a", "b", "c", "d"}));

    e.list.changed = false;
    e.list.pressRemoveWord();  // nothing selected: the list stays, the mark is set
    EXPECT_EQ(e.list.entries().size(), 4);
    EXPECT_TRUE(e.list.changed);
    e.list.setSelected({0, 2});
    e.list.pressRemoveWord();
    EXPECT_EQ(e.list.entries(), (QStringList{"b", "d"}));
    EXPECT_TRUE(e.list.selected().isEmpty());
    e.list.setSelected({0, 1});
    e.list.pressRemoveWord();
    EXPECT_TRUE(e.list.isEmpty());
}

TEST(StopListEditor, SaveQuestionBeforeResetAndOpen) {
    auto msgs = freshMessages();
    Editor e;
    e.list.load({"a", "b"});
    int resets = 0;
    e.list.hooks.showResetStopList = [&](StopListEditor &l) {
        ++resets;
        l.load(QStringList{"x", "y", "z"});
    };
    // No edits: no question.
    e.list.reset();
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(msgs->texts().isEmpty());

    e.list.changed = true;
    msgs->answers = {Answer::Cancel};
    e.list.reset();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(msgs->texts(), QStringList{Question});
    EXPECT_EQ(msgs->icons().last(), MessagePort::Icon::Question);

    // Yes saves and goes no further; a cancelled save dialog leaves all as it was.
    msgs->answers = {Answer::Yes};
    e.list.reset();
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(e.list.changed);
    EXPECT_EQ(e.dialogs, QStringList{"save Text Files *.txt|*.txt|All Files|*.* stoplist.txt"});

    // No gives up the edits; the mark stays, so the next reset asks again.
    msgs->answers = {Answer::No, Answer::No};
    e.list.reset();
    EXPECT_EQ(resets, 2);
    EXPECT_TRUE(e.list.changed);
    e.openAnswer = e.path("none.txt");
    e.list.open();
    EXPECT_EQ(msgs->texts().size(), 4);

    // Yes with a file saves, clears the mark, and the next reset asks nothing.
    e.saveAnswer = e.path("saved.txt");
    msgs->answers = {Answer::Yes};
    e.list.reset();
    EXPECT_FALSE(e.list.changed);
    EXPECT_EQ(readFile(e.saveAnswer), "x\r\ny\r\nz\r\n");
    e.list.reset();
    EXPECT_EQ(resets, 3);
    EXPECT_EQ(msgs->texts().size(), 5);
}

TEST(StopListEditor, OpenReadsTrimmedLinesAndKeepsTheListForAnEmptyFile) {
    freshMessages();
    Editor e;
    e.list.load({"a", "b"});
    e.openAnswer = e.path("empty.txt");
    writeFile(e.openAnswer, "");
    e.list.open();
    EXPECT_EQ(e.list.entries(), (QStringList{"a", "b"}));

    e.openAnswer = e.path("list.txt");
    writeFile(e.openAnswer, " Alpha \r\n\r\nbeta\nZeta\r\n  \r\n\xc3\xa9t\xc3\xa9");
    e.list.open();
    EXPECT_EQ(e.list.entries(), (QStringList{"Alpha", "beta", "Zeta", QString::fromUtf8("été")}));
    EXPECT_FALSE(e.list.changed);

    e.openAnswer = e.path("blanks.txt");
    writeFile(e.openAnswer, "  \r\n\r\n");
    const int before = e.changes;
    e.list.open();
    EXPECT_TRUE(e.list.isEmpty());
    EXPECT_GT(e.changes, before);

    // Cancelled, or a file that cannot be read: nothing changes.
    e.list.load({"a"});
    e.openAnswer = "";
    e.list.open();
    e.openAnswer = e.path("missing.txt");
    e.list.open();
    EXPECT_EQ(e.list.entries(), QStringList{"a"});
}

TEST(StopListEditor, SaveWritesTheListAndReadsBackTheSame) {
    auto msgs = freshMessages();
    Editor e;
    // An empty list only clears the mark: no dialog, no file.
    e.list.changed = true;
    e.list.save();
    EXPECT_FALSE(e.list.changed);
    EXPECT_TRUE(e.dialogs.isEmpty());

    e.list.load({"the", "Of", "a", QString::fromUtf8("über")});
    e.list.changed = true;
    e.saveAnswer = e.path("stop.txt");
    e.list.save();
    EXPECT_FALSE(e.list.changed);
    const QStringList saved = e.list.entries();
    e.list.load({"x"});
    e.openAnswer = e.saveAnswer;
    e.list.open();
    EXPECT_EQ(e.list.entries(), saved);

    // A failed write reports, keeps the mark and leaves no half-written file.
    e.list.changed = true;
    e.saveAnswer = e.path("no-such-folder/stop.txt");
    e.list.save();
    EXPECT_TRUE(e.list.changed);
    EXPECT_EQ(msgs->texts().last(), "There was an error saving the file");
    EXPECT_EQ(msgs->icons().last(), MessagePort::Icon::Exclamation);
    EXPECT_FALSE(QFile::exists(e.saveAnswer));
}
