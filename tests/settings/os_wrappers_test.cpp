#include <gtest/gtest.h>

#include "RoutineFakes.h"
#include "TestFiles.h"
#include "settings/FileTypes.h"
#include "settings/Globals.h"
#include "settings/OsWrappers.h"
#include "settings/RegularFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace quill;

namespace {
QString u(const char *s) { return QString::fromUtf8(s); }
}  // namespace

TEST(OsWrappers, LastSegmentExtension) {
    const std::pair<const char *, const char *> cases[] = {
        {"http://www.example.com", ""},  // a host name ending in a domain
        {"http://www.example.de", ""},
        {"http://www.example.com/", ""},
        {"http://www.example.com/index.html", ".html"},
        {"/home/me/report.PDF", ".PDF"},
        {"C:\\docs\\photo.COM", ".COM"},  // the table is compared case-sensitively
        // Only an address that is just a host has no extension for its domain; a file's name has
        // its own, whatever country's domain it also is.
        {"http://example.pl", ""},
        {"https://example.md", ""},
        {"http://www.example.pl/form.pl", ".pl"},
        {"form.pl", ".pl"},
        {"cgi-bin/run.py", ".py"},
        {"/srv/site/save.do", ".do"},
        {"file:///home/me/notes.md", ".md"},
        {"example.com", ".com"},
        {"archive.tar.gz", ".gz"},
        {"README", ""},
        {"/home/me.d/README", ""},
        {"a/b.docx", ".docx"},
        {"name.with blank", ""},
        // A ";" begins the segment's parameters: the extension stands before the first. A name
        // without a dot before it keeps the extension of its whole text.
        {"http://h/shop/products.jsp;jsessionid=5F1A9C0B7D", ".jsp"},
        {"http://h/list.do;jsessionid=5F1A.node1;view=all", ".do"},
        {"/srv/site/notes;v2.html", ".html"},
        {"http://h/list;jsessionid=5F1A", ""},
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(os::LastSegmentExtension(u(in)), u(out)) << in;
}

TEST(OsWrappers, PrivateWorkFolderAndTempFiles) {
    const QString folder = os::WorkFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.endsWith(u("/qmz/")));
    EXPECT_EQ(QFile::permissions(folder) &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                   QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());

    const QString a = os::GetTempFile();
    const QString b = os::GetTempFile();
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    for (const QString &name : {a, b}) {
        const QFileInfo info(name);
        EXPECT_TRUE(info.isFile());
        EXPECT_EQ(info.size(), 0);
        EXPECT_TRUE(info.fileName().startsWith(u("VBN")));
        EXPECT_EQ(info.absolutePath() + u("/"), folder);
        EXPECT_EQ(info.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        QFile::remove(name);
    }
    EXPECT_TRUE(os::GetTempFolder().endsWith(u("/")));
}

TEST(OsWrappers, WorkFolderRefusesASymbolicLink) {
    const QString folder = os::WorkFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString path = folder.chopped(1);
    const QString aside = path + u("-aside");
    ASSERT_TRUE(QDir().rename(path, aside));
    QDir().mkpath(aside + u("-target"));
    ASSERT_TRUE(QFile::link(aside + u("-target"), path));
    EXPECT_TRUE(os::WorkFolder().isEmpty());
    // Temporary files still come, from the temporary folder itself.
    const QString file = os::GetTempFile();
    EXPECT_EQ(QFileInfo(file).absolutePath() + u("/"), os::GetTempFolder());
    EXPECT_FALSE(QFileInfo(aside + u("-target/") + QFileInfo(file).fileName()).exists());
    QFile::remove(file);
    QFile::remove(path);
    QDir(aside + u("-target")).removeRecursively();
    ASSERT_TRUE(QDir().rename(aside, path));
    EXPECT_EQ(os::WorkFolder(), folder);
}

// What a run killed outright left in the work folder goes, files and links (not what they point
// at), then the folder once empty; a "qmz" that is a link is no folder of ours.
TEST(OsWrappers, ClearWorkFolderEmptiesOnlyItsOwnFolder) {
    const QString folder = os::WorkFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString path = folder.chopped(1), elsewhere = path + u("-elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    for (const QString &name : {u("VBNa1b2c3.pdf"), u(".hidden"), u("search.html")})
        test::writeFile(folder + name, "left");
    test::writeFile(elsewhere + u("/kept.txt"), "kept");
    ASSERT_TRUE(QFile::link(elsewhere + u("/kept.txt"), folder + u("link")));
    ASSERT_TRUE(QDir().mkpath(folder + u("sub")));
    os::ClearWorkFolder();
    EXPECT_EQ(QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{u("sub")}) << "a folder inside is not ours to empty";
    EXPECT_TRUE(QFileInfo::exists(elsewhere + u("/kept.txt")));
    ASSERT_TRUE(QDir().rmdir(folder + u("sub")));
    os::ClearWorkFolder();
    EXPECT_FALSE(QFileInfo::exists(path));

    ASSERT_TRUE(QFile::link(elsewhere, path));
    os::ClearWorkFolder();
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(elsewhere + u("/kept.txt")));
    QFile::remove(path);
    QDir(elsewhere).removeRecursively();
    EXPECT_EQ(os::WorkFolder(), folder);
}

TEST(OsWrappers, PauseLetsEventsRun) {
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    os::Pause(150);
    EXPECT_TRUE(fired);
    EXPECT_GE(clock.elapsed(), 140);
}

TEST(OsWrappers, ShellOpenGoesThroughThePort) {
    resetGlobals();
    // Without a window nothing can be opened: failure, recorded.
    EXPECT_FALSE(os::ShellOpenChecked(u("file:///tmp/x.html")));
    EXPECT_TRUE(g().flags.errorOccurred);

    resetGlobals();
    auto shell = std::make_shared<test::RecordingShellPort>();
    g().ports.shell = shell;
    EXPECT_TRUE(os::ShellOpenChecked(u("http://example.com/")));
    os::ShellOpen(u("/tmp/search.html"));
    EXPECT_EQ(shell->opened, (QStringList{u("http://example.com/"), u("/tmp/search.html")}));
    EXPECT_FALSE(g().flags.errorOccurred);
    shell->succeed = false;
    os::ShellOpen(u("/tmp/other.html"));
    EXPECT_TRUE(g().flags.errorOccurred);

    // An open whose caller says what failed (Help, Preview) leaves ErrorOccurred, which a running
    // crawl's fetches read, alone: when it fails at once and when its opener fails later.
    g().flags.errorOccurred = false;
    QStringList said;
    EXPECT_FALSE(os::ShellOpenFollowed(u("/tmp/help.html"), [&said](const QString &why) { said << why; }));
    shell->succeed = true;
    EXPECT_TRUE(os::ShellOpenFollowed(u("/tmp/help.html"), [&said](const QString &why) { said << why; }));
    ASSERT_TRUE(shell->later);
    shell->later(u("xdg-open /tmp/help.html\r\nended with exit code 4"));
    EXPECT_EQ(said, QStringList{u("xdg-open /tmp/help.html\r\nended with exit code 4")});
    EXPECT_FALSE(g().flags.errorOccurred);
}

TEST(OsWrappers, LongPath) {
    EXPECT_EQ(os::GetLongPath(u("/no/such/file")), u(""));
    EXPECT_EQ(os::GetLongPath(QDir::tempPath() + u("/./")), QDir::cleanPath(QDir::tempPath()));
}

TEST(FileTypes, Patterns) {
    struct Case {
        FileTypeSettings types;
        const char *indexable, *nonHtml;
    };
    FileTypeSettings defaults;
    defaults.htmlExtensions = u("html htm shtml");
    defaults.textExtensions = u("txt text csv");
    defaults.officeExtensions = u("pdf doc");
    defaults.indexHtmlFiles = defaults.indexTextFiles = defaults.indexOfficeFiles = true;
    FileTypeSettings off;
    FileTypeSettings single;
    single.textExtensions = u("txt");
    single.indexTextFiles = true;
    FileTypeSettings trailing;
    trailing.textExtensions = u("txt csv ");
    trailing.imageExtensions = u("png");
    trailing.indexTextFiles = true;  // images off: listed as non-HTML, not as indexable
    const Case cases[] = {
        {defaults, "*.html; *.htm; *.shtml; *.txt; *.text; *.csv; *.pdf; *.doc; ",
         "*.txt; *.text; *.csv; *.pdf; *.doc; "},
        {off, "", ""},
        {single, "*.txt; ", "*.txt; "},
        {trailing, "*.txt; *.csv; ", "*.txt; *.csv; *.png; "},
    };
    for (const Case &c : cases) {
        resetGlobals();
        g().fileTypes = c.types;
        EXPECT_EQ(fileTypes::IndexableFilePattern(), u(c.indexable));
        EXPECT_EQ(fileTypes::NonHtmlFilePattern(), u(c.nonHtml));
    }
}

// The extension the progress list's icon keys carry, for queued rows and outcomes alike.
TEST(FileTypes, IconExtension) {
    struct Case {
        const char *office, *text, *image, *address, *extension;
    };
    const Case cases[] = {
        {"pdf doc", "txt", "png", "http://h/a/Report.PDF", ".pdf"},
        {"pdf doc", "txt", "png", "/srv/site/notes.txt", ".txt"},
        {"pdf doc", "txt", "png", "http://h/feed.XML", ".xml"},       // always its own icon
        {"pdf doc", "txt", "png", "http://h/index.html", ""},         // HTML: no icon of its own
        {"pdf doc", "txt", "png", "http://h/a.pdf?x=1", ""},          // the query is part of it
        {"pdf doc", "txt", "png", "http://h/folder/", ""},
        {"pdf doc", "TXT", "png", "http://h/notes.txt", ""},          // the lists are case-sensitive
        {"pdf doc", "txt", "png", "http://h/odd.", ""},
        {"pdf doc", "txt", "", "http://h/odd.", "."},                 // an empty list holds the empty word
        {"pdf", "doc txt", "png", "http://h/b.doc", ".doc"},          // in any list, anywhere in it
        {"pdf do", "c txt", "png", "http://h/b.doc", ""},
    };
    for (const Case &c : cases) {
        resetGlobals();
        g().fileTypes.officeExtensions = u(c.office);
        g().fileTypes.textExtensions = u(c.text);
        g().fileTypes.imageExtensions = u(c.image);
        EXPECT_EQ(fileTypes::IconExtension(u(c.address)), u(c.extension)) << c.address;
    }
}

// The kernel's own files are judged by the file opened, not by the name or the folder that led
// to it: read by their own names, and put in a page's place by a symbolic link after the page
// was looked at (the look then passes, the open must not). A namespace file is one of the
// kernel's too. An ordinary file still reads.
TEST(RegularFile, TheFileOpenedIsJudgedNotItsName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString page = dir.filePath(u("page.html"));
    QByteArray bytes;
    QString why;
    test::writeFile(page, "plain text");
    ASSERT_TRUE(ReadRegularFile(page, 1024, &bytes, &why)) << why.toStdString();
    EXPECT_EQ(bytes, "plain text");

    const struct {
        const char *target;
        const char *reason;
    } cases[] = {
        {"/proc/self/environ", "a file of the kernel's proc file system"},
        {"/proc/self/status", "a file of the kernel's proc file system"},
        {"/proc/self/ns/net", "a file of the kernel's nsfs file system"},
        {"/sys/kernel/notes", "a file of the kernel's sysfs file system"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        const QString target = u(c.target);
        if (!QFileInfo::exists(target)) continue;
        EXPECT_FALSE(ReadRegularFile(target, 1 << 20, &bytes, &why));
        EXPECT_EQ(why, u(c.reason));
        EXPECT_TRUE(bytes.isEmpty());

        // Looked at as a regular file of the site, then swapped for a link to the kernel's file.
        test::writeFile(page, "plain text");
        ASSERT_TRUE(LookedAtUnlinkedFile(page, 1 << 20, &why));
        ASSERT_EQ(why, QString());
        const QString link = dir.filePath(u("swap"));
        ASSERT_TRUE(QFile::link(target, link));
        ASSERT_EQ(::rename(QFile::encodeName(link).constData(), QFile::encodeName(page).constData()), 0);
        EXPECT_FALSE(ReadRegularFile(page, 1 << 20, &bytes, &why, LookFirst::AlreadyDone));
        EXPECT_EQ(why, u(c.reason));
        EXPECT_TRUE(bytes.isEmpty());
        EXPECT_EQ(OpenRegularFile(page, 1 << 20, &why, nullptr, LookFirst::AlreadyDone), -1);
        EXPECT_EQ(why, u(c.reason));
        ASSERT_TRUE(QFile::remove(page));
    }
}
