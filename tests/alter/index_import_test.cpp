#include "../indexer/IndexerTestSupport.h"
#include "ToolTestSupport.h"
#include "alter/AlterIndexes.h"
#include "alter/IndexImport.h"
#include "generator/ExportFile.h"
#include "generator/ExportIndexes.h"
#include "generator/ExportXml.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quill;
using namespace quill::alter;

namespace {

QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes) {
    const QString path = dir.filePath("qmzexport.txt");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

struct Tree {
    bool built = false;
    QList<int> nodes;
    bool hidden = false;
};

ImportHooks hooksFor(const QString &path, Tree &tree, bool hasNodes = true) {
    ImportHooks h;
    h.chooseFile = [path] { return path; };
    h.treeHasNodes = [hasNodes] { return hasNodes; };
    h.buildTreeNodes = [&tree] { tree.built = true; };
    h.addTreeNode = [&tree](int n) { tree.nodes << n; };
    h.hideDialog = [&tree] { tree.hidden = true; };
    return h;
}

// The example site as the program indexes it from disk with relative links: four pages.
const IndexTable &exampleSite() {
    static const IndexTable site = [] {
        test::resetIndexerGlobals();
        g().wizard.startAddress = QStringLiteral(QUILL_SOURCE_DIR "/examples/site/index.html");
        g().wizard.useRelativeLinks = true;
        Crawler crawler;
        crawler.pumpIntervalMs = 0;
        crawler.Prepare();
        crawler.StartIndexing();
        IndexTable index = g().index;
        resetGlobals();
        return index;
    }();
    return site;
}

// A file's bytes as the export writes them: the text through the program's own export file.
QByteArray exported(const QString &text) {
    QTemporaryDir dir;
    const QString path = dir.filePath("export.txt");
    EXPECT_TRUE(exports::WriteExportFile(path, text));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}
QByteArray textExport(const IndexTable &index) { return exported(exports::IndexesAsText(index)); }
QByteArray csvExport(const IndexTable &index, const QString &box, bool header) {
    return exported(QChar(0xFEFF) + exports::IndexesAsCsv(index, exports::SeparatorFromBox(box), header));
}

// The pages as a spreadsheet saves them with every text cell quoted: the header's names too,
// an empty field bare, LF line ends and no byte-order mark.
QByteArray quotedCells(const IndexTable &index, QChar sep) {
    const auto cell = [](const QString &text) {
        return text.isEmpty() ? text : u'"' + QString(text).replace(u'"', QLatin1String("\"\"")) + u'"';
    };
    QStringList lines{QStringList{"\"URL\"", "\"Title\"", "\"Description\"", "\"Content\""}.join(sep)};
    for (int n = 1; n <= index.count(); ++n) {
        QStringList cells;
        for (int f = IndexTable::Url; f <= IndexTable::Content; ++f) cells << cell(index.page(n)[f]);
        lines << cells.join(sep);
    }
    return (lines.join(u'\n') + u'\n').toUtf8();
}

IndexTable tenPages() {
    IndexTable t;
    for (int i = 1; i <= 10; ++i) t.append({QStringLiteral("k%1").arg(i), "u", "t", "d", "c"});
    return t;
}

}  // namespace

TEST(IndexImport, AppendsRecordsAsTheyStand) {
    auto port = test::freshToolState();
    QTemporaryDir dir;
    const QString path = writeFile(dir, "a.html\r\nTitle &quot;A&quot;\r\n\r\nbody \\\\ text \r\n"
                                        "\r\n\r\n\r\n\r\n"
                                        "caf\xc3\xa9.html\r\nT\r\nD\r\nC\r\n");
    IndexTable t = tenPages();
    Tree tree;
    ImportSearchEngineIndexes(t, hooksFor(path, tree, false));
    ASSERT_EQ(t.count(), 13);
    EXPECT_EQ(t.page(11), (IndexTable::Record{"Imported Page 11: a.html", "a.html",
                                               "Title &quot;A&quot;", "", "body \\\\ text "}));
    EXPECT_EQ(t.page(12), (IndexTable::Record{"Imported Page 12: ", "", "", "", ""}));
    EXPECT_EQ(t.page(13)[IndexTable::Url], QString::fromUtf8("caf\xc3\xa9.html"));
    EXPECT_TRUE(tree.built);
    EXPECT_EQ(tree.nodes, QList<int>({11, 12, 13}));
    EXPECT_TRUE(tree.hidden);
    EXPECT_EQ(port->texts(), QStringList{"Imported 3 index entries"});
    EXPECT_EQ(port->shown[0].icon, MessagePort::Icon::Information);
}

// The whole file is checked before a page of it is added: a file of whole pages is imported
// whole, any other is refused with the line where it goes wrong and adds nothing. The files are
// the example site's own exports, whole, cut and saved again, and a few small ones: a text
// export cut short ends inside a page or inside a line (its last line then lacks the CR LF the
// export ends every line with); a CSV export written without its header line is told from the
// text form, with a byte-order mark by the mark, without one by its lines, each a page of four
// fields where the text form has an address; a CSV cut inside its last, unquoted field lacks its
// last line end.
TEST(IndexImport, AFileIsImportedWholeOrRefusedWithItsLine) {
    const IndexTable &site = exampleSite();
    ASSERT_EQ(site.count(), 4);
    IndexTable twice = site;
    for (int n = 1; n <= site.count(); ++n) twice.append(site.page(n));
    const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray text = textExport(site);
    const QByteArray csv = csvExport(site, ",", true);
    const QByteArray tabCsv = csvExport(site, "<TAB>", true);
    // Saved again by a script or a spreadsheet: no byte-order mark, and LF ends for the second.
    const QByteArray headerless = csvExport(site, ",", false).mid(3);
    const QByteArray headerless8 = csvExport(twice, ";", false).mid(3).replace("\r\n", "\n");
    const QByteArray resaved = tabCsv.mid(3).replace("\r\n", "\n");
    ASSERT_EQ(headerless.count("\r\n"), 4);
    ASSERT_EQ(headerless8.count("\n"), 8);
    // Where the lines of the text export begin: line n at lineStart[n].
    QList<qsizetype> lineStart{0, 0};
    for (qsizetype at = text.indexOf("\r\n"); at >= 0; at = text.indexOf("\r\n", at + 2)) lineStart << at + 2;
    ASSERT_EQ(lineStart.size(), 18);  // 16 lines, and the end
    // The tab CSV's last line ends in its content, a field without quotes; the comma CSV's content
    // holds commas, and quotes.
    ASSERT_TRUE(tabCsv.endsWith("\r\n") && !tabCsv.chopped(2).endsWith('"'));
    ASSERT_TRUE(csv.chopped(2).endsWith('"'));
    const QString noHeader = "line 1 is not the header line of a CSV export (URL, Title, Description, Content), yet "
                             "the file begins with a byte-order mark as a CSV export does: a CSV export is read "
                             "only with its header line, which tells its separator; export it again with the "
                             "header line";
    const auto csvPage = [](int line, const QString &sep) {
        return QStringLiteral("line %1 holds no address of a page but a page of a CSV export without its header line "
                              "(its address, title, description and content, separated by \"%2\"): a CSV export is "
                              "read only with its header line, which tells its separator; export it again with the "
                              "header line")
            .arg(line)
            .arg(sep);
    };
    const auto cut = [](int line) {
        return QStringLiteral("line %1 has no whole line end, which the export gives every line: the file was cut "
                              "short there")
            .arg(line);
    };
    const auto noAddress = [](int line, const QString &start) {
        return QStringLiteral("line %1 %2, where a text export begins every page with the page's address: the file "
                              "is no text export of indexes")
            .arg(line)
            .arg(start);
    };
    const QString markup = "begins with \"<\" as a line of XML or HTML does";
    // The XML export of three pages with only the address ticked: 12 lines, each ended by CR LF.
    IndexTable three;
    for (int n = 1; n <= 3; ++n) three.append(site.page(n));
    const QByteArray xml = exported(exports::IndexesAsXml(three, {false, false, true, false}));
    ASSERT_EQ(xml.count("\r\n"), 12);
    const auto shortPage = [](int line, int lines) {
        return QStringLiteral("the page that begins on line %1 has %2 where a page has 4 (URL, Title, Description, "
                              "Content)")
            .arg(line)
            .arg(lines == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(lines));
    };
    const struct {
        const char *what;
        QByteArray bytes;
        int appended;
        QString why;  // empty: imported
    } cases[] = {
        // The example site's exports, whole: the pages come back as they were.
        {"text export", text, 4, {}},
        {"CSV export", csv, 4, {}},
        {"CSV export, tab", tabCsv, 4, {}},
        {"CSV export saved again", resaved, 4, {}},
        // Saved again by a spreadsheet that quotes every text cell, and with Enter pressed after
        // the last line in an editor: the empty lines at the end are no pages.
        {"CSV saved with every text cell quoted", quotedCells(site, u';'), 4, {}},
        {"CSV saved with every text cell quoted, tab", quotedCells(site, u'\t'), 4, {}},
        {"CSV export with an empty line last", csv + "\r\n", 4, {}},
        {"CSV saved again with empty lines last", resaved + "\n\n", 4, {}},
        // Files that are no export, though their lines end with CR LF and make pages of four.
        {"XML export", xml, 0, noAddress(1, markup)},
        {"web page", "<!DOCTYPE html>\r\n<html>\r\n<p>Text</p>\r\n</html>\r\n", 0, noAddress(1, markup)},
        {"configuration file", "[MajorVersion]\r\n3\r\n[MinorVersion]\r\n2\r\n", 0,
         noAddress(1, "is a name in brackets as a section of a configuration file is")},
        {"indented lines", "a.html\r\nT\r\nD\r\nC\r\n  <page>\r\nT\r\nD\r\nC\r\n", 0,
         noAddress(5, "begins with a blank")},
        // Cut short by an interrupted copy.
        {"text cut inside the last line", text.left(lineStart[16] + 20), 0, cut(16)},
        {"text cut inside a title", text.left(lineStart[6] + 3), 0, cut(6)},
        {"text cut between CR and LF", text.chopped(1), 0, cut(16)},
        {"text cut before its last CR LF", text.chopped(2), 0, cut(16)},
        {"text cut at a line's end", text.left(lineStart[7]), 0, shortPage(5, 2)},
        {"CSV cut inside an unquoted field", tabCsv.chopped(7), 0, cut(5)},
        {"CSV cut inside a quoted field", csv.chopped(7), 0, cut(5)},
        {"CSV cut between CR and LF", csv.chopped(1), 0, cut(5)},
        {"CSV cut after its byte-order mark", csv.left(3), 0, noHeader},
        {"CSV cut between the CR and LF of its header", csv.left(csv.indexOf("\r\n") + 1), 0, cut(1)},
        // A CSV export without its header line, saved again without the byte-order mark.
        {"headerless CSV of 4 lines", headerless, 0, csvPage(1, ",")},
        {"headerless CSV of 8 lines", headerless8, 0, csvPage(1, ";")},
        {"headerless CSV of 2 lines", headerless.left(headerless.indexOf("\r\n", 0) + 2).repeated(2), 0,
         csvPage(1, ",")},
        // The text export with its line ends changed.
        {"text with LF ends", QByteArray(text).replace("\r\n", "\n"), 0,
         "line 1 ends with LF alone, where a text export ends every line with CR LF"},
        {"text with one CR end", QByteArray(text).replace(lineStart[10] - 2, 2, "\r"), 0,
         "line 9 ends with CR alone, where a text export ends every line with CR LF"},
        // Small files.
        {"empty", "", 0, {}},
        {"two pages", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n", 2, {}},
        {"nine lines", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n", 0, shortPage(9, 1)},
        // An empty line after the last page begins another.
        {"an empty line last", "1\r\n2\r\n3\r\n4\r\n\r\n", 0, shortPage(5, 1)},
        // Commas in an address and a title, not in every line of the page: a page of the text form.
        {"commas", "a.php?x=1,2,3\r\nFish, chips, peas, beans\r\n\r\nx\r\n", 1, {}},
        // CSV exports without their header line, of 7 and of 8 pages, with their byte-order mark.
        {"marked headerless CSV", bom + QByteArray("u1,t,d,c\r\n").repeated(7), 0, noHeader},
        {"marked headerless CSV, tab", bom + QByteArray("u1\tt\td\tc\r\n").repeated(8), 0, noHeader},
        {"CSV with its header", bom + "URL;Title;Description;Content\r\nu;t;d;c\r\n", 1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto port = test::freshToolState();
        QTemporaryDir dir;
        const QString path = writeFile(dir, c.bytes);
        IndexTable t = tenPages();
        Tree tree;
        ImportSearchEngineIndexes(t, hooksFor(path, tree));
        EXPECT_EQ(t.count(), 10 + c.appended);
        if (c.why.isEmpty()) {
            EXPECT_EQ(port->texts(), QStringList{QStringLiteral("Imported %1 index entries").arg(c.appended)});
        } else {
            EXPECT_EQ(t, tenPages());
            EXPECT_EQ(port->texts(), QStringList{"Could not import " + path + ": " + c.why});
        }
        EXPECT_EQ(tree.nodes.size(), c.appended);
        // On a refusal the dialog stays visible behind the warning.
        EXPECT_EQ(tree.hidden, c.why.isEmpty());
        if (c.appended == 2) {
            EXPECT_EQ(t.page(12)[IndexTable::Key], "Imported Page 12: 5");
        }
        if (c.appended == 4 && t.count() == 14) {
            for (int n = 1; n <= 4; ++n)
                for (int f = IndexTable::Url; f <= IndexTable::Content; ++f)
                    EXPECT_EQ(t.page(10 + n)[f], site.page(n)[f]) << n << " " << f;
        }
    }
}

// An export cut at any byte is refused, and adds nothing, unless the cut falls where a page
// ends: what comes before it is then a whole export of fewer pages.
TEST(IndexImport, AnExportCutAnywhereButBetweenPagesIsRefused) {
    const IndexTable &site = exampleSite();
    const struct {
        const char *what;
        QByteArray bytes;
        int linesPerPage;
    } exportsOfTheSite[] = {
        {"text", textExport(site), 4},
        {"CSV", csvExport(site, ",", true), 1},
    };
    QTemporaryDir dir;
    for (const auto &e : exportsOfTheSite) {
        SCOPED_TRACE(e.what);
        // The CSV's header line ends where its first page begins.
        QList<qsizetype> pageEnds;
        int lines = 0;
        const qsizetype first = e.linesPerPage == 1 ? e.bytes.indexOf("\r\n") + 2 : 0;
        if (first > 0) pageEnds << first;
        for (qsizetype at = e.bytes.indexOf("\r\n", first); at >= 0; at = e.bytes.indexOf("\r\n", at + 2))
            if (++lines % e.linesPerPage == 0) pageEnds << at + 2;
        ASSERT_EQ(pageEnds.size(), (first > 0 ? 1 : 0) + site.count());
        ASSERT_EQ(pageEnds.last(), e.bytes.size());
        for (qsizetype at = 1; at < e.bytes.size(); ++at) {
            SCOPED_TRACE(at);
            IndexTable t = tenPages();
            const ImportOutcome out = ImportIndexFile(t, writeFile(dir, e.bytes.left(at)));
            const qsizetype pages = pageEnds.indexOf(at) - (first > 0 ? 1 : 0) + 1;
            if (pageEnds.contains(at)) {
                EXPECT_FALSE(out.failed) << out.refused.toStdString();
                EXPECT_EQ(t.count(), 10 + pages);
            } else {
                EXPECT_TRUE(out.failed);
                EXPECT_TRUE(out.refused.contains(QLatin1String("line "))) << out.refused.toStdString();
                EXPECT_EQ(t.count(), 10);
                EXPECT_TRUE(t == tenPages());
            }
        }
    }
}

TEST(IndexImport, CancelMissingFileAndFullTable) {
    auto port = test::freshToolState();
    IndexTable t = tenPages();
    Tree tree;
    ImportSearchEngineIndexes(t, hooksFor(QString(), tree));  // cancelled
    EXPECT_TRUE(port->shown.isEmpty());
    EXPECT_FALSE(tree.built);

    QTemporaryDir dir;
    ImportSearchEngineIndexes(t, hooksFor(dir.filePath("missing.txt"), tree));
    EXPECT_EQ(port->texts(), QStringList{"Could not import " + dir.filePath("missing.txt") + ": it cannot be found"});
    EXPECT_EQ(port->shown[0].icon, MessagePort::Icon::Exclamation);
    EXPECT_EQ(t.count(), 10);

    // A file with more pages than the table has room for adds none of them.
    IndexTable full;
    full.pages.resize(IndexTable::MaxPages - 1);
    const ImportOutcome out =
        ImportIndexFile(full, writeFile(dir, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n"));
    EXPECT_TRUE(out.failed);
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(out.refused, QStringLiteral("it holds 2 pages, and the indexes have room for 1 more (%1 at most)")
                               .arg(IndexTable::MaxPages));
    EXPECT_EQ(full.count(), IndexTable::MaxPages - 1);
}

// "All Files" lets any file be chosen: only a regular file within the bound is read, and the
// message says why another is refused, the index as it was.
TEST(IndexImport, RefusesWhatIsNoRegularFileOrTooLarge) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A writer holds the pipe open, so a reader that blocked would wait for ever.
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const QString large = dir.filePath("large.txt");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(MaxImportFileSize + 1));  // sparse: nothing is written
    }
    const struct {
        QString path, why;
    } cases[] = {
        {fifo, "it is a pipe, not a regular file"},
        {large, "it is larger than 1024 MB"},
        {dir.path(), "it is a folder, not a file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Through the tool's engine.
        auto port = test::freshToolState();
        IndexTable t = tenPages();
        Tree tree;
        ImportSearchEngineIndexes(t, hooksFor(c.path, tree));
        EXPECT_EQ(t, tenPages());
        EXPECT_TRUE(tree.nodes.isEmpty());
        EXPECT_FALSE(tree.hidden);
        const QString shown = "Could not import " + c.path + ": " + c.why;
        EXPECT_EQ(port->texts(), QStringList{shown});
        ASSERT_EQ(port->shown.size(), 1);
        EXPECT_EQ(port->shown[0].icon, MessagePort::Icon::Exclamation);

        // Through the dialog's Apply with the program's own tool table.
        port = test::freshToolState();
        g().index = tenPages();
        AlterHooks hooks;
        hooks.chooseOpenFile = [&c](const QString &) { return c.path; };
        AlterIndexesModel m(ToolImport, hooks);
        m.pressApply();
        EXPECT_EQ(g().index, tenPages());
        EXPECT_EQ(port->texts(), QStringList{shown});
    }
    ::close(writer);
}

TEST(IndexImport, PagesComeBackFromTheTextExportAsStored) {
    test::freshToolState();
    IndexTable source;
    source.append({"k1", "http://site/a.html", "A &quot;title&quot; \\\\ x", "&lt;desc&gt;",
                   QString::fromUtf8(" caf\xc3\xa9 \xe2\x82\xac body ")});
    source.append({"(removed)", {}, {}, {}, {}});
    source.append({"k3", "docs/b.html", "", "", "x"});
    // Every form of address the program stores: relative ones of every kind, a file's name as
    // on the disk, file and web addresses, the Windows forms of older files, one typed in the tree.
    for (const char *address : {"./", "./?x=1", "../up/a b.html", "[1] notes.html", "Talk:x.html", "caf%E9.html",
                                "file:///srv/my site/a.html", "HTTPS://h.test/a%20b?q=%3C", "C:\\site\\a.htm",
                                "\\\\server\\share\\a.htm", "/srv/site/a.html", "Fish &amp; &lt;chips&gt;"})
        source.append({"k", QString::fromUtf8(address), "T", "", ""});
    QTemporaryDir dir;
    const QString path = dir.filePath("qmzexport.txt");
    ASSERT_TRUE(exports::WriteExportFile(path, exports::IndexesAsText(source)));

    IndexTable t;
    const ImportOutcome out = ImportIndexFile(t, path);
    EXPECT_FALSE(out.failed) << out.refused.toStdString();
    ASSERT_EQ(t.count(), source.count());
    for (int n = 1; n <= source.count(); ++n) {
        EXPECT_EQ(t.page(n)[IndexTable::Key],
                  QStringLiteral("Imported Page %1: ").arg(n) + source.page(n)[IndexTable::Url]);
        for (int f = 1; f <= 4; ++f) EXPECT_EQ(t.page(n)[f], source.page(n)[f]) << n << f;
    }
}

TEST(IndexImport, CsvExportsWithTheirHeaderComeBack) {
    test::freshToolState();
    IndexTable source;
    source.append({"k1", "http://site/a.html?x=1,2", "Fish, chips &amp; peas", "say \"hi\"",
                   QString::fromUtf8("caf\xc3\xa9, cr\xc3\xa8me")});
    source.append({"(removed)", {}, {}, {}, {}});
    QTemporaryDir dir;
    for (const QString sep : {",", "\t"}) {
        SCOPED_TRACE(sep.toStdString());
        const QString path = dir.filePath("export.csv");
        ASSERT_TRUE(exports::WriteExportFile(path, QChar(0xFEFF) + exports::IndexesAsCsv(source, sep, true)));
        IndexTable t;
        const ImportOutcome out = ImportIndexFile(t, path);
        EXPECT_FALSE(out.failed);
        ASSERT_EQ(t.count(), 2);
        for (int n = 1; n <= 2; ++n)
            for (int f = 1; f <= 4; ++f) EXPECT_EQ(t.page(n)[f], source.page(n)[f]) << n << f;
    }
    // A file written before fields were quoted: the commas left over go to the content.
    IndexTable t;
    const ImportOutcome out = ImportIndexFile(
        t, writeFile(dir, "URL,Title,Description,Content\r\nhttp://a/,T,D,one, two, three\r\n,,,\r\n"));
    EXPECT_FALSE(out.failed);
    ASSERT_EQ(t.count(), 2);
    EXPECT_EQ(t.page(1), (IndexTable::Record{"Imported Page 1: http://a/", "http://a/", "T", "D", "one, two, three"}));
    EXPECT_EQ(t.page(2), (IndexTable::Record{"Imported Page 2: ", "", "", "", ""}));
}

// Every separator the export offers, with fields that hold each of them, quotes and line breaks:
// each page comes back field for field.
TEST(IndexImport, EveryOfferedSeparatorRoundTrips) {
    test::freshToolState();
    const QString notSign(QChar(0xAC));
    IndexTable source;
    source.append({"k1", "http://a.test/?x=1,2;y=3#top", "Fish, chips &amp; peas " + notSign + " #1",
                   "tab\there \"quoted\" ;", "two\r\nlines\nand\r" + notSign + " more; # , end \u20ac"});
    source.append({"(removed)", {}, {}, {}, {}});
    source.append({"k3", "\"lead", "\"", ";", "#" + notSign + ",\t"});
    const QStringList choices = ExportIndexesModel::separatorChoices();
    ASSERT_EQ(choices.size(), 6);
    QTemporaryDir dir;
    for (const QString &box : choices.mid(1)) {  // the first is the empty box, which save refuses
        SCOPED_TRACE(box.toStdString());
        const QString path = dir.filePath("export.csv");
        ASSERT_TRUE(exports::WriteExportFile(
            path, QChar(0xFEFF) + exports::IndexesAsCsv(source, exports::SeparatorFromBox(box), true)));
        IndexTable t;
        const ImportOutcome out = ImportIndexFile(t, path);
        EXPECT_FALSE(out.failed) << out.refused.toStdString();
        ASSERT_EQ(t.count(), 3);
        for (int n = 1; n <= 3; ++n)
            for (int f = 1; f <= 4; ++f) EXPECT_EQ(t.page(n)[f], source.page(n)[f]) << n << " " << f;
    }
}

// A CSV whose records do not make four fields is refused with the line, and nothing of it is
// added; so is a file in UTF-16 or one holding NUL bytes, which no export writes.
TEST(IndexImport, FilesThatAreNoExportAreRefusedWithTheLine) {
    const auto utf16 = [](const QString &text, bool bigEndian, bool mark) {
        QByteArray bytes = mark ? QByteArray(bigEndian ? "\xFE\xFF" : "\xFF\xFE", 2) : QByteArray();
        for (QChar c : text) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            bytes += bigEndian ? QByteArray(&hi, 1) + QByteArray(&lo, 1) : QByteArray(&lo, 1) + QByteArray(&hi, 1);
        }
        return bytes;
    };
    const QString fourLines = "a.html\r\nTitle\r\nDesc\r\nSome content\r\n";
    const QString wide = "it is in UTF-16, not in UTF-8 as the exports are written; save it as UTF-8 and import it again";
    const struct {
        QByteArray bytes;
        QString why;
    } cases[] = {
        // An older export with ";": the entity in the title would move every field after it.
        {"\xEF\xBB\xBFURL;Title;Description;Content\r\nhttp://a/;Fish &amp; chips;D;C\r\n",
         "line 2 has 5 fields where a page has 4 (URL, Title, Description, Content)"},
        {"URL#Title#Description#Content\r\nu#t#d#c\r\nu#t#d\r\n",
         "line 3 has 3 fields where a page has 4 (URL, Title, Description, Content)"},
        {"URL,Title,Description,Content\r\nu,t,d,c\r\n\r\nu,t,d,c\r\n",
         "line 3 has 1 field where a page has 4 (URL, Title, Description, Content)"},
        {"URL\tTitle\tDescription\tContent\r\nu\t\"two\r\nlines\"\td\tc\r\nu\tt\t\"open\r\n\r\n",
         "the quoted field that begins on line 4 is never closed"},
        {"URL;Title;Description;Content\r\nu;\"t\"x;d;c\r\n", "line 2 has text after the closing quote of a field"},
        {utf16(fourLines, false, true), wide},
        {utf16(fourLines, true, true), wide},
        {utf16(fourLines, false, false), wide},
        {utf16("URL,Title,Description,Content\r\nu,t,d,c\r\n", true, false), wide},
        {QByteArrayLiteral("a.html\r\nTitle\r\nDesc\r\nSome content\r\nb.html\r\nT\r\nD\r\nC\0\0\x01\r\n"),
         "line 8 holds a NUL byte, which no text export holds"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why.toStdString());
        auto port = test::freshToolState();
        QTemporaryDir dir;
        const QString path = writeFile(dir, c.bytes);
        IndexTable t = tenPages();
        Tree tree;
        ImportSearchEngineIndexes(t, hooksFor(path, tree));
        EXPECT_EQ(t, tenPages());
        EXPECT_TRUE(tree.nodes.isEmpty());
        EXPECT_FALSE(tree.hidden);
        EXPECT_EQ(port->texts(), QStringList{"Could not import " + path + ": " + c.why});
    }
}

// The file is read a block at a time: a line longer than a block, and a CR LF whose two halves
// lie in two blocks, read as in one piece.
TEST(IndexImport, LinesAcrossTheBlocksOfTheFile) {
    test::freshToolState();
    const qsizetype block = qsizetype(1) << 20;
    const QByteArray longUrl(block - 1, 'u');  // its CR is the block's last byte, its LF the next's first
    const QByteArray longContent(3 * block + 5, 'c');
    QTemporaryDir dir;
    IndexTable t;
    const ImportOutcome out =
        ImportIndexFile(t, writeFile(dir, longUrl + "\r\nT\r\nD\r\n" + longContent + "\r\nb\r\n\r\n\r\nlast\r\n"));
    EXPECT_FALSE(out.failed);
    ASSERT_EQ(t.count(), 2);
    EXPECT_EQ(t.page(1), (IndexTable::Record{"Imported Page 1: " + QString::fromLatin1(longUrl), QString::fromLatin1(longUrl),
                                              "T", "D", QString::fromLatin1(longContent)}));
    EXPECT_EQ(t.page(2), (IndexTable::Record{"Imported Page 2: b", "b", "", "", "last"}));
}
