// Every window of the program on a 1280 x 900 screen at scale factor 2 (640 x 450 in the
// windows' own units): each opens inside the screen's free area, and each of its buttons, on
// every page and tab, lies inside the screen at its full size, so a mouse can reach it.
#include <gtest/gtest.h>

#include "../FreshWindow.h"
#include "ScriptedMessages.h"
#include "WholeControls.h"
#include "alter/ui/AlterIndexesDialog.h"
#include "alter/ui/LinkConverterDialog.h"
#include "alter/ui/MinimizeDialog.h"
#include "alter/ui/RelToAbsDialog.h"
#include "alter/ui/StopListDialogs.h"
#include "dialogs/ui/AdvancedPageOptionsDialog.h"
#include "dialogs/ui/ExportIndexesDialog.h"
#include "dialogs/ui/ExportSplitDialog.h"
#include "dialogs/ui/ExportXmlDialog.h"
#include "dialogs/ui/ScreenFit.h"
#include "dialogs/ui/SettingsDialogs.h"
#include "indexer/Crawler.h"
#include "settings/Globals.h"
#include "settings/Startup.h"
#include "wizard/ui/AddressDialog.h"
#include "wizard/ui/FolderScanDialog.h"
#include "wizard/ui/MainWindow.h"
#include "wizard/ui/TipsAndAbout.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>

#include <functional>
#include <memory>

namespace quill {
namespace {

// The window inside the screen's free area, and each shown button and caption whole inside it.
void expectReachable(QWidget *window, const QString &where) {
    // Events run first so that the show, resize or tab change just made is laid out before any
    // geometry is read; otherwise the frame could still have its size from before the layout
    // settled.
    QApplication::processEvents();
    // The available geometry leaves out areas the platform reserves, and is in the windows' own
    // units: at scale 2 it is the 640 x 450 that TheScreenIsSmallAndScaled checks.
    const QRect screen = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    // The frame includes the title bar and borders, so a window whose contents fit but whose frame
    // sticks out past the free area still fails.
    EXPECT_TRUE(screen.contains(frame)) << where.toStdString() << ": window " << frame.x() << ',' << frame.y() << ' '
                                        << frame.width() << 'x' << frame.height();
    // Every control is judged against the same free area the frame was checked against, with the
    // same label for the failure message.
    test::expectControlsWhole(window, where, screen);
}

// Each tab of each tab widget in turn, or the window as it is when it has none.
void expectReachableOnEveryTab(QWidget *window, const QString &name) {
    // findChildren searches the whole tree, so tab widgets nested in other widgets are walked too;
    // while one tab widget is stepped through, any other stays on the tab it last had.
    const QList<QTabWidget *> tabs = window->findChildren<QTabWidget *>();
    // With no tab widgets the loop below runs zero times, so this single check is the window's
    // only one.
    if (tabs.isEmpty()) expectReachable(window, name);
    for (QTabWidget *t : tabs)
        for (int i = 0; i < t->count(); ++i) {
            // A change of tab can show other controls, which is why each tab gets its own check;
            // the tab's text is added to the label so a failure names the tab.
            t->setCurrentIndex(i);
            expectReachable(window, name + QStringLiteral(" tab ") + t->tabText(i));
        }
}

// Each test starts from a freshly opened main window and a scripted message port, so a message box
// never waits for a person; TearDown destroys the window before the next test.
class ScreenFit : public ::testing::Test {
protected:
    void SetUp() override {
        window = test::OpenFreshWindow();
        g().ports.messages = std::make_shared<test::ScriptedMessagePort>();
        // Both %1 in each string take the same number, so the first entry reads "Page 1: p1.html"
        // with address p1.html; the dialogs built from g().index below then have entries to show.
        for (int i = 1; i <= 3; ++i)
            g().index.append({QStringLiteral("Page %1: p%1.html").arg(i), QStringLiteral("p%1.html").arg(i),
                              QStringLiteral("Title %1").arg(i), QString(), QStringLiteral("body")});
    }
    void TearDown() override { window.reset(); }
    std::unique_ptr<MainWindow> window;
};

// The other tests only mean something on this screen, so its scale and free size are checked on
// their own.
TEST_F(ScreenFit, TheScreenIsSmallAndScaled) {
    const QScreen *screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(screen->devicePixelRatio(), 2.0);
    EXPECT_EQ(screen->availableGeometry().size(), QSize(640, 450));
}

// The main window as the program opens it, on each of its pages.
TEST_F(ScreenFit, MainWindowOnEveryPage) {
    window->show();
    auto *pages = window->findChild<QStackedWidget *>();
    ASSERT_NE(pages, nullptr);
    // Every page of the stack is visited in index order, each checked with its number in the
    // label.
    for (int p = 0; p < pages->count(); ++p) {
        pages->setCurrentIndex(p);
        expectReachable(window.get(), QStringLiteral("page %1").arg(p));
    }
}

TEST_F(ScreenFit, EveryDialog) {
    window->show();
    QApplication::processEvents();
    MainWindow *owner = window.get();
    IndexTable &index = g().index;
    // These models are declared outside the factories and captured by reference, so they outlive
    // every dialog built on them.
    NewValueModel newValue(QStringLiteral("Maximum Results"), QStringLiteral("500"), false);
    ColorCodeModel colorCode(QStringLiteral("FF0000"));
    AddIgnoredModel ignored;
    // Each dialog is made by a factory, so it is built only when its turn comes, with the main
    // window as its parent.
    const std::vector<std::pair<const char *, std::function<QWidget *()>>> dialogs{
        {"Advanced Settings", [&] { return new ui::AdvancedSettingsDialog(owner); }},
        {"Options", [&] { return new ui::OptionsWindow(owner); }},
        {"Font", [&] { return new ui::FontFormatDialog(owner, {1}); }},
        {"Background", [&] { return new ui::BackgroundFormatDialog(owner); }},
        {"New Value", [&] { return new ui::NewValueDialog(newValue, owner); }},
        {"Colour Code", [&] { return new ui::ColorCodeWindow(colorCode, owner); }},
        {"Ignored Tag", [&] { return new ui::AddIgnoredDialog(ignored, owner); }},
        {"Alter Indexes, stop words", [&] { return new AlterIndexesDialog(7, {}, owner); }},
        {"Alter Indexes, maximum size", [&] { return new AlterIndexesDialog(1, {}, owner); }},
        {"Link Converter", [&] { return new LinkConverterDialog(index, owner); }},
        {"Auto Minimize Size", [&] { return new MinimizeDialog(owner); }},
        {"Relative to Absolute", [&] { return new RelToAbsDialog(index, owner); }},
        {"Reset Stop List", [&] { return new ResetStopListDialog(owner); }},
        {"Add Stop Word", [&] { return new AddStopWordDialog(owner); }},
        {"Advanced Search Page", [&] { return new AdvancedPageOptionsDialog(owner); }},
        {"Export Indexes as Text", [&] { return new ExportIndexesDialog(owner); }},
        {"Export Split", [&] { return new ExportSplitDialog(owner); }},
        {"Export XML", [&] { return new ExportXmlDialog(owner); }},
        {"Enter URL", [&] { return new AddressDialog(AddressDialogModel::Kind::Url, QStringLiteral("Enter URL"), 2,
                                                     QStringLiteral("http://"), owner); }},
        {"Enter URL to Exclude", [&] { return new AddressDialog(AddressDialogModel::Kind::Exclude,
                                                                QStringLiteral("Enter URL to Exclude"), 3,
                                                                QStringLiteral("http://"), owner); }},
        {"Folder Scan", [&] { return new FolderScanDialog(owner); }},
        {"Tip", [&] { return new TipDialog(QStringLiteral("TemplateWarningMessage"), owner); }},
        {"About", [&] { return new AboutBox(owner); }},
        {"Message", [&] {
             return new QMessageBox(QMessageBox::Warning, QStringLiteral("Quillmaze"),
                                    QStringLiteral("Not Found: Couldn't locate the Quillmaze text marker."),
                                    QMessageBox::Ok, owner);
         }},
        {"Font (common)", [&] { return new QFontDialog(owner); }},
        {"Colour (common)", [&] { return new QColorDialog(owner); }},
        {"File (common)", [&] { return new QFileDialog(owner, QString(), QDir::tempPath()); }},
    };
    for (const auto &[name, make] : dialogs) {
        // The dialog is deleted at the end of each pass, so only one dialog at a time is open over
        // the main window.
        std::unique_ptr<QWidget> dialog(make());
        dialog->show();
        expectReachableOnEveryTab(dialog.get(), QString::fromLatin1(name));
    }
}

// Pictures for a person to look at: QUILL_SCREENSHOTS=folder. The whole screen with the main
// window on it, on a few pages, and with the Advanced Settings and the Auto Minimize Size
// dialogs over it.
TEST_F(ScreenFit, Screenshots) {
    const QString folder = qEnvironmentVariable("QUILL_SCREENSHOTS");
    // GTEST_SKIP ends the test here, so without the variable nothing is grabbed or written.
    if (folder.isEmpty()) GTEST_SKIP() << "set QUILL_SCREENSHOTS to a folder to take them";
    QDir().mkpath(folder);
    QScreen *screen = QGuiApplication::primaryScreen();
    auto shot = [&](const QString &name) {
        QApplication::processEvents();
        // grabWindow(0) takes the whole screen, not one window; the file is the folder plus
        // "/scale2-" plus the name, e.g. scale2-page3.png.
        EXPECT_TRUE(screen->grabWindow(0).save(folder + QStringLiteral("/scale2-") + name + QStringLiteral(".png")));
    };
    // The window's centre is put on the centre of the free area before FitToScreen is applied to
    // it.
    window->move(screen->availableGeometry().center() - window->rect().center());
    ui::FitToScreen(window.get());
    window->show();
    auto *pages = window->findChild<QStackedWidget *>();
    for (int p : {0, 2, 3, 5, 7, 9}) {
        pages->setCurrentIndex(p);
        shot(QStringLiteral("page%1").arg(p));
    }
    // The loop left page 9 showing; page 5 is set back so both dialogs are shot over that page.
    pages->setCurrentIndex(5);
    ui::AdvancedSettingsDialog advanced(window.get());
    advanced.show();
    shot(QStringLiteral("advanced-settings"));
    // Advanced Settings is hidden first, so the second picture shows only the Auto Minimize Size
    // dialog over the window.
    advanced.hide();
    MinimizeDialog minimize(window.get());
    minimize.show();
    shot(QStringLiteral("auto-minimize-size"));
}

}  // namespace
}  // namespace quill
