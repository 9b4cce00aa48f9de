// Long commands cancelled while they run: each alteration tool that makes a pass over the index,
// and Add Folder from the window. A counting event pump stands in for the window's own; at its
// k-th turn the user cancels (the Cancel button, Esc or the close box), for several k spread
// over the whole run. A cancelled run leaves the index (the page list) exactly as it was; the
// uncancelled run gives the tool's own result.
#include <gtest/gtest.h>

#include "CountingPump.h"
#include "FreshWindow.h"
#include "ScriptedFiles.h"
#include "ScriptedMessages.h"
#include "WindowSystemInput.h"
#include "alter/AlterIndexes.h"
#include "alter/SizeBaseline.h"
#include "alter/ui/AlterIndexesDialog.h"
#include "settings/Globals.h"
#include "wizard/FolderScan.h"
#include "wizard/ui/FolderScanDialog.h"
#include "wizard/ui/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

namespace quill {
namespace {

enum class Way { CancelButton, Escape, CloseBox };
constexpr Way Ways[] = {Way::CancelButton, Way::Escape, Way::CloseBox};
const char *name(Way w) {
    constexpr const char *names[] = {"Cancel", "Esc", "close box"};
    return names[int(w)];
}

// What the user does to a dialog at a turn. Esc arrives as a posted key, taken at the turn's
// event run; the others as the widgets take them.
void cancelDialog(QDialog &dialog, QPushButton *cancel, Way way) {
    switch (way) {
    case Way::CancelButton: cancel->click(); break;
    case Way::Escape:
        QCoreApplication::postEvent(&dialog, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        break;
    case Way::CloseBox: dialog.close(); break;
    }
}

// Turns spread over a run of n turns: the first, some in between, the last.
QList<int> spread(long long n) {
    QList<int> ks{1, int(n / 3) + 1, int(2 * n / 3) + 1, int(n)};
    ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
    return ks;
}

// Pages with repeated, mixed-case, small and large words, the phrases the tools look for, and
// some text beyond Latin-1 (held two bytes a character), in every field the tools may choose.
IndexTable testIndex() {
    const QStringList words{"Lorem",    "ipsum", "dolor",         "sit", "amet", "the",      "and", "of",
                            "a",        "lorem", "consectetur",   "at",  "DOLOR", "adipiscing", "it", "\u00e9t\u00e9",
                            "\u041c\u0438\u0440", "elit", "sed",  "do",  "eiusmod", "tempor"};
    IndexTable t;
    for (int p = 0; p < 40; ++p) {
        QString body;
        for (int w = 0; w < 400; ++w) body += words[(w * 7 + p * 3) % words.size()] + QLatin1Char(' ');
        body.chop(1);
        t.append({QStringLiteral("Page %1: p%1.html").arg(p), QStringLiteral("p%1.html").arg(p),
                  QStringLiteral("Lorem dolor page %1 \u2014 the title").arg(p),
                  QStringLiteral("dolor sit amet, page %1 of the site").arg(p), body});
    }
    return t;
}

struct ToolCase {
    int tool;
    QString chars, remove, replace;
    // The work between two turns, so that the small index gives a run of many turns.
    qint64 every;
};
void PrintTo(const ToolCase &c, std::ostream *os) { *os << "tool " << c.tool; }

class LongToolCancel : public ::testing::TestWithParam<ToolCase> {
protected:
    void SetUp() override {
        resetGlobals();
        messages = std::make_shared<test::OkMessagePort>();
        g().ports.messages = messages;
        pump = std::make_shared<test::CountingPump>();
        g().ports.events = pump;
        g().index = testIndex();
        g().flags.engineStale = false;
    }
    void TearDown() override { pump->onPump = nullptr; }

    // The dialog on the case's tool with its boxes filled as a user types them.
    std::unique_ptr<AlterIndexesDialog> openDialog() {
        const ToolCase &c = GetParam();
        auto dialog = std::make_unique<AlterIndexesDialog>(c.tool, alter::AlterHooks{});
        dialog->model().turnEvery = c.every;
        if (!c.chars.isEmpty()) dialog->txtChars->setText(c.chars);
        if (!c.remove.isEmpty()) dialog->txtRemove->setText(c.remove);
        if (!c.replace.isEmpty()) dialog->txtReplace->setText(c.replace);
        dialog->show();
        return dialog;
    }

    // At every turn the run is under way: the controls that would start or change a run are
    // disabled, and the progress grows.
    void watchTurn(AlterIndexesDialog &d, int &lastProgress) {
        EXPECT_FALSE(d.cmdTest->isEnabled());
        EXPECT_FALSE(d.cmdRemove->isEnabled());
        EXPECT_FALSE(d.cmbChoice->isEnabled());
        EXPECT_TRUE(d.cmdCancel->isEnabled());
        EXPECT_TRUE(d.barProgress->isVisible());
        EXPECT_GE(d.barProgress->value(), lastProgress);
        lastProgress = d.barProgress->value();
    }

    std::shared_ptr<test::OkMessagePort> messages;
    std::shared_ptr<test::CountingPump> pump;
};

TEST_P(LongToolCancel, CancelAtAnyTurnLeavesTheIndexAsItWas) {
    const ToolCase &c = GetParam();
    const IndexTable before = g().index;

    // The uncancelled run: its turns, and the result the tool's own routine gives.
    long long turns = 0;
    alter::ToolInputs inputs;
    {
        auto d = openDialog();
        int progress = 0;
        pump->count = 0;
        pump->onPump = [&](long long) { watchTurn(*d, progress); };
        d->cmdRemove->click();
        turns = pump->count;
        inputs = d->model().inputs();
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
    ASSERT_GE(turns, 4) << "the run lets events run on the way";
    ASSERT_EQ(messages->texts().size(), 1);
    const QString report = messages->texts()[0];
    const IndexTable altered = g().index;
    EXPECT_NE(altered, before);
    EXPECT_TRUE(g().flags.engineStale);
    {
        IndexTable expected = before;
        alter::AlterHooks hooks;
        alter::ToolContext direct{expected, inputs, hooks};
        pump->onPump = nullptr;
        alter::alterToolTable().tools[c.tool].apply(direct);
        EXPECT_EQ(altered, expected);
        ASSERT_EQ(messages->texts().size(), 2);
        EXPECT_EQ(messages->texts()[1], report);
    }

    // Cancelled at turns spread over the run, each of the three ways.
    int w = c.tool;
    for (int k : spread(turns)) {
        const Way way = Ways[w++ % 3];
        SCOPED_TRACE(testing::Message() << "turn " << k << " of " << turns << ", " << name(way));
        g().index = before;
        g().flags.engineStale = false;
        messages->shown.clear();
        auto d = openDialog();
        int progress = 0;
        pump->count = 0;
        pump->onPump = [&](long long turn) {
            watchTurn(*d, progress);
            if (turn == k) cancelDialog(*d, d->cmdCancel, way);
            QApplication::processEvents();
        };
        d->cmdRemove->click();
        EXPECT_EQ(pump->count, k) << "the run stops at the turn it was cancelled at";
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Rejected);
        EXPECT_EQ(g().index, before);
        EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join('|').toStdString();
        EXPECT_FALSE(g().flags.engineStale);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    // A Test cancelled half way reports nothing; one run through reports and leaves the dialog
    // ready for the next press.
    g().index = before;
    messages->shown.clear();
    for (bool cancelled : {true, false}) {
        auto d = openDialog();
        pump->count = 0;
        int progress = 0;
        pump->onPump = [&](long long turn) {
            watchTurn(*d, progress);
            if (cancelled && turn == turns / 2) cancelDialog(*d, d->cmdCancel, Way::Escape);
            QApplication::processEvents();
        };
        d->cmdTest->click();
        EXPECT_EQ(messages->texts().size(), cancelled ? 0 : 1);
        EXPECT_EQ(d->isVisible(), !cancelled);
        if (!cancelled) {
            EXPECT_TRUE(d->cmdTest->isEnabled() && d->cmdRemove->isEnabled() && d->cmbChoice->isEnabled());
            EXPECT_FALSE(d->barProgress->isVisible());
        }
    }
    EXPECT_EQ(g().index, before);
}

// A cancel given as the pass ends, while its last phase runs: the pass is done and the bar shows
// 100%, the events of the turn after the pass have run, and only then does the window system
// deliver the input. The Cancel button is pressed, and released a moment later; the close request
// of a window manager's close box, and Esc, come the same way. Each is taken before the result
// stands: the index stays as it was, byte for byte, and no result box shows (for a Test as for the
// apply).
TEST_P(LongToolCancel, ACancelGivenAsThePassEndsDropsItsResult) {
    const ToolCase &c = GetParam();
    const IndexTable before = g().index;
    // The turns of the tool's Test and of its apply on this index, with what the boxes held at a
    // press (an apply that writes its result back after the pass takes turns there too).
    int testTurns = 0, applyTurns = 0;
    {
        auto d = openDialog();
        d->cmdTest->click();
        const alter::ToolInputs inputs = d->model().inputs();
        alter::AlterHooks hooks;
        for (bool test : {true, false}) {
            IndexTable copy = before;
            alter::ToolContext direct{copy, inputs, hooks, alter::ToolTurns(c.every)};
            const alter::ToolEntry &entry = alter::alterToolTable().tools[c.tool];
            (test ? entry.test : entry.apply)(direct);
            (test ? testTurns : applyTurns) = direct.turns.turns();
        }
        messages->shown.clear();
    }
    ASSERT_GE(testTurns, 2);
    ASSERT_GE(applyTurns, testTurns);
    struct Press {
        Way way;
        bool test;
    };
    for (const Press press : {Press{Way::CancelButton, false}, Press{Way::Escape, false},
                              Press{Way::CloseBox, false}, Press{Way::CancelButton, true}}) {
        SCOPED_TRACE(testing::Message() << name(press.way) << (press.test ? " during Test" : " during Remove"));
        g().index = before;
        g().flags.engineStale = false;
        messages->shown.clear();
        auto d = openDialog();
        QWindow *window = d->windowHandle();
        ASSERT_NE(window, nullptr);
        const QPoint cancelAt = d->cmdCancel->mapTo(d.get(), d->cmdCancel->rect().center());
        const int passTurns = press.test ? testTurns : applyTurns;
        bool released = false;
        int barAtTheEnd = -1;
        pump->count = 0;
        pump->onPump = [&](long long turn) {
            QApplication::processEvents();
            if (turn != passTurns + 1) return;
            barAtTheEnd = d->barProgress->value();
            switch (press.way) {
            case Way::CancelButton:
                test::queueMouse(window, cancelAt, QEvent::MouseButtonPress);
                QTimer::singleShot(20, [&] {
                    test::queueMouse(window, cancelAt, QEvent::MouseButtonRelease);
                    released = true;
                });
                break;
            case Way::Escape: cancelDialog(*d, d->cmdCancel, Way::Escape); break;
            case Way::CloseBox: test::queueCloseRequest(window); break;
            }
        };
        (press.test ? d->cmdTest : d->cmdRemove)->click();
        pump->onPump = nullptr;
        EXPECT_EQ(barAtTheEnd, 100) << "the bar shows the pass done";
        // A release still to come is taken now, so the next case starts with the button up.
        QElapsedTimer waited;
        waited.start();
        while (press.way == Way::CancelButton && !released && waited.elapsed() < 5000) QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_GT(pump->count, passTurns);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Rejected);
        EXPECT_TRUE(g().index == before) << "the result of a cancelled run was applied";
        EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join('|').toStdString();
        EXPECT_FALSE(g().flags.engineStale);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tools, LongToolCancel,
    ::testing::Values(ToolCase{alter::ToolMaximumSize, "25", {}, {}, 1024},
                      ToolCase{alter::ToolCharsPerPage, "300", {}, {}, 1024},
                      ToolCase{alter::ToolDuplicateWords, {}, {}, {}, 8192},
                      ToolCase{alter::ToolRemoveAllText, {}, {}, {}, 256},
                      ToolCase{alter::ToolRemovePhrase, {}, "lorem ", {}, 4096},
                      ToolCase{alter::ToolFindReplace, {}, "dolor", "pain", 4096},
                      ToolCase{alter::ToolStopWords, {}, {}, {}, 8192},
                      ToolCase{alter::ToolSmallWords, "3", {}, {}, 8192},
                      ToolCase{alter::ToolLargeWords, "8", {}, {}, 8192}),
    [](const auto &info) { return std::to_string(info.param.tool); });

// Add Folder on the page list: the scan of a folder of thousands of files lets events run on
// the way through it; cancelled at any of its turns, the page list is as it was and the indexes
// are not made stale. Run through, every file is listed and selected.
class AddFolderCancel : public ::testing::Test {
protected:
    void SetUp() override {
        window = test::OpenFreshWindow();
        g().ports.messages = std::make_shared<test::OkMessagePort>();
        files = std::make_shared<test::ScriptedFileDialogPort>();
        g().ports.files = files;
        g().fileTypes.indexHtmlFiles = true;
        g().fileTypes.htmlExtensions = QStringLiteral("htm");
        window->show();
        pump = std::make_shared<test::CountingPump>();
        g().ports.events = pump;
        // Pages of one folder, more in a folder below it, and files of other types.
        root = dir.path() + QStringLiteral("/site");
        QDir().mkpath(root + QStringLiteral("/sub"));
        for (int i = 0; i < 2600; ++i) makeFile(root + QStringLiteral("/p%1.htm").arg(i, 4, 10, QLatin1Char('0')));
        for (int i = 0; i < 300; ++i) makeFile(root + QStringLiteral("/sub/s%1.htm").arg(i));
        makeFile(root + QStringLiteral("/notes.zzq"));
    }
    void TearDown() override {
        pump->onPump = nullptr;
        window.reset();
    }
    static void makeFile(const QString &path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    template <class T> T *child(const char *name) { return test::WindowChild<T>(*window, QString::fromLatin1(name)); }

    // Presses Add Folder; the scan dialog gets the folder and its Add Files is pressed.
    void addFolder() {
        QTimer::singleShot(0, [this] {
            auto *d = dynamic_cast<FolderScanDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->txtPath->setText(root);
            d->cmdAddFiles->click();
        });
        child<QAbstractButton>("cmdAddFolderXP")->click();
    }

    std::unique_ptr<MainWindow> window;
    std::shared_ptr<test::ScriptedFileDialogPort> files;
    std::shared_ptr<test::CountingPump> pump;
    QTemporaryDir dir;
    QString root;
};

TEST_F(AddFolderCancel, CancelAtAnyTurnChangesNothing) {
    // The page list of individual pages, with one page on it, and indexes made from it.
    child<QRadioButton>("w0opt1")->click();
    child<QAbstractButton>("cmdNext")->click();
    files->open = {QStringLiteral("/elsewhere/kept.htm")};
    child<QAbstractButton>("cmdAddFileXP")->click();
    auto *list = child<QListWidget>("lstPageList");
    ASSERT_EQ(list->count(), 1);
    const QStringList before = g().wizard.pageList;

    // Run through: the turns it takes, every file listed in the scan's order and selected.
    g().flags.indexesStale = false;
    pump->count = 0;
    QStringList progress;
    pump->onPump = [&](long long) {
        if (auto *d = dynamic_cast<FolderScanDialog *>(QApplication::activeModalWidget())) {
            progress << d->lblProgress->toolTip() + d->lblProgress->text();
            EXPECT_FALSE(d->cmdAddFiles->isEnabled());
        }
    };
    addFolder();
    const long long turns = pump->count;
    ASSERT_GE(turns, 4) << "the scan lets events run on the way through the folder";
    EXPECT_FALSE(progress.contains(QString())) << "each turn shows the folder being scanned";
    ASSERT_EQ(list->count(), 1 + 2900);
    EXPECT_EQ(list->item(1)->text(), root + QStringLiteral("/p0000.htm"));
    EXPECT_EQ(list->item(2900)->text(), root + QStringLiteral("/sub/s99.htm"));
    EXPECT_EQ(list->selectedItems().size(), 2901);  // the page added before stays selected too
    EXPECT_EQ(g().wizard.pageList.size(), 2901);
    EXPECT_TRUE(g().flags.indexesStale);

    // Cancelled at turns spread over the scan, each of the three ways.
    int w = 0;
    for (int k : spread(turns)) {
        const Way way = Ways[w++ % 3];
        SCOPED_TRACE(testing::Message() << "turn " << k << " of " << turns << ", " << name(way));
        g().wizard.pageList = before;
        window->refresh();
        g().flags.indexesStale = false;
        pump->count = 0;
        pump->onPump = [&](long long turn) {
            auto *d = dynamic_cast<FolderScanDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            if (turn == k) cancelDialog(*d, d->cmdCancel, way);
            QApplication::processEvents();
        };
        addFolder();
        EXPECT_EQ(pump->count, k) << "the scan stops at the turn it was cancelled at";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(g().wizard.pageList, before);
        EXPECT_EQ(list->count(), 1);
        EXPECT_FALSE(g().flags.indexesStale);
    }
}

}  // namespace
}  // namespace quill
