// The address dialogs and the folder scan dialog on the offscreen platform: what their boxes
// start with, what OK, Cancel and the close box answer, and a scan driven through the buttons.
#include <gtest/gtest.h>

#include "CountingPump.h"
#include "ScriptedMessages.h"
#include "settings/Globals.h"
#include "wizard/ui/AddressDialog.h"
#include "wizard/ui/FolderScanDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace quill {
namespace {

using Kind = AddressDialogModel::Kind;

using RecordingMessages = test::OkMessagePort;

using HookPump = test::CountingPump;

TEST(AddressDialogWidget, StartsConfirmsAndCancels) {
    resetGlobals();
    {
        AddressDialog d(Kind::Url, QStringLiteral("Enter Internet URL"), true, QStringLiteral("http://site.example/"));
        EXPECT_EQ(d.windowTitle(), "Enter Internet URL");
        EXPECT_EQ(d.txtURL->text(), "http://site.example/");
        EXPECT_EQ(d.txtURL->cursorPosition(), 20);
        EXPECT_EQ(d.cmdHelp, nullptr);
        d.txtURL->setText(QStringLiteral("www.other.example"));
        d.cmdOK->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.model().answer(), "http://www.other.example");
    }
    {
        AddressDialog d(Kind::Exclude, QString(), true, QStringLiteral("http://site.example/"));
        EXPECT_EQ(d.windowTitle(), "Enter URL to Exclude");
        EXPECT_EQ(d.txtURL->text(), "http://");
        EXPECT_EQ(d.txtURL->cursorPosition(), 7);
        d.show();
        d.txtURL->clear();
        d.cmdOK->click();  // an empty box is refused
        EXPECT_TRUE(d.isVisible());
        d.txtURL->setText(QStringLiteral("*shoppingcart*"));
        d.cmdOK->click();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.model().answer(), "*shoppingcart*");
    }
    // The close box and Cancel answer "cancel", through the modal ask().
    for (bool closeBox : {true, false}) {
        QTimer::singleShot(0, [closeBox] {
            auto *d = dynamic_cast<AddressDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->txtURL->setText(QStringLiteral("typed.example"));
            if (closeBox) d->close();
            else d->cmdCancel->click();
        });
        EXPECT_EQ(AddressDialog::ask(nullptr, Kind::Url, QStringLiteral("Add Internet Page"), false, QString()), "cancel");
    }
}

TEST(AddressDialogWidget, F1AndHelpOfTheExcludeDialog) {
    resetGlobals();
    auto messages = std::make_shared<RecordingMessages>();
    g().ports.messages = messages;
    AddressDialog d(Kind::Exclude, QString(), false, QString());
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(d.txtURL, &f1);
    d.cmdHelp->click();
    // No help folder lies beside the test binary: both reach the help page and report it missing.
    EXPECT_EQ(messages->texts().size(), 2);
    EXPECT_EQ(d.txtURL->text(), "http://");
}

class FolderScanDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        pump = std::make_shared<HookPump>();
        g().ports.events = pump;
        g().fileTypes.indexHtmlFiles = true;
        g().fileTypes.htmlExtensions = QStringLiteral("htm");
        root = dir.path() + QStringLiteral("/site");
        deep = root + QStringLiteral("/a-rather-long-folder-name-for-the-progress-line/and-another-one-below-it");
        QDir().mkpath(deep);
        for (const QString &f : {root + "/a.htm", deep + "/b.htm", root + "/c.txt"}) {
            QFile file(f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    QTemporaryDir dir;
    QString root, deep;
    std::shared_ptr<HookPump> pump;
};

// The File Types box is read from its beginning: whole when the list is of a common length, its
// start when it is longer than the box; its tooltip holds the list whole.
TEST_F(FolderScanDialogTest, FileTypesAreReadFromTheirBeginning) {
    g().fileTypes.htmlExtensions = QStringLiteral(" htm html shtml php asp aspx ");
    g().fileTypes.indexTextFiles = true;
    g().fileTypes.textExtensions = QStringLiteral(" txt text log ");
    for (const int extra : {0, 60}) {
        SCOPED_TRACE(extra);
        for (int i = 0; i < extra; ++i) g().fileTypes.textExtensions += QStringLiteral("ext%1 ").arg(i);
        FolderScanDialog d;
        d.show();
        QApplication::processEvents();
        const QString list = d.txtExtension->text();
        ASSERT_TRUE(list.startsWith("*.htm; *.html; ")) << list.toStdString();
        EXPECT_EQ(d.txtExtension->cursorPosition(), 0) << "the box shows the end of its list";
        EXPECT_EQ(d.txtExtension->toolTip(), list);
        const int needed = d.txtExtension->fontMetrics().horizontalAdvance(list);
        if (extra == 0) {
            EXPECT_GE(d.txtExtension->contentsRect().width(), needed) << "the list is cut";
        } else {
            EXPECT_LT(d.txtExtension->width(), needed);  // wider than any box: shown from its start
        }
        d.close();
    }
}

TEST_F(FolderScanDialogTest, AddFilesScansAndCloses) {
    FolderScanDialog d;
    EXPECT_EQ(d.windowTitle(), "Add All Files in Folder");
    EXPECT_EQ(d.txtExtension->text(), "*.htm; ");
    EXPECT_TRUE(d.chkSub->isChecked());
    EXPECT_FALSE(d.cmdAddFiles->isEnabled());
    d.pickFolder = [this](const QString &) { return root; };
    d.cmdBrowse->click();
    EXPECT_EQ(d.txtPath->text(), root);
    EXPECT_TRUE(d.cmdAddFiles->isEnabled());
    d.show();
    d.lblProgress->setFixedWidth(120);
    QStringList shown, tips;
    pump->onPump = [&](int) {
        shown << d.lblProgress->text();
        tips << d.lblProgress->toolTip();
        EXPECT_FALSE(d.txtPath->isEnabled());
        EXPECT_FALSE(d.cmdAddFiles->isEnabled());
    };
    d.cmdAddFiles->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.model().result(), QStringList({deep + "/b.htm", root + "/a.htm"}));  // "a-rather" sorts before "a.htm"
    // A long folder is shortened in the middle; the tooltip holds it whole.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.last().contains(QChar(0x2026))) << shown.last().toStdString();
    EXPECT_EQ(tips.last(), deep);
}

TEST_F(FolderScanDialogTest, CancelAndCloseDuringTheScan) {
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        FolderScanDialog d;
        d.txtPath->setText(root);
        d.show();
        pump->onPump = [&](int) {
            if (closeBox) d.close();
            else d.cmdCancel->click();
            EXPECT_TRUE(d.isVisible());  // the scan ends first
        };
        d.cmdAddFiles->click();
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(d.model().result().isEmpty());
    }
    // Cancel before a scan closes at once.
    pump->onPump = nullptr;
    FolderScanDialog d;
    d.show();
    d.cmdCancel->click();
    EXPECT_FALSE(d.isVisible());
}

}  // namespace
}  // namespace quill
