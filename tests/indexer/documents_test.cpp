// Office, RTF and PDF documents turned into text and properties, with the settings that map the
// properties, and the ways a conversion fails: damaged files, missing tools, a converter that
// hangs, Stop.
#include <gtest/gtest.h>

#include "FixtureServer.h"
#include "IndexerTestSupport.h"
#include "TestFiles.h"
#include "indexer/DocumentText.h"
#include "indexer/OfficeReader.h"
#include "indexer/PdfConverter.h"
#include "indexer/ProcessList.h"
#include "settings/InterruptCleanup.h"
#include "settings/OsWrappers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <zip.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <future>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

using namespace quill;
using namespace quill::documents;

namespace {

QString fixture(const char *name) {
    return QStringLiteral(QUILL_TEST_DIR "/fixtures/docs/") + QLatin1String(name);
}

// The content as the crawl stores it (blank runs collapsed, the four characters escaped).
QString stored(const DocumentText &d) { return NormalizeProperty(d.content); }

void setProperties(bool title, bool subject, bool keywords) {
    g().advanced[AdvancedSettings::DocumentTitle] = title ? QStringLiteral("Yes") : QStringLiteral("No");
    g().advanced[AdvancedSettings::DocumentSubject] = subject ? QStringLiteral("Yes") : QStringLiteral("No");
    g().advanced[AdvancedSettings::MetaKeywords] = keywords ? QStringLiteral("Yes") : QStringLiteral("No");
}

void setHeaderFooter(const QString &value) {
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillmaze"),
                    QStringLiteral("Quillmaze"));
    if (value.isNull()) store.remove(QStringLiteral("Options/WordIndexHeaderFooter"));
    else store.setValue(QStringLiteral("Options/WordIndexHeaderFooter"), value);
    store.sync();
}

void writeFile(const QString &path, const QByteArray &data, bool executable = false) {
    test::writeFile(path, data);
    if (executable) QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Writes a zip container holding the given parts, stored in this order.
void writeZip(const QString &path, const std::vector<std::pair<const char *, QByteArray>> &parts) {
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto &[name, data] : parts) {
        zip_source_t *source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        ASSERT_GE(zip_file_add(zip, name, source, ZIP_FL_OVERWRITE), 0) << name;
    }
    ASSERT_EQ(zip_close(zip), 0);
}

// A spreadsheet of one table "S" in OpenDocument form: `columns` and `rows` are its XML.
void writeOds(const QString &path, const QByteArray &columns, const QByteArray &rows) {
    writeZip(path, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                    {"content.xml",
                     "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                     "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                     "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
                     "<office:spreadsheet><table:table table:name=\"S\">" + columns + rows +
                     "</table:table></office:spreadsheet></office:body></office:document-content>"}});
}

// A workbook in OOXML form whose sheets, named S1, S2 ..., all show the one worksheet
// `sheetXml` (the XML inside its root); `shared` are its shared strings.
void writeXlsx(const QString &path, const QByteArray &sheetXml, int sheets = 1,
               const QByteArray &shared = {}) {
    QByteArray list, rels;
    for (int i = 1; i <= sheets; ++i) {
        list += "<sheet name=\"S" + QByteArray::number(i) + "\" r:id=\"rId" + QByteArray::number(i) + "\"/>";
        rels += "<Relationship Id=\"rId" + QByteArray::number(i) +
                "\" Type=\"http://x/worksheet\" Target=\"worksheets/sheet.xml\"/>";
    }
    rels += "<Relationship Id=\"rS\" Type=\"http://x/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    writeZip(path, {{"[Content_Types].xml", "<Types/>"},
                    {"xl/workbook.xml",
                     "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                     "<sheets>" + list + "</sheets></workbook>"},
                    {"xl/_rels/workbook.xml.rels", "<Relationships>" + rels + "</Relationships>"},
                    {"xl/sharedStrings.xml", "<sst>" + shared + "</sst>"},
                    {"xl/worksheets/sheet.xml", "<worksheet>" + sheetXml + "</worksheet>"}});
}

QStringList workFiles() {
    return QDir(os::WorkFolder()).entryList({QStringLiteral("VBN*")}, QDir::Files);
}

// Command lines of running processes that hold `marker`.
bool anyProcessWith(const QByteArray &marker) {
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &e : entries) {
        QFile f(QStringLiteral("/proc/") + e + QStringLiteral("/cmdline"));
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(marker)) return true;
    }
    return false;
}

class Documents : public ::testing::Test {
protected:
    void SetUp() override {
        test::resetIndexerGlobals();
        setHeaderFooter(QString());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void TearDown() override {
        setHeaderFooter(QString());
        QLocale::setDefault(QLocale::system());
    }
};

}  // namespace

TEST_F(Documents, EachKindGivesTextAndProperties) {
    setProperties(true, true, true);
    struct Case {
        const char *file, *title, *description, *content;
    };
    const Case cases[] = {
        {"report.docx", "Quarterly &quot;Q1&quot; Report", "Sales figures",
         "Header One First section body. Cell text Second cell Footer One Second section body. "
         "Footer Two Keywords: alpha, beta"},
        {"budget.xlsx", "Budget 2024", "Plans",
         "Summary Region Total North 42 South 3.5 15/01/2024 True Empty Notes North Keywords: money"},
        {"slides.pptx", "Slide Show", "Talks & more",
         "Top box Welcome Title Box A Box B Grouped text Body at 300 Last slide Keywords: deck"},
        {"notes.odt", "Field Notes", "Birds",
         "Odt Header Chapter One Body text here. Odt Footer Keywords: owl, lark"},
        {"table.ods", "Price List", "", "Prices Item Cost Tea 2.5 Second"},
        {"deck.odp", "Deck Title", "", "Upper text Lower text Second page "},
        {"letter.rtf", "Letter Title", "Letter Subject",
         "Rtf Header Café costs 5€ today. Second paragraph Rtf Footer Keywords: ink, paper"},
        {"paper.pdf", "Paper Title", "Paper Subject",
         "Hello PDF world Second line here Keywords: pdf, test"},
        // Backslashes and quotes are escaped once in every property, the keywords too.
        {"backslash.pdf", R"(T\\one &quot;q&quot;)", R"(S\\two)",
         R"(Path C:\\temp Keywords: K\\three, &quot;q&quot;, a\\\\b)"},
    };
    for (const Case &c : cases) {
        const DocumentText d = ConvertDocumentFile(fixture(c.file));
        EXPECT_TRUE(d.ok) << c.file << ": " << d.error.toStdString();
        EXPECT_EQ(d.title, QString::fromUtf8(c.title)) << c.file;
        EXPECT_EQ(d.description, QString::fromUtf8(c.description)) << c.file;
        EXPECT_EQ(stored(d), QString::fromUtf8(c.content)) << c.file;
    }
}

TEST_F(Documents, PresentationTextsFollowTheirTopsAndCrLf) {
    setProperties(true, true, false);
    const DocumentText d = ConvertDocumentFile(fixture("slides.pptx"));
    // The slide without text adds nothing; texts end in CR LF, slides end in CR LF.
    EXPECT_EQ(d.content, QStringLiteral("Top box\r\nWelcome Title\r\nBox A\r\nBox B\r\nGrouped text\r\n"
                                        "Body at 300\r\n\r\nLast\rslide\r\n\r\n"));
}

TEST_F(Documents, SettingsDecideWhichPropertiesAreTaken) {
    for (const char *file : {"report.docx", "paper.pdf", "notes.odt"}) {
        const DocumentText all = [&] { setProperties(true, true, true); return ConvertDocumentFile(fixture(file)); }();
        for (int mask = 0; mask < 8; ++mask) {
            const bool title = mask & 1, subject = mask & 2, keywords = mask & 4;
            setProperties(title, subject, keywords);
            const DocumentText d = ConvertDocumentFile(fixture(file));
            ASSERT_TRUE(d.ok) << file;
            EXPECT_EQ(d.title, title ? all.title : QString()) << file << mask;
            EXPECT_EQ(d.description, subject ? all.description : QString()) << file << mask;
            EXPECT_EQ(d.keywords, all.keywords) << file << mask;
            EXPECT_EQ(d.content.contains(QStringLiteral("Keywords: ") + all.keywords), keywords)
                << file << mask;
        }
    }
}

TEST_F(Documents, HeadersAndFootersFollowTheUserSetting) {
    setProperties(false, false, false);
    struct Case {
        const char *setting, *file, *content;  // content empty: the conversion fails
    };
    const Case cases[] = {
        {"0", "report.docx", "First section body. Cell text Second cell Second section body. "},
        {"1", "report.docx",
         "Header One First section body. Cell text Second cell Footer One Second section body. Footer Two "},
        {"0", "notes.odt", "Chapter One Body text here. "},
        {"0", "letter.rtf", "Café costs 5€ today. Second paragraph "},
        {"abc", "report.docx", ""},
        {"abc", "letter.rtf", ""},
        {"abc", "budget.xlsx", "Summary Region Total North 42 South 3.5 15/01/2024 True Empty Notes North"},
    };
    for (const Case &c : cases) {
        setHeaderFooter(QString::fromLatin1(c.setting));
        const DocumentText d = ConvertDocumentFile(fixture(c.file));
        EXPECT_EQ(d.ok, *c.content != 0) << c.setting << " " << c.file;
        EXPECT_EQ(stored(d), QString::fromUtf8(c.content)) << c.setting << " " << c.file;
    }
}

TEST_F(Documents, DispatchByExtensionAndContent) {
    const std::pair<const char *, ConverterKind> kinds[] = {
        {"DOCX", ConverterKind::WordProcessor}, {"dotm", ConverterKind::WordProcessor},
        {"rtf", ConverterKind::WordProcessor},  {"odt", ConverterKind::WordProcessor},
        {"xlsm", ConverterKind::Spreadsheet},   {"xlt", ConverterKind::Spreadsheet},
        {"ods", ConverterKind::Spreadsheet},    {"ppsx", ConverterKind::Presentation},
        {"pot", ConverterKind::Presentation},   {"odp", ConverterKind::Presentation},
        {"PDF", ConverterKind::Pdf},            {"dot", ConverterKind::None},
        {"txt", ConverterKind::None},           {"", ConverterKind::None},
    };
    for (const auto &[ext, kind] : kinds) EXPECT_EQ(ConverterFor(QLatin1String(ext)), kind) << ext;

    // The extension picks the converter, the content the format: a word processor's ".doc" that
    // is really RTF or OOXML is still read; a file URL names the local file.
    QTemporaryDir dir;
    const QString asDoc = dir.filePath(QStringLiteral("LETTER.DOC"));
    const QString asDocm = dir.filePath(QStringLiteral("report.docm"));
    QFile::copy(fixture("letter.rtf"), asDoc);
    QFile::copy(fixture("report.docx"), asDocm);
    EXPECT_TRUE(stored(ConvertDocumentFile(asDoc)).contains(QStringLiteral("Café costs")));
    EXPECT_TRUE(stored(ConvertDocumentFile(QStringLiteral("file://") + asDocm)).contains(QStringLiteral("First section")));
    // A word-processor document handed to the spreadsheet converter is no spreadsheet.
    for (const auto &[from, to] : {std::pair{"report.docx", "report.xlsx"}, std::pair{"notes.odt", "notes.odp"},
                                   std::pair{"budget.xlsx", "budget.pptx"}}) {
        const QString wrongKind = dir.filePath(QLatin1String(to));
        QFile::copy(fixture(from), wrongKind);
        EXPECT_FALSE(ConvertDocumentFile(wrongKind).ok) << to;
    }
    EXPECT_FALSE(ConvertDocumentFile(QStringLiteral("a.pd")).ok);  // 4 characters
}

TEST_F(Documents, DamagedOrUnreadableDocumentsFailCleanly) {
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("empty.xlsx")), QByteArray());
    writeFile(dir.filePath(QStringLiteral("plain.pptx")), "just some text, not a presentation");
    writeFile(dir.filePath(QStringLiteral("old.wps")), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 works file");
    // A well-formed container whose document part is cut off in the middle of its XML.
    {
        QProcess zip;
        const QString root = dir.filePath(QStringLiteral("cut"));
        QDir().mkpath(root + QStringLiteral("/word"));
        writeFile(root + QStringLiteral("/[Content_Types].xml"), "<Types/>");
        writeFile(root + QStringLiteral("/word/document.xml"),
                  "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>cut");
        zip.setWorkingDirectory(root);
        zip.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w'); "
                                  "[z.write(p) for p in ('[Content_Types].xml','word/document.xml')]"),
                   dir.filePath(QStringLiteral("cut.docx"))});
        ASSERT_TRUE(zip.waitForFinished(20000));
    }
    for (const QString &path :
         {fixture("damaged.docx"), fixture("damaged.pdf"), dir.filePath(QStringLiteral("empty.xlsx")),
          dir.filePath(QStringLiteral("plain.pptx")), dir.filePath(QStringLiteral("cut.docx")),
          dir.filePath(QStringLiteral("old.wps")), dir.filePath(QStringLiteral("missing.docx"))}) {
        const DocumentText d = ConvertDocumentFile(path);
        EXPECT_FALSE(d.ok) << path.toStdString();
        EXPECT_TRUE(d.content.isEmpty()) << path.toStdString();
        EXPECT_FALSE(d.error.isEmpty()) << path.toStdString();
    }
    EXPECT_TRUE(workFiles().isEmpty());
}

// A document swapped for a pipe after the crawl looked at it: each reader refuses it at once
// instead of waiting for a writer that never comes.
TEST_F(Documents, APipeInADocumentsPlaceIsRefusedWithoutWaiting) {
    QTemporaryDir dir;
    using Reader = ExtractedDocument (*)(const QString &, const ConvertOptions &);
    const std::pair<const char *, Reader> cases[] = {
        {"pipe.docx", WordText}, {"pipe.xlsx", ExcelText}, {"pipe.pptx", PowerPointText}};
    for (const auto &[name, reader] : cases) {
        const QString fifo = dir.filePath(QLatin1String(name));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        auto result = std::async(std::launch::async, reader, fifo, ConvertOptions{});
        // A reader blocked in its open is let go by a writer, so a fault fails the test
        // instead of hanging it.
        const bool refused = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!refused) ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK));
        const ExtractedDocument d = result.get();
        EXPECT_TRUE(refused) << name;
        EXPECT_FALSE(d.ok) << name;
        EXPECT_EQ(d.error, QStringLiteral("a pipe, not a regular file")) << name;
    }
}

TEST_F(Documents, MissingToolsGiveAFailure) {
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", empty.path().toUtf8());
    ConvertOptions options;
    options.toolFolder = empty.path();
    const DocumentText pdf = ConvertDocumentFile(fixture("paper.pdf"), options);
    QTemporaryDir dir;
    const QString oldDoc = dir.filePath(QStringLiteral("old.doc"));
    writeFile(oldDoc, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 legacy");
    const DocumentText doc = ConvertDocumentFile(oldDoc, options);
    qputenv("PATH", path);
    EXPECT_FALSE(pdf.ok);
    EXPECT_EQ(pdf.error, QStringLiteral("pdftotext not found"));
    EXPECT_FALSE(doc.ok);
    EXPECT_EQ(doc.error, QStringLiteral("catdoc not found"));
    EXPECT_TRUE(workFiles().isEmpty());
}

TEST_F(Documents, LegacyFormatsGoThroughTheCatdocTools) {
    // Stand-ins for the tools in the program's converter folder, found before PATH: they show
    // what they were given (the options, and of the file named last whether it could be taken
    // for an option and what it holds after the format's mark) and answer as the real tools do.
    QTemporaryDir tools;
    writeFile(tools.filePath(QStringLiteral("catdoc")),
              "#!/bin/sh\ncase \"$3\" in -*) echo 'an option'; exit 1;; esac\n"
              "printf 'Word text [%s %s] %s' \"$1\" \"$2\" \"$(tail -c +10 \"$3\")\"\n", true);
    writeFile(tools.filePath(QStringLiteral("xls2csv")),
              "#!/bin/sh\nprintf '\"North\",42,\"a \"\"quoted\"\" cell\"\\n,,\\n\\f\"Sheet two\"\\n'\n", true);
    writeFile(tools.filePath(QStringLiteral("catppt")), "#!/bin/sh\necho 'Slide text'\n", true);
    QTemporaryDir dir;
    const QByteArray ole = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 legacy";
    for (const char *name : {"old.doc", "old.xls", "old.ppt", "-tricky.doc"})
        writeFile(dir.filePath(QLatin1String(name)), ole + QByteArray(" of ") + name);
    ConvertOptions options;
    options.toolFolder = tools.path();
    EXPECT_EQ(stored(ConvertDocumentFile(dir.filePath(QStringLiteral("old.doc")), options)),
              QStringLiteral("Word text [-d utf-8] legacy of old.doc"));
    EXPECT_EQ(stored(ConvertDocumentFile(dir.filePath(QStringLiteral("old.xls")), options)),
              QStringLiteral("North 42 a &quot;quoted&quot; cell Sheet two"));
    EXPECT_EQ(stored(ConvertDocumentFile(dir.filePath(QStringLiteral("old.ppt")), options)),
              QStringLiteral("Slide text "));
    EXPECT_EQ(stored(ConvertDocumentFile(dir.filePath(QStringLiteral("-tricky.doc")), options)),
              QStringLiteral("Word text [-d utf-8] legacy of -tricky.doc"));

    // The real tools: a workbook written in the binary format, and a file that only looks like
    // a Word document (a failure, no crash).
    if (!FindTool(QStringLiteral("xls2csv")).isEmpty()) {
        EXPECT_EQ(stored(ConvertDocumentFile(fixture("legacy.xls"))),
                  QStringLiteral("Legacy 7 naïve café 2.5 Second sheet"));
    }
    if (!FindTool(QStringLiteral("catdoc")).isEmpty()) {
        EXPECT_FALSE(ConvertDocumentFile(dir.filePath(QStringLiteral("old.doc"))).ok);
    }
}

// A converter reads the document that was opened and judged, never what its name leads to by
// the time the converter runs: each stand-in first puts a link to another file in the
// document's place (as a swap between the look and the converter's own open would), then
// writes what the file it was handed holds.
TEST_F(Documents, AConverterReadsTheFileOpenedNotWhatItsNameLeadsToLater) {
    QTemporaryDir tools, dir;
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    writeFile(secret, "SECRET_TOKEN=hunter2");
    const QByteArray ole = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 the document's own words";
    const struct {
        const char *tool, *document;
        QByteArray bytes;
    } cases[] = {{"catdoc", "old.doc", ole}, {"xls2csv", "old.xls", ole}, {"catppt", "old.ppt", ole},
                 {"pdftotext", "paper.pdf", "%PDF-1.4 the document's own words"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tool);
        const QString document = dir.filePath(QLatin1String(c.document));
        writeFile(document, c.bytes);
        const QByteArray swap = "ln -s '" + QFile::encodeName(secret) + "' '" + QFile::encodeName(dir.filePath("swap")) +
                                "' && mv -T '" + QFile::encodeName(dir.filePath("swap")) + "' '" +
                                QFile::encodeName(document) + "'\n";
        // The file is the argument after the two options "-d utf-8" or "-enc UTF-8".
        writeFile(tools.filePath(QLatin1String(c.tool)), "#!/bin/sh\n" + swap + "cat \"$3\"\n", true);
        ConvertOptions options;
        options.toolFolder = tools.path();
        const DocumentText d = ConvertDocumentFile(document, options);
        ASSERT_TRUE(QFileInfo(document).isSymLink()) << "the stand-in swapped the document";
        EXPECT_TRUE(d.content.contains(QStringLiteral("the document's own words"))) << d.content.toStdString();
        EXPECT_FALSE(d.content.contains(QStringLiteral("hunter2"))) << d.content.toStdString();
    }
}

TEST_F(Documents, HungConverterIsKilledAfterItsTimeOut) {
    QTemporaryDir tools;
    // A converter that starts a helper and never ends.
    writeFile(tools.filePath(QStringLiteral("pdftotext")),
              "#!/bin/sh\nsleep 47.25 &\nwait\n", true);
    ConvertOptions options;
    options.toolFolder = tools.path();
    options.timeoutMs = 400;
    QElapsedTimer clock;
    clock.start();
    const DocumentText d = ConvertDocumentFile(fixture("paper.pdf"), options);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.error, QStringLiteral("pdftotext timed out"));
    EXPECT_TRUE(workFiles().isEmpty());  // its temporary text file is gone
    QElapsedTimer grace;
    grace.start();
    while (anyProcessWith("47.25") && grace.elapsed() < 3000) QThread::msleep(20);
    EXPECT_FALSE(anyProcessWith("47.25"));  // and so is what it started
}

TEST_F(Documents, StopEndsARunningConverterAndASpreadsheet) {
    QTemporaryDir tools;
    writeFile(tools.filePath(QStringLiteral("pdftotext")), "#!/bin/sh\nexec sleep 46.5\n", true);
    auto pump = test::resetIndexerGlobals();
    pump->onPump = [](int count) {
        if (count == 5) g().flags.stopIndexing = true;
    };
    ConvertOptions options;
    options.toolFolder = tools.path();
    QElapsedTimer clock;
    clock.start();
    const DocumentText pdf = ConvertDocumentFile(fixture("paper.pdf"), options);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(pdf.ok);
    EXPECT_EQ(pdf.error, QStringLiteral("stopped"));
    EXPECT_TRUE(workFiles().isEmpty());

    // A spreadsheet lets events run every 25 cells; Stop there gives up the document.
    g().flags.stopIndexing = false;
    pump->count = 0;
    pump->onPump = [](int count) {
        if (count == 2) g().flags.stopIndexing = true;
    };
    const DocumentText grid = ConvertDocumentFile(fixture("grid.xlsx"));
    EXPECT_FALSE(grid.ok);
    EXPECT_EQ(pump->count, 2);
    g().flags.stopIndexing = false;
    pump->onPump = nullptr;
    const DocumentText whole = ConvertDocumentFile(fixture("grid.xlsx"));
    EXPECT_TRUE(whole.ok);
    EXPECT_TRUE(stored(whole).endsWith(QStringLiteral(" 59 60")));
}

// The members of a process group that have not ended.
QList<qint64> groupMembers(qint64 group) {
    QList<qint64> members;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // After the name in parentheses: state, parent, group.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[0] != "Z" && fields[2].toLongLong() == group) members.append(entry.toLongLong());
    }
    return members;
}

// SIGTERM while a converter is being started, after its process is made and before the program
// could know its id: the program ends as the signal ends it, and neither the converter nor what
// it starts runs on without it. The converter's process sends the signal itself, in that window,
// and gives the program a moment to end before it goes on; it writes its id first, which is its
// process group's.
TEST_F(Documents, ASignalWhileAConverterStartsLeavesNothingRunning) {
    // The signalled program is this test run again (so that it starts with one thread): it
    // finds the folder of the test that started it in the environment.
    QTemporaryDir made;
    const QByteArray kFolder = "QUILL_TEST_SIGNAL_FOLDER";
    if (!qEnvironmentVariableIsSet(kFolder)) qputenv(kFolder, QFile::encodeName(made.path()));
    const QDir dir(qEnvironmentVariable(kFolder));
    const QString tools = dir.filePath(QStringLiteral("tools"));
    QDir().mkpath(tools);
    writeFile(tools + QStringLiteral("/pdftotext"), "#!/bin/sh\nsleep 23.375 &\nwait\n", true);
    const QByteArray childId = QFile::encodeName(dir.filePath(QStringLiteral("child.pid")));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto convertAndBeSignalled = [&] {
        interrupt::InstallHandlers();
        RunToolHooks::inChildBeforeNote = [childId] {
            char digits[24];
            int n = 0;
            for (pid_t id = ::getpid(); id > 0; id /= 10) digits[n++] = char('0' + id % 10);
            const int fd = ::open(childId.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            while (n > 0) (void)!::write(fd, &digits[--n], 1);
            ::close(fd);
            // No descriptor of the test's (the pipe that tells it the program has ended among
            // them) passes into the converter.
            for (int other = 3; other < 1024; ++other) ::fcntl(other, F_SETFD, FD_CLOEXEC);
            // The program ends now when another of its threads takes the signal; when the
            // starting thread takes it, only once the converter is running.
            const pid_t program = ::getppid();
            ::kill(program, SIGTERM);
            const timespec pause{0, 10 * 1000 * 1000};
            for (int i = 0; i < 30 && ::getppid() == program; ++i) ::nanosleep(&pause, nullptr);
        };
        // The program has threads besides the one starting the converter, as the crawl has its
        // readers.
        std::thread([] {
            for (;;) ::pause();
        }).detach();
        ConvertOptions options;
        options.toolFolder = tools;
        ConvertDocumentFile(fixture("paper.pdf"), options);
        std::_Exit(0);
    };
    EXPECT_EXIT(convertAndBeSignalled(), ::testing::KilledBySignal(SIGTERM), "");
    qunsetenv(kFolder);
    const qint64 group = QByteArray(test::readFile(QFile::decodeName(childId))).toLongLong();
    ASSERT_GT(group, 0) << "the converter's process was never made";
    QElapsedTimer clock;
    clock.start();
    while (!groupMembers(group).isEmpty() && clock.elapsed() < 5000) QThread::msleep(20);
    const QList<qint64> left = groupMembers(group);
    if (!left.isEmpty()) ::kill(-pid_t(group), SIGKILL);  // should a fault leave them
    EXPECT_TRUE(left.isEmpty()) << left.size() << " left running";
    EXPECT_FALSE(anyProcessWith("23.375"));
}

TEST(PdfInfo, LineValues) {
    const QString info = QStringLiteral("Title:          \r\nSUBJECT:   Upper Case Label  \n"
                                        "Keywords:       one, two\nKeywords:       later\nAuthor: x");
    EXPECT_EQ(InfoLineValue(QStringLiteral("Title:"), info), QString());
    EXPECT_EQ(InfoLineValue(QStringLiteral("Subject:"), info), QStringLiteral("Upper Case Label"));
    EXPECT_EQ(InfoLineValue(QStringLiteral("Keywords:"), info), QStringLiteral("one, two"));
    EXPECT_EQ(InfoLineValue(QStringLiteral("Creator:"), info), QString());
    EXPECT_EQ(InfoLineValue(QStringLiteral("Author:"), info), QStringLiteral("x"));
}

TEST(ProcessList, FindsRunningProgramsIgnoringCase) {
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_TRUE(processes::IsProcessRunning(self.toUpper()));
    EXPECT_FALSE(processes::IsProcessRunning(QStringLiteral("no-such-program-qmz.exe")));
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("5")});
    ASSERT_TRUE(sleeper.waitForStarted());
    EXPECT_TRUE(processes::IsProcessRunning(QStringLiteral("SLEEP")));
    sleeper.kill();
    sleeper.waitForFinished();
    EXPECT_FALSE(processes::IsExcelRunning());
}

TEST_F(Documents, TheCrawlIndexesDocumentsOnDisk) {
    setProperties(true, false, false);
    QTemporaryDir site;
    writeFile(site.filePath(QStringLiteral("index.html")),
              "<html><head><title>Home</title></head><body>"
              "<a href=\"paper.pdf\">paper</a> <a href=\"report.docx\">report</a> "
              "<a href=\"broken.docx\">broken</a> <a href=\"big.ods\">big</a></body></html>");
    // More text than the user's page size limit of 1 MB.
    writeOds(site.filePath(QStringLiteral("big.ods")), {},
             "<table:table-row><table:table-cell table:number-columns-repeated=\"2048\">"
             "<text:p>x<text:s text:c=\"1000\"/>y</text:p></table:table-cell>"
             "<table:table-cell table:number-columns-repeated=\"2048\">"
             "<text:p>x<text:s text:c=\"1000\"/>y</text:p></table:table-cell></table:table-row>");
    test::setOption(QStringLiteral("MaxPageSize"), 1);
    QFile::copy(fixture("paper.pdf"), site.filePath(QStringLiteral("paper.pdf")));
    QFile::copy(fixture("report.docx"), site.filePath(QStringLiteral("report.docx")));
    QFile::copy(fixture("damaged.docx"), site.filePath(QStringLiteral("broken.docx")));
    Globals &gl = g();
    gl.fileTypes.officeExtensions = QStringLiteral("pdf doc docx ods");
    gl.wizard.startAddress = site.filePath(QStringLiteral("index.html"));
    Crawler admin;
    admin.pumpIntervalMs = 0;
    admin.Prepare();
    admin.StartIndexing();
    test::setOption(QStringLiteral("MaxPageSize"), {});

    QHash<QString, QString> status;
    for (const auto &row : admin.queue().rows()) status.insert(QFileInfo(row.address).fileName(), row.status());
    EXPECT_EQ(status.value(QStringLiteral("paper.pdf")), QStringLiteral("Indexed"));
    EXPECT_EQ(status.value(QStringLiteral("report.docx")), QStringLiteral("Indexed"));
    // A damaged or oversized document ends with the reason; the crawl goes on.
    EXPECT_EQ(status.value(QStringLiteral("broken.docx")), QStringLiteral("Error Opening Page (damaged document)"));
    EXPECT_EQ(status.value(QStringLiteral("big.ods")),
              QStringLiteral("Error Opening Page (the document's text is over the size limit)"));

    QHash<QString, IndexTable::Record> byName;
    for (const IndexTable::Record &r : gl.index.pages) byName.insert(QFileInfo(r[IndexTable::Url]).fileName(), r);
    ASSERT_TRUE(byName.contains(QStringLiteral("paper.pdf")));
    EXPECT_EQ(byName[QStringLiteral("paper.pdf")][IndexTable::Title], QStringLiteral("Paper Title"));
    EXPECT_TRUE(byName[QStringLiteral("paper.pdf")][IndexTable::Content].toString().startsWith(QStringLiteral("Hello PDF world")));
    ASSERT_TRUE(byName.contains(QStringLiteral("report.docx")));
    EXPECT_EQ(byName[QStringLiteral("report.docx")][IndexTable::Title], QStringLiteral("Quarterly &quot;Q1&quot; Report"));
    EXPECT_FALSE(byName.contains(QStringLiteral("broken.docx")));
}

// Documents whose names are no UTF-8, as an old archive unpacked by unzip leaves them: each
// converter reads its file by the name's bytes, in a folder named so too, and the record links
// it by its escaped bytes, as a page is. A document without a title of its own is titled by its
// name, the byte that is no UTF-8 shown as the replacement character.
TEST_F(Documents, DocumentsNamedInBytesThatAreNoUtf8AreIndexed) {
    setProperties(true, false, false);
    struct Case {
        const char *name;  // the bytes of its name on disk
        const char *from;  // the document copied there
        const char *link;  // the record's link
        const char *title, *content;
        const char *tool;  // the converter it needs, when one is not there the case is passed
    };
    const QString docs = QStringLiteral(QUILL_TEST_DIR "/fixtures/docs/");
    const QString samples = QStringLiteral(QUILL_SOURCE_DIR "/help/samples/");
    const Case cases[] = {
        {"Preis\x81" "bersicht.pdf", "paper.pdf", "Preis%81bersicht.pdf", "Paper Title",
         "Hello PDF world Second line here", "pdftotext"},
        {"caf\xe9.docx", "report.docx", "caf%E9.docx", "Quarterly &quot;Q1&quot; Report",
         "Header One First section body. Cell text Second cell Footer One Second section body. Footer Two", nullptr},
        {"caf\xe9.rtf", "letter.rtf", "caf%E9.rtf", "Letter Title",
         "Rtf Header Café costs 5€ today. Second paragraph Rtf Footer", nullptr},
        {"caf\xe9.doc", "sample.doc", "caf%E9.doc", "caf\xef\xbf\xbd.doc", "Quillmaze reader sample", "catdoc"},
        {"caf\xe9.xls", "legacy.xls", "caf%E9.xls", "caf\xef\xbf\xbd.xls", "Legacy 7 naïve café 2.5 Second sheet",
         "xls2csv"},
        {"caf\xe9.pptx", "slides.pptx", "caf%E9.pptx", "Slide Show",
         "Top box Welcome Title Box A Box B Grouped text Body at 300 Last slide", nullptr},
        {"dir\xe9/notes.odt", "notes.odt", "dir%E9/notes.odt", "Field Notes",
         "Odt Header Chapter One Body text here. Odt Footer", nullptr},
    };
    QTemporaryDir site;
    // Removed by their bytes before the folder is: Qt cannot name them.
    struct RawNames {
        std::vector<QByteArray> paths;
        ~RawNames() {
            for (auto p = paths.rbegin(); p != paths.rend(); ++p) ::remove(p->constData());
        }
    } raw;
    const QByteArray root = QFile::encodeName(site.path()) + '/';
    raw.paths.push_back(root + "dir\xe9");
    ASSERT_EQ(::mkdir(raw.paths.back().constData(), 0755), 0) << std::strerror(errno);
    QByteArray links;
    for (const Case &c : cases) {
        const QString from = (QByteArray(c.from).endsWith(".doc") ? samples : docs) + QLatin1String(c.from);
        const QByteArray bytes = test::readFile(from);
        ASSERT_FALSE(bytes.isEmpty()) << c.from;
        raw.paths.push_back(root + c.name);
        const int fd = ::open(raw.paths.back().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
        links += "<a href=\"" + QByteArray(c.link) + "\">d</a> ";
    }
    writeFile(site.filePath(QStringLiteral("index.html")), "<title>Home</title>" + links);
    Globals &gl = g();
    gl.fileTypes.officeExtensions = QStringLiteral("pdf doc docx rtf xls pptx odt");
    gl.wizard.startAddress = site.filePath(QStringLiteral("index.html"));
    Crawler admin;
    admin.pumpIntervalMs = 0;
    admin.Prepare();
    admin.StartIndexing();

    QHash<QString, QString> status;
    for (const auto &row : admin.queue().rows()) status.insert(row.address.mid(site.path().size() + 1), row.status());
    QHash<QString, IndexTable::Record> byLink;
    for (const IndexTable::Record &r : gl.index.pages) byLink.insert(r[IndexTable::Url].toString(), r);
    for (const Case &c : cases) {
        if (c.tool && FindTool(QLatin1String(c.tool)).isEmpty()) continue;
        SCOPED_TRACE(c.link);
        EXPECT_EQ(status.value(QLatin1String(c.link)).toStdString(), "Indexed");
        const IndexTable::Record r = byLink.value(QLatin1String(c.link));
        EXPECT_EQ(r[IndexTable::Title].toString().toStdString(), c.title);
        EXPECT_EQ(r[IndexTable::Content].toString().toStdString(), c.content);
    }
}

TEST(RtfReader, TextOfSmallDocuments) {
    const std::pair<const char *, const char *> cases[] = {
        {R"({\rtf1\ansi a\{b\}c\\d})", "a{b}c\\d"},
        {R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\colortbl;\red0;}{\*\unknown hidden}x\~y\_z})", "x y-z"},
        {R"({\rtf1\ansi\ansicpg1252 \'93quoted\'94 caf\'e9})", "“quoted” café"},
        {R"({\rtf1\ansi\uc0\u8364 x})", "€x"},
        {R"({\rtf1\ansi\uc2\u8364\'80\'80 y})", "€ y"},
        {R"({\rtf1\ansi{\upr{A\'e9}{\*\ud{B\u233?}}} tail})", "Bé tail"},
        {R"({\rtf1\ansi{\field{\*\fldinst HYPERLINK "x"}{\fldrslt Link text}}})", "Link text"},
        {R"({\rtf1\ansi{\pict\pngblip 89504e47}after})", "after"},
        {"{\\rtf1\\ansi x\\bin4 {}{}y}", "xy"},
        {R"({\rtf1\ansi unbalanced)", "unbalanced"},
        {R"({\rtf1\ansi{\header Head}Body{\footer Foot}})", "HeadBodyFoot"},
    };
    for (const auto &[rtf, text] : cases) {
        const ExtractedDocument d = RtfText(QByteArray(rtf), true);
        EXPECT_TRUE(d.ok) << rtf;
        EXPECT_EQ(d.text, QString::fromUtf8(text)) << rtf;
    }
    EXPECT_EQ(RtfText(R"({\rtf1\ansi{\header Head}Body{\footer Foot}})", false).text, QStringLiteral("Body"));
    EXPECT_FALSE(RtfText("plain text", true).ok);
    EXPECT_FALSE(RtfText("{\\rtf1" + QByteArray(5000, '{'), true).ok);
}

TEST_F(Documents, CraftedSpreadsheetsReadWithinTheirColumns) {
    QTemporaryDir dir;
    // Cells repeated across two billion columns, also in a container named as the other kind.
    const QByteArray huge = "table:number-columns-repeated=\"2147483647\"";
    writeOds(dir.filePath(QStringLiteral("repeat.xlsx")),
             "<table:table-column/><table:table-column table:visibility=\"collapse\" " + huge + "/>",
             "<table:table-row><table:table-cell><text:p>a</text:p></table:table-cell>"
             "<table:table-cell " + huge + "><text:p>b</text:p></table:table-cell>"
             "<table:table-cell " + huge + "/>"
             "<table:table-cell><text:p>c</text:p></table:table-cell></table:table-row>");
    // Hidden ranges that overlap, run backwards or past every column; cell references with
    // more letters than any column has.
    writeXlsx(dir.filePath(QStringLiteral("columns.xlsx")),
              "<cols><col min=\"3\" max=\"5\" hidden=\"1\"/><col min=\"1\" max=\"4\" hidden=\"1\"/>"
              "<col min=\"7\" max=\"7\" hidden=\"true\"/><col min=\"9\" max=\"2\" hidden=\"1\"/>"
              "<col min=\"10\" max=\"99999999999\" hidden=\"1\"/></cols><sheetData><row>"
              "<c r=\"A1\" t=\"inlineStr\"><is><t>A</t></is></c><c r=\"D1\" t=\"inlineStr\"><is><t>D</t></is></c>"
              "<c r=\"F1\" t=\"inlineStr\"><is><t>F</t></is></c><c t=\"inlineStr\"><is><t>G</t></is></c>"
              "<c t=\"inlineStr\"><is><t>H</t></is></c><c r=\"J1\" t=\"inlineStr\"><is><t>J</t></is></c>"
              "<c r=\"XFD1\" t=\"inlineStr\"><is><t>XFD</t></is></c>"
              "<c r=\"AAAAAAAA1\" t=\"inlineStr\"><is><t>far</t></is></c>"
              "<c r=\"\xC3\x84\x31\" t=\"inlineStr\"><is><t>odd</t></is></c></row></sheetData>");
    const std::pair<const char *, const char *> cases[] = {
        {"repeat.xlsx", " S a c"},
        {"columns.xlsx", " S1 F H far odd"},
    };
    for (const auto &[name, text] : cases) {
        const DocumentText d = ConvertDocumentFile(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(d.ok) << name << ": " << d.error.toStdString();
        EXPECT_EQ(d.content, QLatin1String(text)) << name;
    }
}

TEST_F(Documents, DocumentsPastTheirBoundsFailWithTheReason) {
    QTemporaryDir dir;
    // A cell of a thousand blanks repeated over a thousand columns, and a shared string shown
    // by a thousand cells: about a million characters out of a few hundred bytes.
    writeOds(dir.filePath(QStringLiteral("blanks.ods")), {},
             "<table:table-row><table:table-cell table:number-columns-repeated=\"5000\">"
             "<text:p>x<text:s text:c=\"1000\"/>y</text:p></table:table-cell></table:table-row>");
    QByteArray cells;
    for (int i = 0; i < 1000; ++i) cells += "<c t=\"s\"><v>0</v></c>";
    writeXlsx(dir.filePath(QStringLiteral("shared.xlsx")), "<sheetData><row>" + cells + "</row></sheetData>",
              1, "<si><t>" + QByteArray(1000, 'w') + "</t></si>");
    // Sixty slides that each unpack the same five megabytes (the relationships of the slide,
    // damaged right after their start, so that the unpacking is all they cost).
    {
        QByteArray list, rels;
        for (int i = 1; i <= 60; ++i) {
            list += "<sldId r:id=\"rId" + QByteArray::number(i) + "\"/>";
            rels += "<Relationship Id=\"rId" + QByteArray::number(i) + "\" Target=\"slides/slide.xml\"/>";
        }
        writeZip(dir.filePath(QStringLiteral("bomb.pptx")),
                 {{"[Content_Types].xml", "<Types/>"},
                  {"ppt/presentation.xml",
                   "<presentation xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                   "<sldIdLst>" + list + "</sldIdLst></presentation>"},
                  {"ppt/_rels/presentation.xml.rels", "<Relationships>" + rels + "</Relationships>"},
                  {"ppt/slides/slide.xml", "<sld/>"},
                  {"ppt/slides/_rels/slide.xml.rels", "<Relationships><<" + QByteArray(5 << 20, ' ')}});
    }
    // Converters that write without end.
    QTemporaryDir tools;
    for (const char *tool : {"pdftotext", "catdoc"})
        writeFile(tools.filePath(QLatin1String(tool)), "#!/bin/sh\nexec yes endless\n", true);
    writeFile(dir.filePath(QStringLiteral("old.doc")), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 legacy");

    struct Case {
        const char *file;
        qint64 limit;
        const char *error;  // empty: read
    };
    const Case cases[] = {
        {"blanks.ods", 0, ""},
        {"blanks.ods", 500000, "the document's text is over the size limit"},
        {"shared.xlsx", 0, ""},
        {"shared.xlsx", 500000, "the document's text is over the size limit"},
        {"bomb.pptx", 0, "the document unpacks to more than 256 MB"},
        {"old.doc", 1 << 20, "catdoc gave more text than the size limit"},
        {"paper.pdf", 1 << 20, "pdftotext gave more text than the size limit"},
    };
    for (const Case &c : cases) {
        ConvertOptions options;
        options.toolFolder = tools.path();
        options.maxTextSize = c.limit;
        options.timeoutMs = 20000;
        const QString path = QFile::exists(dir.filePath(QLatin1String(c.file)))
                                 ? dir.filePath(QLatin1String(c.file)) : fixture(c.file);
        const DocumentText d = ConvertDocumentFile(path, options);
        EXPECT_EQ(d.ok, !*c.error) << c.file << " " << c.limit;
        EXPECT_EQ(d.error, QString::fromUtf8(c.error)) << c.file << " " << c.limit;
        if (*c.error) EXPECT_TRUE(d.content.isEmpty()) << c.file;
        else EXPECT_GT(d.content.size(), 500000) << c.file;
    }
}
