// XML export of the indexes: the file's layout, the element choice, well-formed text.
#include <gtest/gtest.h>

#include "ExportFakes.h"
#include "generator/ExportXml.h"

#include <QXmlStreamReader>

namespace quill {
namespace {

using test::FreshExportState;
using test::ReadAll;
using test::SmallIndex;

// The page elements as a reader sees them: one list of (name, text) per page.
std::vector<std::vector<std::pair<QString, QString>>> ParseBack(const QString &xml, QString *error) {
    // Every <page> start opens a new list; every other start element but the root is kept with the
    // text readElementText gives, which also reads to its end tag.
    std::vector<std::vector<std::pair<QString, QString>>> pages;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) continue;
        if (r.name() == QLatin1String("page")) pages.emplace_back();
        else if (r.name() != QLatin1String("search_engine_index")) {
            const QString name = r.name().toString();
            pages.back().emplace_back(name, r.readElementText());
        }
    }
    // The error is set only when the reader met one, so a well-formed text leaves it empty.
    if (r.hasError()) *error = r.errorString();
    return pages;
}

TEST(ExportXml, AllElementsInTheirOrderAndWellFormed) {
    // The four flags stand for title, description, url and content_sample, in that order.
    const QString xml = exports::IndexesAsXml(SmallIndex(), {true, true, true, true});
    // The "&" of the address becomes "&amp;", "&nbsp;" is dropped, and "&eacute;", not an XML
    // reference, has its "&" escaped; &quot;, &lt; and &gt; stay.
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\"?>\r\n"
        "<search_engine_index>\r\n"
        "  <page>\r\n"
        "    <title>Fish, chips &amp; peas</title>\r\n"
        "    <description>A &quot;quoted&quot; title</description>\r\n"
        "    <url>http://site.test/a.asp?a=1&amp;b=2</url>\r\n"
        "    <content_sample>back\\\\slash &lt;b&gt; caf&amp;eacute;here</content_sample>\r\n"
        "  </page>\r\n"
        "  <page>\r\n"
        "    <title></title>\r\n"
        "    <description></description>\r\n"
        "    <url></url>\r\n"
        "    <content_sample></content_sample>\r\n"
        "  </page>\r\n"
        "  <page>\r\n"
        "    <title></title>\r\n"
        "    <description></description>\r\n"
        "    <url>b.txt</url>\r\n"
        "    <content_sample>plain w\u00f6rds</content_sample>\r\n"
        "  </page>\r\n"
        "</search_engine_index>\r\n");
    EXPECT_EQ(xml, expected);

    QString error;
    const auto pages = ParseBack(xml, &error);
    EXPECT_EQ(error, QString());
    ASSERT_EQ(pages.size(), 3u);
    // What a reader gets is what the page meant.
    EXPECT_EQ(pages[0][0].second, QStringLiteral("Fish, chips & peas"));
    EXPECT_EQ(pages[0][1].second, QStringLiteral("A \"quoted\" title"));
    EXPECT_EQ(pages[0][2].second, QStringLiteral("http://site.test/a.asp?a=1&b=2"));
}

TEST(ExportXml, ChosenElementsOnly) {
    struct Case {
        std::array<bool, 4> include;
        QStringList names;
    };
    // Elements keep the fixed title, description, url, content order; with none chosen each page
    // is still written, empty.
    const Case cases[] = {
        {{true, false, true, false}, {"title", "url"}},  // title before url, whatever the boxes
        {{false, false, false, true}, {"content_sample"}},
        {{false, false, false, false}, {}},
    };
    for (const Case &c : cases) {
        QString error;
        const auto pages = ParseBack(exports::IndexesAsXml(SmallIndex(), c.include), &error);
        EXPECT_EQ(error, QString());
        ASSERT_EQ(pages.size(), 3u);
        for (const auto &page : pages) {
            QStringList names;
            for (const auto &e : page) names << e.first;
            EXPECT_EQ(names, c.names);
        }
    }
    // An empty page is an open and a close tag on two lines.
    EXPECT_TRUE(exports::IndexesAsXml(SmallIndex(), {false, false, false, false})
                    .contains(QStringLiteral("  <page>\r\n  </page>\r\n")));
}

TEST(ExportXml, ElementTextIsWellFormed) {
    struct Case {
        QString stored, written;
    };
    // Lowercase "&nbsp;" is dropped and the five XML references kept. A numeric reference stays
    // only when well formed and allowed: "&#1;", "&#X41;", empty or signed digits and "&#x0x41;"
    // get their "&" escaped, while "&#x0041;" stays. Control character 7 is dropped but a tab
    // kept, a lone surrogate half dropped and a full pair kept.
    const Case cases[] = {
        {QStringLiteral("Fish&nbsp;&amp;&nbsp;chips"), QStringLiteral("Fish&amp;chips")},
        {QStringLiteral("Big&NBSP;title"), QStringLiteral("Big&amp;NBSP;title")},  // not the removed form
        {QStringLiteral("&lt;&gt;&quot;&apos;&amp;"), QStringLiteral("&lt;&gt;&quot;&apos;&amp;")},
        {QStringLiteral("&#233;&#xE9;&#xe9;"), QStringLiteral("&#233;&#xE9;&#xe9;")},
        {QStringLiteral("&#1;&#X41;&#;&#x;& &copy;"),
         QStringLiteral("&amp;#1;&amp;#X41;&amp;#;&amp;#x;&amp; &amp;copy;")},
        {QStringLiteral("&#+65;&# 65;&#x0x41;&#x0041;"), QStringLiteral("&amp;#+65;&amp;# 65;&amp;#x0x41;&#x0041;")},
        {QStringLiteral("a<b>c"), QStringLiteral("a&lt;b&gt;c")},
        {QStringLiteral("bell\x07tab\tend"), QStringLiteral("belltab\tend")},
        {QString(QChar(0xD800)) + QStringLiteral("x"), QStringLiteral("x")},
        {QStringLiteral("\U0001F600 ok"), QStringLiteral("\U0001F600 ok")},
        {QString(), QString()},
    };
    for (const Case &c : cases) {
        const QString written = exports::XmlElementText(c.stored);
        EXPECT_EQ(written, c.written) << c.stored.toStdString();
        // The text is wrapped in one element and read to its end, to prove it well formed.
        QXmlStreamReader r(QStringLiteral("<t>") + written + QStringLiteral("</t>"));
        while (!r.atEnd()) r.readNext();
        EXPECT_FALSE(r.hasError()) << c.stored.toStdString() << ": " << r.errorString().toStdString();
    }
}

TEST(ExportXmlDialog, FollowsStepFiveAndWritesTheFile) {
    auto s = FreshExportState();
    g().index = SmallIndex();
    // The indexed choices of wizard step 5 become the dialog's starting element choice.
    g().wizard.indexed = {true, false, true, false};
    ExportXmlModel m;
    m.load();
    EXPECT_EQ(m.include(), (std::array<bool, 4>{true, false, true, false}));

    // Cancelled: nothing written, the dialog stays.
    EXPECT_EQ(m.save(), ExportXmlModel::Outcome::StayOpen);
    ASSERT_EQ(s->files->calls.size(), 1);
    EXPECT_EQ(s->files->calls[0].filter, QStringLiteral("XML Files *.xml|*.xml"));
    EXPECT_EQ(s->files->calls[0].fileName, QStringLiteral("sitemap.xml"));

    // Ticking an element not indexed at step 5 exports its (empty) stored texts.
    m.setInclude(1, true);
    s->files->saveAnswers.push_back(s->path("map.xml"));
    EXPECT_EQ(m.save(), ExportXmlModel::Outcome::Close);
    EXPECT_EQ(ReadAll(s->path("map.xml")),
              exports::IndexesAsXml(SmallIndex(), {true, true, true, false}).toUtf8());
    EXPECT_TRUE(s->messages->shown.empty());

    // A file that cannot be written.
    s->files->saveAnswers.push_back(s->path("missing/map.xml"));
    // The folder does not exist, so the write fails with a message and the dialog stays.
    EXPECT_EQ(m.save(), ExportXmlModel::Outcome::StayOpen);
    ASSERT_EQ(s->messages->shown.size(), 1);
    EXPECT_EQ(s->messages->shown[0].text, QStringLiteral("Error saving file"));
}

}  // namespace
}  // namespace quill
