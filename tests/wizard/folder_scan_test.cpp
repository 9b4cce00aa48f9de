// "Add All Files in Folder" without a window: the pattern match, the depth-first scan of a real
// folder tree, cancelling it, and the pattern kept for next time.
#include <gtest/gtest.h>

#include "CountingPump.h"
#include "settings/Globals.h"
#include "settings/SettingsStore.h"
#include "wizard/FolderScan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace quill {
namespace {

using HookPump = test::CountingPump;

// The fixture installs a counting pump as the event port, so a test can hook each pump the scan
// makes. It enables htm/html and txt types, which give the default pattern, and clears the stored
// pattern so stored() starts empty. Under a temporary site folder it creates empty files meant to
// be matched, unmatched, hidden or case-varied.
class FolderScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        pump = std::make_shared<HookPump>();
        g().ports.events = pump;
        g().fileTypes.indexHtmlFiles = true;
        g().fileTypes.htmlExtensions = QStringLiteral("htm html");
        g().fileTypes.indexTextFiles = true;
        g().fileTypes.textExtensions = QStringLiteral("txt");
        userSettings::WriteSetting(QString::fromLatin1(userSettings::Cache), QStringLiteral("Browse Extension"), QString());
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + QStringLiteral("/site");
        for (const char *f : {"a.htm", "b.doc", "sub/c.htm", "sub/deeper/e.HTML", ".hidden/d.htm", "z.txt"}) {
            const QString path = root + u'/' + QString::fromLatin1(f);
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    static QString stored() {
        return userSettings::ReadSetting(QString::fromLatin1(userSettings::Cache), QStringLiteral("Browse Extension"));
    }

    std::shared_ptr<HookPump> pump;
    QTemporaryDir dir;
    QString root;
};

// Matching ignores case. Patterns are split on semicolons with blanks dropped, "?" stands for
// exactly one character, and "*" spans dots. "*.*" matches a name with no dot at all. An empty or
// blank-only list matches nothing.
TEST(FolderScanMatch, PatternsAsTheShellMatchesThem) {
    struct Case {
        const char *name, *patterns;
        bool match;
    };
    const Case cases[] = {
        {"Index.HTM", "*.htm; *.html; ", true},
        {"page.html", "*.htm", false},
        {"page.html", "*.txt;   *.html", true},
        {"readme", "*.*", true},
        {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},
        {"archive.tar.gz", "*.gz", true},
        {"a.txt", "", false},
        {"a.txt", " ; ", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FolderScanModel::MatchesFileSpec(QString::fromLatin1(c.name), QString::fromLatin1(c.patterns)), c.match)
            << c.name << " / " << c.patterns;
}

TEST_F(FolderScanTest, CollectsMatchingFilesDepthFirst) {
    FolderScanModel scan;
    // HTML extensions come first, then text ones, each followed by "; ".
    EXPECT_EQ(scan.pattern(), "*.htm; *.html; *.txt; ");
    EXPECT_FALSE(scan.addFilesEnabled());
    // Add stays disabled until a path is set.
    scan.setPath(root);  // typed without the trailing separator
    EXPECT_TRUE(scan.addFilesEnabled());
    int closes = 0;
    QObject::connect(&scan, &FolderScanModel::closeRequested, [&closes] { ++closes; });
    QStringList progress;
    // The pump runs once per subfolder entered, not for the root. While it runs, the scan reports
    // scanning and every input is disabled.
    pump->onPump = [&](int) {
        progress << scan.progress();
        EXPECT_TRUE(scan.scanning());
        EXPECT_FALSE(scan.addFilesEnabled());
        EXPECT_FALSE(scan.inputsEnabled());
    };

    scan.addFiles();
    // The scan adds the trailing separator to a path typed without one.
    EXPECT_EQ(scan.path(), root + u'/');
    // Files and folders are visited in name order, depth first, so sub's files come between a.htm
    // and z.txt.
    EXPECT_EQ(scan.result(), QStringList({root + "/a.htm", root + "/sub/c.htm", root + "/sub/deeper/e.HTML", root + "/z.txt"}));
    EXPECT_EQ(progress, QStringList({root + "/sub", root + "/sub/deeper"}));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(scan.scanning());
    // unload stores the pattern, and the result survives it.
    scan.unload();
    EXPECT_EQ(stored(), "*.htm; *.html; *.txt; ");
    EXPECT_EQ(scan.result().size(), 4);
}

TEST_F(FolderScanTest, NamesWithStarsAndBlanksStayWhole) {
    // Linux allows "*" in a file name: each file stays one entry.
    const QString odd = dir.path() + QStringLiteral("/odd");
    for (const char *f : {"a*b.htm", "*.htm", "new\nline.htm", "plain.htm"}) {
        QDir().mkpath(odd);
        QFile file(odd + u'/' + QString::fromLatin1(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    FolderScanModel scan;
    scan.setPath(odd);
    scan.addFiles();
    // Names are used literally, never expanded as patterns. "*" sorts before letters, and the
    // newline stays inside the name.
    EXPECT_EQ(scan.result(), QStringList({odd + "/*.htm", odd + "/a*b.htm", odd + "/new\nline.htm", odd + "/plain.htm"}));
}

TEST_F(FolderScanTest, WithoutSubfoldersOnlyTheFoldersOwnFiles) {
    FolderScanModel scan;
    scan.setIncludeSubfolders(false);
    scan.setPath(root + u'/');
    scan.addFiles();
    EXPECT_EQ(scan.result(), QStringList({root + "/a.htm", root + "/z.txt"}));
    EXPECT_EQ(scan.progress(), "");
    // With subfolders off no subfolder is entered, so nothing is pumped and progress stays empty.
    EXPECT_EQ(pump->count, 0);
}

// A close-box request during a scan is refused yet stops it just as Cancel does. The scan then
// closes once, returns no files and stores no pattern.
TEST_F(FolderScanTest, CancelOrCloseDuringTheScanStopsItAndReturnsNothing) {
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        FolderScanModel scan;
        scan.setPath(root);
        int closes = 0;
        QObject::connect(&scan, &FolderScanModel::closeRequested, [&closes] { ++closes; });
        // The pump outlives each loop pass, so its count is reset per pass.
        pump->count = 0;
        pump->onPump = [&](int) {
            if (closeBox) EXPECT_FALSE(scan.queryClose());  // refused while scanning
            else scan.cancel();
        };
        scan.addFiles();
        // The flag is seen at the next subfolder: "sub/deeper" is never entered.
        EXPECT_EQ(pump->count, 1);
        EXPECT_EQ(closes, 1);
        scan.unload();
        EXPECT_TRUE(scan.result().isEmpty());
        EXPECT_EQ(stored(), "");
    }
}

TEST_F(FolderScanTest, EdgeFoldersAndThePatternKept) {
    // A folder that does not exist gives nothing and closes all the same.
    {
        FolderScanModel scan;
        scan.setPath(root + "/missing");
        int closes = 0;
        QObject::connect(&scan, &FolderScanModel::closeRequested, [&closes] { ++closes; });
        scan.addFiles();
        EXPECT_TRUE(scan.result().isEmpty());
        EXPECT_EQ(closes, 1);
    }
    // A link back up the tree is followed once, not for ever.
    ASSERT_TRUE(QFile::link(root, root + "/sub/loop"));
    {
        FolderScanModel scan;
        scan.setPath(root);
        scan.addFiles();
        EXPECT_EQ(scan.result().size(), 4);
    }
    // Cancel before a scan closes and keeps a pattern longer than 2 characters; a shorter one is
    // not kept.
    {
        FolderScanModel scan;
        // "*.x" has three characters and is stored at unload.
        scan.setPattern(QStringLiteral("*.x"));
        int closes = 0;
        QObject::connect(&scan, &FolderScanModel::closeRequested, [&closes] { ++closes; });
        scan.cancel();
        EXPECT_EQ(closes, 1);
        // When no scan is running, closing is allowed.
        EXPECT_TRUE(scan.queryClose());
        scan.unload();
        EXPECT_EQ(stored(), "*.x");
        FolderScanModel shortPattern;
        shortPattern.setPattern(QStringLiteral("*."));
        shortPattern.unload();
        // "*." has only two characters, so unload leaves the earlier "*.x" in place.
        EXPECT_EQ(stored(), "*.x");
    }
}

}  // namespace
}  // namespace quill
