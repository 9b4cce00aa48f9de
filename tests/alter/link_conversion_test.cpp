/*
 * Tests how page addresses in an IndexTable are counted, reported and rewritten, for absolute
 * local-file links and for relative links. Each test first calls test::freshToolState(), which
 * returns a port that records the messages the tools show, so the expected texts can be compared
 * afterwards. The urls helper builds tables straight from address lists. The RelToAbsModel tests
 * cover the preview rows, the prefix check and what ok() writes back into the table.
 */
#include "ToolTestSupport.h"
#include "alter/LinkConversion.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::alter;

namespace {

// Each address becomes a record titled "Page n" (n counts from 1) with the fixed fields "T", "D"
// and "C", so whole records can be compared after a conversion.
IndexTable urls(const QStringList &list) {
    IndexTable t;
    for (int i = 0; i < list.size(); ++i)
        t.append({QStringLiteral("Page %1").arg(i + 1), list[i], "T", "D", "C"});
    return t;
}

}  // namespace

TEST(LinkConversion, CountsAndTestReports) {
    auto port = test::freshToolState();
    // The mix covers upper and lower case schemes, a bare word, slash and backslash paths, a host
    // without a scheme, drive letters and a UNC path. Only one of these counts as a local-file
    // page and five count as relative.
    IndexTable t = urls({"file:///site/a.html", "FILE:///C:/site/a.html", "file", "docs/a.html",
                         "/docs/b.html", "docs\\c.html", "www.site.com/d.html", "http://x/y",
                         "C:\\site\\a.html", "\\\\server\\share"});
    // A record that holds only a title and empty fields stands for a removed page.
    t.append({"(removed)", {}, {}, {}, {}});
    EXPECT_EQ(CountLocalFilePages(t), 1);
    // "file" has no colon; the removed page's empty address. "/docs/b.html" is a page on this disk.
    EXPECT_EQ(CountRelativePages(t), 5);
    // The Test* functions only report their counts through the port. The second pair runs on a
    // table with nothing to convert, which gives the "no ..." wording instead of "0".
    TestConvertAbsoluteLinks(t);
    TestConvertRelativeLinks(t);
    TestConvertAbsoluteLinks(urls({"http://a"}));
    TestConvertRelativeLinks(urls({"http://a"}));
    EXPECT_EQ(port->texts(), QStringList({"There are 1 absolute links pointing to Hard Disk/CD/DVD.",
                                          "There are 5 relative links.",
                                          "There are no absolute links pointing to Hard Disk/CD/DVD.",
                                          "There are no relative links."}));
}

// The callback stands in for the dialog, and shown counts how often each Convert* function would
// open it.
TEST(LinkConversion, AppliesOpenTheirDialogOnlyWithSomethingToConvert) {
    test::freshToolState();
    int shown = 0;
    const auto show = [&] { ++shown; };
    ConvertAbsoluteLinks(urls({"http://a"}), show);
    ConvertRelativeLinks(urls({"http://a"}), show);
    EXPECT_EQ(shown, 0);
    ConvertAbsoluteLinks(urls({"file:///a.html"}), show);
    ConvertRelativeLinks(urls({"a.html"}), show);
    EXPECT_EQ(shown, 2);
}

// Page 3 is removed and page 4 is already absolute, so only a, c and e appear. f is page 6, which
// lies beyond the preview.
TEST(RelToAbs, PreviewFollowsThePrefix) {
    test::freshToolState();
    IndexTable t = urls({"a.html", "b.html", "c.html", "http://site/d.html", "e.html", "f.html"});
    t.page(2) = {"(removed)", {}, {}, {}, {}};
    RelToAbsModel m(t);
    EXPECT_EQ(m.prefix(), "http://");
    EXPECT_EQ(m.selectionStart, 0);
    EXPECT_EQ(m.selectionLength, 7);
    // Pages 1 to 5 only; the removed and the absolute address are not previewed.
    EXPECT_EQ(m.rows(), QStringList({"http://a.html", "http://c.html", "http://e.html"}));
    m.setPrefix("https://www.site.com/");
    EXPECT_EQ(m.rows(), QStringList({"https://www.site.com/a.html", "https://www.site.com/c.html",
                                     "https://www.site.com/e.html"}));
}

// ok() writes into t directly and returns how many addresses changed. The checks run after the
// model has gone out of scope.
TEST(RelToAbs, OkPrefixesRelativeAddressesOnly) {
    auto port = test::freshToolState();
    IndexTable t = urls({"a.html", "http://site/b.html", "docs/c.html"});
    t.append({"(removed)", {}, {}, {}, {}});
    {
        RelToAbsModel m(t);
        m.setPrefix("http://site/");
        EXPECT_EQ(m.ok(), 2);
    }
    // The whole record is compared to show that only the address field changed.
    EXPECT_EQ(t.page(1), (IndexTable::Record{"Page 1", "http://site/a.html", "T", "D", "C"}));
    EXPECT_EQ(t.page(2)[IndexTable::Url], "http://site/b.html");
    EXPECT_EQ(t.page(3)[IndexTable::Url], "http://site/docs/c.html");
    EXPECT_EQ(t.page(4), (IndexTable::Record{"(removed)", {}, {}, {}, {}}));
    EXPECT_EQ(port->texts(), QStringList({"2 link(s) were converted."}));
}

// A colon after a "/" belongs to the path: wiki and API pages stored so are relative links.
TEST(RelToAbs, APageWithAColonInItsPathIsARelativeLink) {
    test::freshToolState();
    // In "mailto:me@site" and "Help:x.html" the colon comes before any "/", so both count as
    // absolute and keep their addresses.
    IndexTable t = urls({"wiki/Category:Birds.html", "./Talk:Main.html", "mailto:me@site", "Help:x.html"});
    EXPECT_EQ(CountRelativePages(t), 2);
    RelToAbsModel m(t);
    m.setPrefix("http://site/");
    EXPECT_EQ(m.ok(), 2);
    EXPECT_EQ(t.page(1)[IndexTable::Url], "http://site/wiki/Category:Birds.html");
    EXPECT_EQ(t.page(3)[IndexTable::Url], "mailto:me@site");
    EXPECT_EQ(t.page(4)[IndexTable::Url], "Help:x.html");
}

// A prefix that is empty or only a scheme would leave every relative link broken ("http://"
// followed by "docs/a.html"): OK refuses it, says why, and changes nothing.
TEST(RelToAbs, RefusesAPrefixThatLeadsNowhere) {
    // refused says whether PrefixProblem reports a problem for the prefix. When it does, ok()
    // returns -1.
    struct Case {
        const char *prefix;
        bool refused;
    };
    const Case cases[] = {
        {"", true},          {"   ", true},         {"http://", true},           {"https://", true},
        {"HTTP://", true},   {"file:///", true},    {"ftp:", true},              {" http:// ", true},
        {"http://site/", false}, {"https://www.site.com/docs/", false}, {"/site/", false},
        {"www.site.com/", false},
    };
    for (const Case &c : cases) {
        // A fresh port for each case means shown holds exactly the one message from that ok()
        // call.
        auto port = test::freshToolState();
        IndexTable t = urls({"docs/a.html", "http://site/b.html"});
        RelToAbsModel m(t);
        m.setPrefix(QString::fromLatin1(c.prefix));
        EXPECT_EQ(!RelToAbsModel::PrefixProblem(m.prefix()).isEmpty(), c.refused) << c.prefix;
        EXPECT_EQ(m.ok(), c.refused ? -1 : 1) << c.prefix;
        // An accepted prefix is joined to the address as it stands, so "/site/" gives
        // "/site/docs/a.html".
        EXPECT_EQ(t.page(1)[IndexTable::Url], c.refused ? QString("docs/a.html") : c.prefix + QString("docs/a.html"))
            << c.prefix;
        EXPECT_EQ(t.page(2)[IndexTable::Url], "http://site/b.html");
        ASSERT_EQ(port->shown.size(), 1) << c.prefix;
        if (c.refused) {
            EXPECT_EQ(port->shown[0].icon, MessagePort::Icon::Exclamation);
            EXPECT_TRUE(port->shown[0].text.contains("for example http://www.example.com/")) << c.prefix;
        } else {
            EXPECT_EQ(port->shown[0].text, "1 link(s) were converted.");
        }
    }
    EXPECT_EQ(RelToAbsModel::PrefixProblem("http://"),
              "\"http://\" is only the beginning of an address: the links would lead nowhere.\r\n"
              "Enter the address of the folder the relative links start from, for example http://www.example.com/.");
}
