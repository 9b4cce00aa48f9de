#include <gtest/gtest.h>

#include "ConfigFakes.h"
#include "settings/Globals.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace quill;
using namespace quill::userSettings;

namespace {

QSettings rawStore() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "Quillmaze", "Quillmaze");
}

// Every test starts from an empty store in the test's own folder.
void emptyStore() {
    QSettings s = rawStore();
    s.clear();
    s.sync();
    settingstest::freshState();
}

}  // namespace

TEST(SettingsStore, LivesInTheIsolatedUserFolder) {
    emptyStore();
    WriteSetting(Options, "UserAgent", "Agent; with, commas = and \"quotes\"");
    const QString file = rawStore().fileName();
    EXPECT_TRUE(file.startsWith(QDir::homePath())) << file.toStdString();
    EXPECT_TRUE(file.endsWith("Quillmaze/Quillmaze.ini")) << file.toStdString();
    EXPECT_EQ(UserAgent(), "Agent; with, commas = and \"quotes\"");
    EXPECT_EQ(ReadSetting(Options, "Missing", "dflt"), "dflt");
    EXPECT_EQ(ReadSetting("Translation", "01"), "");

    DeleteSection(Options);
    EXPECT_EQ(UserAgent(), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)");
}

TEST(SettingsStore, HandEditedListValueReadsAsText) {
    emptyStore();
    {
        QFile f(rawStore().fileName());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(f).absolutePath()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Options]\nText%20Files=txt, text\n");
    }
    EXPECT_EQ(ReadSetting(Options, "Text Files"), "txt, text");
}

TEST(SettingsStore, NumbersAndTipSwitches) {
    emptyStore();
    EXPECT_EQ(WordIndexHeaderFooter(), 1);
    for (auto [stored, expected] : std::initializer_list<std::pair<const char *, std::optional<int>>>{
             {"0", 0}, {" 1 ", 1}, {"abc", std::nullopt}, {"70000", std::nullopt}, {"", std::nullopt}}) {
        WriteSetting(Options, "WordIndexHeaderFooter", stored);
        EXPECT_EQ(WordIndexHeaderFooter(), expected) << stored;
    }
    for (const QString &key : TipKeys()) {
        EXPECT_TRUE(TipEnabled(key)) << key.toStdString();
        DisableTip(key);
        EXPECT_FALSE(TipEnabled(key));
        WriteSetting(Options, key, "yes");  // only the exact "Yes" is on
        EXPECT_FALSE(TipEnabled(key));
    }
}

// The connections a crawl keeps to one server: a whole number from 1 up, at most 16; anything
// else gives 4.
TEST(SettingsStore, ConnectionsPerHost) {
    emptyStore();
    EXPECT_EQ(ConnectionsPerHost(), 4);
    for (auto [stored, expected] : std::initializer_list<std::pair<const char *, int>>{
             {"1", 1}, {" 2 ", 2}, {"16", 16}, {"17", 16}, {"0", 4}, {"-3", 4}, {"many", 4}, {"", 4}}) {
        WriteSetting(Options, "ConnectionsPerHost", stored);
        EXPECT_EQ(ConnectionsPerHost(), expected) << stored;
    }
}

TEST(SettingsStore, FileTypeLists) {
    struct Case {
        const char *name;
        QList<std::pair<const char *, const char *>> stored;
        bool html, text, office, image, all;
        const char *htmlList, *imageList;
    };
    const Case cases[] = {
        {"nothing stored", {}, true, true, true, false, false, defaults::HtmlFiles, ""},
        {"images on with their default list", {{"Index Image Files", "Yes"}}, true, true, true, true, false, defaults::HtmlFiles, defaults::ImageFiles},
        {"lower-case yes is off", {{"Index HTML Files", "yes"}, {"HTML Files", "html"}}, false, true, true, false, false, "", ""},
        {"own lists, index all", {{"HTML Files", "html php"}, {"Image Files", "png"}, {"Index All", "Yes"}}, true, true, true, false, true, "html php", ""},
        {"everything off", {{"Index HTML Files", "No"}, {"Index Text Files", "No"}, {"Index Office Files", ""}}, false, false, false, false, false, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emptyStore();
        for (auto [key, value] : c.stored) WriteSetting(Options, key, value);
        userSettings::LoadFileTypeSettings();
        const FileTypeSettings &ft = g().fileTypes;
        EXPECT_EQ(ft.indexHtmlFiles, c.html);
        EXPECT_EQ(ft.indexTextFiles, c.text);
        EXPECT_EQ(ft.indexOfficeFiles, c.office);
        EXPECT_EQ(ft.indexImageFiles, c.image);
        EXPECT_EQ(ft.indexAll, c.all);
        EXPECT_EQ(ft.htmlExtensions, c.htmlList);
        EXPECT_EQ(ft.imageExtensions, c.imageList);
        EXPECT_EQ(ft.textExtensions, c.text ? "txt text csv" : "");
        EXPECT_EQ(ft.officeExtensions, c.office ? QString(defaults::OfficeFiles) : QString());
    }
}

TEST(SettingsStore, IgnoredTags) {
    const std::pair<const char *, QStringList> cases[] = {
        {nullptr, {"SCRIPT", "STYLE", "NOSCRIPT", "NOFRAMES", "NOINDEX", ""}},
        {"script", {"SCRIPT", ""}},
        {"script  style", {"SCRIPT", "", "STYLE", ""}},  // the parser skips the empty name
        {" script", {"", "SCRIPT", ""}},
        {"script style  ", {"SCRIPT", "STYLE", "", ""}},
        {"script ", {"SCRIPT", ""}},
        {" ", {""}},
        {"", {"(void)"}},
        {"Script sTyle", {"SCRIPT", "STYLE", ""}},
    };
    for (const auto &[stored, expected] : cases) {
        emptyStore();
        if (stored) WriteSetting(Options, "Ignored Tags", stored);
        userSettings::ReadIgnoredTags();
        EXPECT_EQ(g().ignoredTags, expected) << (stored ? stored : "(missing)");
    }
}

TEST(SettingsStore, EventAttributes) {
    emptyStore();
    InitSettings();
    const QStringList &a = g().eventAttributes;
    ASSERT_EQ(a.size(), 15);
    EXPECT_EQ(a.first(), "onClick");
    EXPECT_EQ(a[2], "onMouseOver");
    EXPECT_EQ(a.last(), "onselectstart");
}

TEST(SettingsStore, StripAddressCredentials) {
    const std::pair<const char *, const char *> cases[] = {
        {"http://me:secret@www.example.com/a/b.html", "http://www.example.com/a/b.html"},
        {"https://me@example.com", "https://example.com"},
        {"http://a:b@c@example.com:8080/x?mail=a@b", "http://example.com:8080/x?mail=a@b"},
        {"http://example.com/people/@me", "http://example.com/people/@me"},
        {"ftp://u:p@host/", "ftp://host/"},
        {"C:\\Sites\\me@home\\index.htm", "C:\\Sites\\me@home\\index.htm"},
        {"/home/me/site@2/index.html", "/home/me/site@2/index.html"},
        {"", ""},
    };
    for (auto [in, out] : cases) EXPECT_EQ(StripAddressCredentials(in), out) << in;
}

namespace {

void addAddress(const QString &address) {
    g().wizard.startAddress = address;
    AddRecentAddress();
}

QStringList loaded() {
    LoadRecentAddresses();
    return g().wizard.recentAddresses;
}

}  // namespace

TEST(SettingsStore, RecentAddressRing) {
    emptyStore();
    EXPECT_TRUE(loaded().isEmpty());

    addAddress("http://a.org/");
    addAddress("http://b.org/");
    addAddress("http://a.org/");  // already remembered
    addAddress("http://A.org/");  // another case is another address
    EXPECT_EQ(loaded(), (QStringList{"http://A.org/", "http://b.org/", "http://a.org/"}));

    // Empty and blank boxes are never remembered, not even when the ring is full.
    for (int i = 4; i <= 8; ++i) addAddress(QString("http://%1.org/").arg(i));
    ASSERT_EQ(loaded().size(), 8);
    addAddress("");
    addAddress("   ");
    EXPECT_EQ(loaded().size(), 8);
    EXPECT_EQ(ReadSetting(Recent, "1"), "http://a.org/");
    EXPECT_EQ(ReadSetting(Recent, "Next"), "1");

    // A ninth address takes the oldest slot.
    addAddress("http://nine.org/");
    EXPECT_EQ(ReadSetting(Recent, "1"), "http://nine.org/");
    EXPECT_EQ(loaded().first(), "http://nine.org/");
    EXPECT_EQ(loaded().last(), "http://b.org/");

    // User names and passwords are never stored, and the stripped address counts as the same.
    addAddress("http://me:pw@secure.org/login/");
    addAddress("http://secure.org/login/");
    EXPECT_EQ(loaded().first(), "http://secure.org/login/");
    EXPECT_EQ(loaded().count("http://secure.org/login/"), 1);
    QFile ini(rawStore().fileName());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray stored = ini.readAll();
    EXPECT_TRUE(stored.contains("secure.org"));
    EXPECT_FALSE(stored.contains("me:pw"));
}

TEST(SettingsStore, RecentAddressOrderAndHandEditedNext) {
    emptyStore();
    for (int k = 1; k <= 8; ++k) WriteSetting(Recent, QString::number(k), QString("k%1").arg(k));
    WriteSetting(Recent, "Next", "5");
    EXPECT_EQ(loaded(), (QStringList{"k4", "k3", "k2", "k1", "k8", "k7", "k6", "k5"}));

    WriteSetting(Recent, "3", "");
    EXPECT_EQ(loaded(), (QStringList{"k4", "k2", "k1", "k8", "k7", "k6", "k5"}));

    // A "Next" that names no slot starts the ring again at slot 1.
    for (const char *next : {"abc", "0", "9", "-2"}) {
        WriteSetting(Recent, "Next", next);
        EXPECT_EQ(loaded().first(), "k8") << next;
    }
    addAddress("http://new.org/");
    EXPECT_EQ(ReadSetting(Recent, "1"), "http://new.org/");
    EXPECT_EQ(ReadSetting(Recent, "Next"), "2");
    EXPECT_EQ(rawStore().allKeys().filter("Recent/").size(), 9);  // no stray key written

    RefreshRecentAddresses();
    EXPECT_EQ(g().wizard.recentAddresses.first(), "http://new.org/");
}

// A store that cannot be written: each change holds in memory for the rest of the run, the
// failure is said once, with the file and the reason, and the next change once the store can be
// written again saves everything kept; a later failure is said again. Root writes whatever a
// folder's mode says, so the cases for every user make the folder a file, or the file a folder.
TEST(SettingsStore, AStoreThatCannotBeWrittenSaysSoOnceAndKeepsTheChanges) {
    const QString isolated = QDir::homePath() + "/config";
    const auto restore = qScopeGuard([&] { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, isolated); });
    QTemporaryDir dir;
    struct Case {
        QString folder, reason;
        std::function<void()> close, open;
    };
    const QString afile = dir.filePath("afile"), iniFolder = dir.filePath("ini-folder/config/Quillmaze/Quillmaze.ini"),
                  closed = dir.filePath("closed/config/Quillmaze");
    QList<Case> cases{
        {afile + "/config", "Not a directory",
         [&] {
             QDir(afile).removeRecursively();
             QFile f(afile);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         [&] { ASSERT_TRUE(QFile::remove(afile)); }},
        {dir.filePath("ini-folder/config"), "Is a directory",
         [&] {
             QFile::remove(iniFolder);
             ASSERT_TRUE(QDir().mkpath(iniFolder));
         },
         [&] { ASSERT_TRUE(QDir().rmdir(iniFolder)); }},
    };
    if (::geteuid() != 0)
        cases.append({dir.filePath("closed/config"), "Permission denied",
                      [&] {
                          ASSERT_TRUE(QDir().mkpath(closed));
                          ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0555), 0);
                      },
                      [&] { ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0755), 0); }});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const auto log = settingstest::freshState();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, c.folder);
        const QString file = c.folder + "/Quillmaze/Quillmaze.ini";
        const std::string said = ("Quillmaze: The settings could not be saved to " + file + ": " + c.reason).toStdString();
        c.close();

        WriteSetting(Options, "UserAgent", "Agent/2");
        WriteSetting(Recent, "1", "http://kept.org/");
        ASSERT_EQ(log->lines().size(), 1) << log->lines().join('|').toStdString();
        EXPECT_EQ(log->lines().first().toStdString(), said);
        EXPECT_EQ(log->icons().first(), MessagePort::Icon::Exclamation);
        EXPECT_EQ(UserAgent(), "Agent/2");
        EXPECT_EQ(ReadSetting(Recent, "1"), "http://kept.org/");
        DeleteSection(Recent);
        EXPECT_EQ(ReadSetting(Recent, "1", "gone"), "gone");
        EXPECT_EQ(log->lines().size(), 1);

        c.open();
        WriteSetting(Options, "Index All", "Yes");
        EXPECT_EQ(log->lines().size(), 1);
        {
            const QSettings saved(file, QSettings::IniFormat);
            EXPECT_EQ(saved.value("Options/UserAgent").toString(), "Agent/2");
            EXPECT_EQ(saved.value("Options/Index All").toString(), "Yes");
            EXPECT_FALSE(saved.contains("Recent/1"));
        }

        c.close();
        WriteSetting(Options, "UserAgent", "Agent/3");
        ASSERT_EQ(log->lines().size(), 2);
        EXPECT_EQ(log->lines().last().toStdString(), said);
        EXPECT_EQ(UserAgent(), "Agent/3");
    }
}
