// The Auto Minimize Size dialog as a widget, driven offscreen: keys typed into its boxes, its
// option buttons and OK/Cancel, alone over a small index and over the wizard's Finished page.
#include <gtest/gtest.h>

#include "ScriptedMessages.h"
#include "KeyInput.h"
#include "alter/ui/MinimizeDialog.h"
#include "indexer/Crawler.h"
#include "settings/Globals.h"
#include "settings/Startup.h"
#include "wizard/ui/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace quill {
namespace {

using RecordingMessages = test::OkMessagePort;

using test::pressKey;
using test::typeInto;

class MinimizeDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        messages = std::make_shared<RecordingMessages>();
        g().ports.messages = messages;
    }
    void fillIndex(int pages, int contentLength) {
        g().index.clear();
        for (int i = 1; i <= pages; ++i)
            g().index.append({QStringLiteral("k%1").arg(i), "u", "t", "d", QString(contentLength, 'x')});
    }
    std::shared_ptr<RecordingMessages> messages;
};

TEST_F(MinimizeDialogTest, BoxesFilterAndEstimateWhileTyping) {
    fillIndex(100, 1000);
    MinimizeDialog dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Auto Minimize Size");
    EXPECT_EQ(dlg.lblEst1->text(), "Estimated page size will be 21KB");
    EXPECT_EQ(dlg.lblEst2->text(), "Maximum search.html size will be 45KB");
    EXPECT_EQ(dlg.lblEst3->text(), "Up to 197 characters will be indexed from each page.");
    EXPECT_EQ(dlg.txtChars->text(), "250");
    EXPECT_EQ(dlg.txtSize->text(), "40");
    EXPECT_TRUE(dlg.optMin[0]->isChecked());
    EXPECT_TRUE(dlg.cmdOKMinimize->isDefault());

    // Letters never stay in a box; typing selects the box's option and updates its estimate.
    dlg.txtChars->clear();
    EXPECT_TRUE(dlg.optMin[1]->isChecked());
    EXPECT_EQ(dlg.lblEst2->text(), "Maximum search.html size will be 45KB") << "empty keeps it";
    typeInto(dlg.txtChars, "12a5");
    EXPECT_EQ(dlg.txtChars->text(), "125");
    EXPECT_EQ(dlg.lblEst2->text(), "Maximum search.html size will be 33KB");
    typeInto(dlg.txtChars, "1234567890");
    EXPECT_EQ(dlg.txtChars->text(), "125123456") << "nine characters at most";

    dlg.txtSize->selectAll();
    typeInto(dlg.txtSize, "x3b0");
    EXPECT_EQ(dlg.txtSize->text(), "30");
    EXPECT_TRUE(dlg.optMin[2]->isChecked());
    EXPECT_EQ(dlg.lblEst3->text(), "Up to 95 characters will be indexed from each page.");
    dlg.txtSize->selectAll();
    typeInto(dlg.txtSize, "5");
    EXPECT_EQ(dlg.lblEst3->text(), "Up to ? characters will be indexed from each page.");

    // A click on an option is what OK then applies.
    dlg.optMin[0]->click();
    EXPECT_EQ(dlg.model().option, MinimizeModel::RemoveAllText);
}

TEST_F(MinimizeDialogTest, OkThatDoesNothingStaysOpenAndCancelChangesNothing) {
    fillIndex(3, 1000);
    MinimizeDialog dlg;
    dlg.show();
    dlg.txtChars->selectAll();
    typeInto(dlg.txtChars, "0");
    dlg.cmdOKMinimize->click();
    EXPECT_TRUE(dlg.isVisible()) << "nothing to cut: the dialog stays open";
    dlg.txtChars->clear();
    pressKey(dlg.txtChars, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(messages->texts().isEmpty());

    // Cancel and Esc, each on a fresh dialog chosen to remove everything.
    for (bool escape : {false, true}) {
        MinimizeDialog d;
        d.show();
        d.optMin[0]->click();
        if (escape)
            pressKey(&d, Qt::Key_Escape);
        else
            d.cmdCancel->click();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(g().index.field(i, IndexTable::Content).size(), 1000);
    EXPECT_FALSE(g().flags.engineStale);
    EXPECT_TRUE(messages->texts().isEmpty());
}

// Over the wizard's window: the example site is indexed, its pages padded so the page is large,
// then the dialog, opened as the window would open it, cuts it to a target size.
TEST_F(MinimizeDialogTest, OkOverTheFinishedPageReducesTheIndexAndTheShownSize) {
    IndexAdmin().queue().clear();
    startup::RunStartupRoutines();
    MainWindow window;
    g().ports.messages = messages;  // the window installs its message boxes
    window.showTip = [](const QString &) {};
    window.show();
    window.findChild<QPushButton *>("cmdNext")->click();
    typeInto(window.findChild<QComboBox *>("w2cmb")->lineEdit(),
             QStringLiteral(QUILL_SOURCE_DIR "/examples/site/index.html"));
    window.findChild<QPushButton *>("cmdFinish")->click();
    ASSERT_EQ(window.controller().page(), WizardPage::Finished) << messages->texts().join('|').toStdString();
    const int pages = g().index.count();
    ASSERT_GE(pages, 2);

    auto afterChange = [&] {
        window.controller().CheckLastPage();
        window.refresh();
    };
    for (int i = 1; i <= pages; ++i) g().index.field(i, IndexTable::Content) = QString(20000, 'w') + ' ';
    g().flags.engineStale = true;
    afterChange();
    auto *sizeLine = window.findChild<QLabel *>("w1lbl7");
    const auto shownKB = [&] {
        const QString t = sizeLine->text();
        const int open = t.lastIndexOf('(');
        return t.mid(open + 1, t.size() - open - 5).toInt();
    };
    const int before = shownKB();
    ASSERT_GT(before, pages * 15) << sizeLine->text().toStdString();

    // A target that leaves each page about 1000 characters.
    const int targetKB = 11 + (pages * 1100 + 1023) / 1024;
    const int limit = *MinimizeModel::charsForSize(targetKB, pages);
    ASSERT_GT(limit, 900);
    QString estimate;
    bool sawOwner = false;
    QTimer::singleShot(0, [&] {
        auto *dlg = window.findChild<MinimizeDialog *>();
        ASSERT_NE(dlg, nullptr);
        sawOwner = QApplication::activeModalWidget() == dlg;
        dlg->txtSize->selectAll();
        typeInto(dlg->txtSize, QString::number(targetKB));
        estimate = dlg->lblEst3->text();
        dlg->cmdOKMinimize->click();
        if (dlg->isVisible()) dlg->reject();  // a failed OK must not leave the test waiting
    });
    EXPECT_TRUE(MinimizeDialog::run(&window, afterChange));
    EXPECT_TRUE(sawOwner);
    EXPECT_EQ(estimate, QStringLiteral("Up to %1 characters will be indexed from each page.").arg(limit));

    for (int i = 1; i <= pages; ++i) EXPECT_EQ(g().index.field(i, IndexTable::Content).size(), limit);
    ASSERT_EQ(messages->texts().size(), 1);
    EXPECT_EQ(messages->titles()[0], "Minimize Size");
    EXPECT_EQ(messages->texts()[0], MinimizeModel::reductionMessage(pages * (20001 - limit)));
    EXPECT_FALSE(g().flags.engineStale) << "the Finished page was generated again";
    const int after = shownKB();
    EXPECT_LT(after, before - pages * 15) << sizeLine->text().toStdString();
    EXPECT_GT(after, 0);

    // Cancel: no change, and the window is not brought up to date.
    bool updated = false;
    QTimer::singleShot(0, [&] {
        if (auto *dlg = window.findChild<MinimizeDialog *>()) dlg->cmdCancel->click();
    });
    EXPECT_FALSE(MinimizeDialog::run(&window, [&] { updated = true; }));
    EXPECT_FALSE(updated);
    EXPECT_EQ(g().index.field(1, IndexTable::Content).size(), limit);
}

}  // namespace
}  // namespace quill
