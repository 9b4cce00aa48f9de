#include <gtest/gtest.h>

#include "RoutineFakes.h"
#include "TestFiles.h"
#include "settings/Globals.h"
#include "settings/IndexScans.h"
#include "settings/PathRoutines.h"
#include "settings/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

using namespace quill;
using namespace quill::paths;
using namespace quill::indexScans;

namespace {
QString u(const char *s) { return QString::fromUtf8(s); }
}  // namespace

TEST(PathRoutines, SeparatorsAndParts) {
    EXPECT_EQ(ToForwardSlashes(u("")), u(""));
    EXPECT_EQ(ToForwardSlashes(u("a\\b/c")), u("a/b/c"));
    EXPECT_EQ(BackslashesToSlashes(u("a\\b/c")), u("a/b/c"));
    EXPECT_EQ(ToBackslashes(u("a\\b/c")), u("a\\b\\c"));
    EXPECT_EQ(StripQuery(u("p.php?a=1?b")), u("p.php"));
    EXPECT_EQ(StripQuery(u("p.php")), u("p.php"));

    const std::pair<const char *, const char *> names[] = {
        {"C:\\dir\\", ""}, {"page.htm", "page.htm"}, {"/home/me/a.html", "a.html"},
        {"http://h/d/x.pdf", "x.pdf"}, {"", ""},
    };
    for (const auto &[in, out] : names) EXPECT_EQ(FileNameFromPath(u(in)), u(out)) << in;

    const std::pair<const char *, const char *> folders[] = {
        {"", ""},
        {"C:/dir/file.css", ""},  // a Windows path: only "\" counts
        {"C:\\dir\\file.css", "C:\\dir\\"},
        {"C:\\dir\\", "C:\\dir\\"},
        {"/home/me/site/index.html", "/home/me/site/"},
        {"/home/me/site/", "/home/me/site/"},
        {"http://host/dir/a.htm", ""},
        {"file.css", ""},
    };
    for (const auto &[in, out] : folders) EXPECT_EQ(FolderOfPath(u(in)), u(out)) << in;
}

TEST(PathRoutines, AddressTests) {
    struct Case {
        const char *text;
        bool internet, notInternet, absolute, separator;
    };
    const Case cases[] = {
        {"http://", false, true, true, false},
        {"http://x", true, false, true, false},
        {"HTTPS://host/a", true, false, true, false},
        {" http://x", false, false, true, false},
        {"\thttp://x", false, true, true, false},  // only spaces are trimmed
        {"mailto:a", false, true, true, false},
        {"a\\\\b", false, true, true, false},
        {"\\a\\b", false, true, false, true},
        {"/about.html", false, true, false, true},  // root-relative link, not absolute
        {"sub/page.htm", false, true, false, false},
        {"", false, true, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsInternetAddress(u(c.text)), c.internet) << c.text;
        EXPECT_EQ(IsNotInternetAddress(u(c.text)), c.notInternet) << c.text;
        EXPECT_EQ(IsAbsoluteAddress(u(c.text)), c.absolute) << c.text;
        if (c.text[0] != '/') {
            EXPECT_EQ(IsRelativeAddress(u(c.text)), !c.absolute) << c.text;
        }
        EXPECT_EQ(IsPathSeparator(u(c.text)), c.separator) << c.text;
    }
    // A POSIX path stored for a page is a page on this disk, not a link relative to the search
    // page: neither absolute by the link rule nor relative.
    const std::pair<const char *, bool> relative[] = {
        {"/home/me/site/about.html", false}, {"/about.html", false}, {"/", false},
        {"//server/x.htm", true}, {"\\a\\b", true}, {"sub/page.htm", true}, {"file:///home/x", false},
        // A colon after a "/", "?" or "#" is part of the path, as a browser reads the link.
        {"wiki/Category:Birds.html", true}, {"./Talk:Main.html", true}, {"page.html?at=10:30", true},
        {"a#b:c", true}, {"Talk:Main.html", false}, {"C:\\site\\a.htm", false}, {"x-y.z+1:rest", false},
    };
    for (const auto &[text, isRelative] : relative) EXPECT_EQ(IsRelativeAddress(u(text)), isRelative) << text;
}

TEST(PathRoutines, BackslashInLocalFileNames) {
    // A "\" separates in Windows paths, web addresses and relative links; in a local POSIX path
    // or its file URL it is a character of the file name.
    struct Case {
        const char *address;
        bool separates;
        const char *fileName;
    };
    const Case cases[] = {
        {"/srv/site/back\\slash.html", false, "back\\slash.html"},
        {"/srv/a\\b/c.html", false, "c.html"},
        {"file:///srv/site/back\\slash.html", false, "back\\slash.html"},
        {"FILE://localhost/srv/back\\slash.html", false, "back\\slash.html"},
        {"file:///C|/site\\a.htm", true, "a.htm"},
        {"file:///C:/site\\a.htm", true, "a.htm"},
        {"file://server/share\\a.htm", true, "a.htm"},
        {"C:\\site\\a.htm", true, "a.htm"},
        {"\\\\server\\share\\a.htm", true, "a.htm"},
        {"//server/x\\a.htm", true, "a.htm"},
        {"http://host/dir\\a.htm", true, "a.htm"},
        {"docs\\a.htm", true, "a.htm"},
        {"", true, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BackslashSeparates(u(c.address)), c.separates) << c.address;
        EXPECT_EQ(FileNameFromPath(u(c.address)), u(c.fileName)) << c.address;
    }
}

// A file name's spelling in a link: bytes that are no UTF-8 escaped, and a "%" that would read
// as such an escape or as "%25" escaped itself, so that no two names share a spelling whatever
// other names a site holds. A name without either keeps its form.
TEST(PathRoutines, EachFileNameHasASpellingOfItsOwn) {
    const std::pair<QByteArray, const char *> names[] = {
        {"caf\xe9.html", "caf%E9.html"},
        {"caf%E9.html", "caf%25E9.html"},
        {"caf%25E9.html", "caf%2525E9.html"},
        {"lit%E9.html", "lit%25E9.html"},
        {"100%A0off.html", "100%25A0off.html"},
        {"a%25.html", "a%2525.html"},
        {"bad\xff\xfe%FF.html", "bad%FF%FE%25FF.html"},
        {"%\xe9", "%%E9"},
        // A "?" would begin a query: it is escaped, and so is a "%" that reads as its escape.
        {"why?.html", "why%3F.html"},
        {"why%3F.html", "why%253F.html"},
        // Only what reads as one of those escapes changes.
        {"pct%41.html", "pct%41.html"},
        {"low%e9.html", "low%e9.html"},
        {"half%E", "half%E"},
        {"end%", "end%"},
        {"caf\xc3\xa9.html", "caf\xc3\xa9.html"},
        {"plain.html", "plain.html"},
    };
    std::set<QString> spellings;
    for (const auto &[bytes, spelling] : names) {
        const QString name = FileNameFromBytes(bytes);
        EXPECT_EQ(RawBytesEscaped(name), QString::fromUtf8(spelling)) << bytes.toStdString();
        EXPECT_TRUE(spellings.insert(RawBytesEscaped(name)).second) << bytes.toStdString();
    }
}

TEST(PathRoutines, FileUrlRoundTrips) {
    // Local path <-> file URL, both ways, in the POSIX form and the Windows forms of old files.
    const std::pair<const char *, const char *> pairs[] = {
        {"/home/me/site/index.html", "file:///home/me/site/index.html"},
        {"/home/me/my site/a b.htm", "file:///home/me/my site/a b.htm"},
        {"/a", "file:///a"},
        {"C:\\site\\a.htm", "file:///C|/site/a.htm"},
        {"c:\\a", "file:///c|/a"},
        {"\\\\server\\share\\x.htm", "file://server/share/x.htm"},
        {"\\\\server", "file://server"},
    };
    for (const auto &[path, url] : pairs) {
        EXPECT_EQ(FileUrlFromPath(u(path)), u(url)) << path;
        EXPECT_EQ(LocalPathFromUrl(u(url)), u(path)) << url;
    }
    // One-way forms.
    const std::pair<const char *, const char *> toUrl[] = {
        {"C:\\", "C:\\"},
        {"\\\\server\\", "file://server"},  // a separator that ends the path adds nothing
        {"http://h/a\\b", "http://h/a/b"},
        {"sub\\page.htm", "sub/page.htm"},
        {"file:///home/x", "file:///home/x"},
    };
    for (const auto &[in, out] : toUrl) EXPECT_EQ(FileUrlFromPath(u(in)), u(out)) << in;
    const std::pair<const char *, const char *> toPath[] = {
        {"FILE:///D|/x/y.pdf", "D:\\x\\y.pdf"},
        {"file:///C:/site/a.htm", "C:\\site\\a.htm"},
        {"file://ab", "ab"},
        {"file://", "file://"},
        {"http://host/a", "http://host/a"},
        {"File:///home/me/a.html", "/home/me/a.html"},
        // "localhost" names this machine: no Windows share.
        {"file://localhost/home/me/a.html", "/home/me/a.html"},
        {"FILE://LocalHost/etc/", "/etc/"},
        {"file://localhost/C|/site/a.htm", "C:\\site\\a.htm"},
        {"file://localhostx/a", "\\\\localhostx\\a"},
    };
    for (const auto &[in, out] : toPath) EXPECT_EQ(LocalPathFromUrl(u(in)), u(out)) << in;
}

TEST(PathRoutines, FileExistsWithWildcards) {
    QTemporaryDir dir;
    QFile f(dir.filePath(u("report.pdf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(FileExists(dir.filePath(u("report.pdf"))));
    EXPECT_TRUE(FileExists(dir.filePath(u("*.pdf"))));
    EXPECT_TRUE(FileExists(dir.filePath(u("rep?rt.*"))));
    EXPECT_FALSE(FileExists(dir.filePath(u("*.doc"))));
    EXPECT_FALSE(FileExists(dir.filePath(u("missing.pdf"))));
    EXPECT_FALSE(FileExists(u("")));
}

// A help page opened with the message boxes and the shell recorded.
class HelpPage : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        g().ports.messages = messages;
        g().ports.shell = shell;
    }
    std::shared_ptr<test::RecordingMessagePort> messages = std::make_shared<test::RecordingMessagePort>();
    std::shared_ptr<test::RecordingShellPort> shell = std::make_shared<test::RecordingShellPort>();
};

TEST_F(HelpPage, FailureIsShownOnce) {
    OpenHelpPage(u("no-such-page.html"));
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_EQ(messages->shown[0].title, u("Quillmaze"));
    EXPECT_EQ(messages->shown[0].text,
              u("The help file could not be opened in your default browser.\r\n"
                "You may need to reinstall the application."));
    EXPECT_TRUE(shell->opened.isEmpty());
}

// A help page the opener took but whose browser gave up later is a failure too, said once with
// the command and how it ended, as Preview says it; so is an opener that fails at once. Both say
// the browser failed, not the installation (the help file is there). Neither touches
// ErrorOccurred, which a crawl running meanwhile reads.
TEST_F(HelpPage, FailingLaterIsShownOnceWithHowTheOpenerEnded) {
    const QString help = QCoreApplication::applicationDirPath() + u("/Help/");
    QDir().mkpath(help);
    const QString page = u("late-failure-%1.html").arg(QCoreApplication::applicationPid());
    test::writeFile(help + page, "<p>help</p>");
    OpenHelpPage(page);
    QFile::remove(help + page);
    QDir().rmdir(help);  // only when the test made it
    ASSERT_EQ(shell->opened.size(), 1);
    EXPECT_TRUE(messages->shown.isEmpty()) << "the opener took it";
    ASSERT_TRUE(shell->later);
    shell->later(u("xdg-open file:///x/Help/w7.html\r\nended with exit code 4: no browser"));
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_EQ(messages->shown[0].text,
              u("The help file could not be shown: your default browser could not be started.\r\n\r\n"
                "xdg-open file:///x/Help/w7.html\r\nended with exit code 4: no browser"));
    EXPECT_EQ(messages->shown[0].icon, MessagePort::Icon::Exclamation);
    EXPECT_FALSE(g().flags.errorOccurred);

    messages->shown.clear();
    shell->succeed = false;
    shell->failure = u("xdg-open file:///x/Help/w7.html\r\nended with exit code 3");
    QDir().mkpath(help);
    test::writeFile(help + page, "<p>help</p>");
    OpenHelpPage(page);
    QFile::remove(help + page);
    QDir().rmdir(help);
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_EQ(messages->shown[0].text,
              u("The help file could not be shown: your default browser could not be started.\r\n\r\n"
                "xdg-open file:///x/Help/w7.html\r\nended with exit code 3"));
    EXPECT_FALSE(g().flags.errorOccurred);
}

TEST(IndexScans, LocalRelativeAndCredentialScans) {
    resetGlobals();
    EXPECT_FALSE(AnyLocalFilePages());
    EXPECT_EQ(CountRelativePages(), 0);
    EXPECT_FALSE(AnyPagesWithCredentials());

    auto add = [](const char *url) {
        IndexTable::Record r;
        r[IndexTable::Key] = u(url);
        r[IndexTable::Url] = u(url);
        g().index.append(r);
    };
    add("file:///home/me/a.htm");
    add("FILE:///C|/a.htm");
    add("http://host/b.htm");
    IndexTable::Record removed;
    removed[IndexTable::Key] = u("(removed)");
    g().index.append(removed);
    add("sub/page.htm");
    add("HTTP://user:secret@HOST/");

    EXPECT_TRUE(AnyLocalFilePages());
    EXPECT_EQ(CountLocalFilePages(), 1);
    EXPECT_TRUE(AnyRelativePages());
    EXPECT_EQ(CountRelativePages(), 2);
    EXPECT_TRUE(AnyPagesWithCredentials());
    StripPageCredentials();
    EXPECT_EQ(g().index.field(6, IndexTable::Url), u("http://HOST/"));
    EXPECT_EQ(g().index.field(3, IndexTable::Url), u("http://host/b.htm"));
    EXPECT_FALSE(AnyPagesWithCredentials());
}

TEST(IndexScans, CredentialStripping) {
    const std::pair<const char *, const char *> cases[] = {
        {"http://user:pw@host/a.htm", "http://host/a.htm"},
        {"HTTPS://user:pw@host:81/a.htm", "https://host:81/a.htm"},
        {"http://user:p@ss@host/", "http://host/"},
        {"https://host:81/a.htm", "https://host:81/a.htm"},  // a port is no password
        {"http://user@host/", "http://user@host/"},          // no password
        // An "@" past the host belongs to the path or query: the address must stay the same.
        {"http://host:81/mail@x.htm", "http://host:81/mail@x.htm"},
        {"http://host/a?u=b:c@d", "http://host/a?u=b:c@d"},
        {"ftp://user:pw@host/", "ftp://user:pw@host/"},
    };
    for (const auto &[in, out] : cases) {
        EXPECT_EQ(WithoutCredentials(u(in)), u(out)) << in;
        EXPECT_EQ(HasCredentials(u(in)), QString::fromUtf8(in) != QString::fromUtf8(out)) << in;
    }
}

// What a result link may be: a stored address whose scheme a browser would run as script is
// made a relative path, an empty one (the start folder's own page) is "./", every other one stays
// as it is.
TEST(PathRoutines, SafeResultLinks) {
    const std::pair<const char *, const char *> cases[] = {
        {"http://site/a.html", "http://site/a.html"},
        {"HTTPS://site/", "HTTPS://site/"},
        {"file:///home/me/a.html", "file:///home/me/a.html"},
        {"docs/a.html", "docs/a.html"},
        {"/root/a.html", "/root/a.html"},
        {"", "./"},
        {"javascript:alert(1)", "./javascript:alert(1)"},
        {"javascript&colon;top['x']=1", "./javascript&colon;top['x']=1"},
        {" &#x6A;avascript:x", "./ &#x6A;avascript:x"},
        {"java&NewLine;script:x", "./java&NewLine;script:x"},
        {"data:text/html,<b>", "./data:text/html,<b>"},
        {"C:\\site\\a.htm", "./C:\\site\\a.htm"},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(SafeResultLink(u(in)), u(out)) << in;
}
