// Text and CSV export of the indexes: the exact file layouts, the separator box, the stored
// choices and the save paths.
#include <gtest/gtest.h>

#include "ExportFakes.h"
#include "generator/ExportIndexes.h"

namespace quill {
namespace {

using test::FreshExportState;
using test::ReadAll;
using test::SmallIndex;

// Reads one value from the Options section of the user settings; "<absent>" comes back for a key
// never written, which lets a test tell a stored choice from none.
QString option(const char *key) {
    return userSettings::ReadSetting(QString::fromLatin1(userSettings::Options), QString::fromLatin1(key),
                                     QStringLiteral("<absent>"));
}
// Writes into the same Options section, so a model's load() sees the value as a stored choice.
void setOption(const char *key, const QString &value) {
    userSettings::WriteSetting(QString::fromLatin1(userSettings::Options), QString::fromLatin1(key), value);
}

// Each page gives four CRLF-ended lines (address, title, description, content) copied as stored,
// references untouched; SmallIndex's second page gives four empty lines, and an empty table gives
// an empty string.
TEST(ExportIndexesText, FourLinesPerPageExactlyAsStored) {
    const QString expected = QStringLiteral(
        "http://site.test/a.asp?a=1&b=2\r\n"
        "Fish, chips &amp; peas\r\n"
        "A &quot;quoted&quot; title\r\n"
        "back\\\\slash &lt;b&gt; caf&eacute;&nbsp;here\r\n"
        "\r\n\r\n\r\n\r\n"
        "b.txt\r\n"
        "\r\n"
        "\r\n"
        "plain w\u00f6rds\r\n");
    EXPECT_EQ(exports::IndexesAsText(SmallIndex()), expected);
    EXPECT_EQ(exports::IndexesAsText(IndexTable{}), QString());

    // A removed page is four empty lines even when its columns were left filled.
    IndexTable t;
    // The first column "(removed)" marks the page as removed, and its other filled columns must
    // not be written.
    t.append({QStringLiteral("(removed)"), QStringLiteral("x"), QStringLiteral("y"), {}, {}});
    EXPECT_EQ(exports::IndexesAsText(t), QStringLiteral("\r\n\r\n\r\n\r\n"));
}

TEST(ExportIndexesCsv, SeparatorAndHeaderChoices) {
    struct Case {
        QString box;
        bool header;
        QString expected;
    };
    // The third page's line with %1 as the separator: for "," it is "b.txt,,,plain wörds" and
    // CRLF.
    const QString rest = QStringLiteral("b.txt%1%1%1plain w\u00f6rds\r\n");
    // With "," the title holding a comma is quoted and the empty second page becomes ",,," and
    // CRLF; with a tab and a header the same title goes bare.
    const Case cases[] = {
        {QStringLiteral(","), false,
         QStringLiteral("http://site.test/a.asp?a=1&b=2,\"Fish, chips &amp; peas\",A &quot;quoted&quot; "
                        "title,back\\\\slash &lt;b&gt; caf&eacute;&nbsp;here\r\n,,,\r\n") +
             rest.arg(QStringLiteral(","))},
        {QStringLiteral("<TAB>"), true,
         QStringLiteral("URL\tTitle\tDescription\tContent\r\n"
                        "http://site.test/a.asp?a=1&b=2\tFish, chips &amp; peas\tA &quot;quoted&quot; "
                        "title\tback\\\\slash &lt;b&gt; caf&eacute;&nbsp;here\r\n\t\t\t\r\n") +
             rest.arg(QStringLiteral("\t"))},
    };
    // Each box text goes through SeparatorFromBox, which turns "<TAB>" into a real tab before the
    // export.
    for (const Case &c : cases)
        EXPECT_EQ(exports::IndexesAsCsv(SmallIndex(), exports::SeparatorFromBox(c.box), c.header),
                  c.expected)
            << c.box.toStdString();
    // Only the exact upper-case "<TAB>" stands for a tab.
    EXPECT_TRUE(exports::IndexesAsCsv(SmallIndex(), exports::SeparatorFromBox(QStringLiteral("<tab>")), true)
                    .startsWith(QStringLiteral("URL<tab>Title<tab>Description<tab>Content\r\n")));
    // A field holding the separator, a quote or a line break is quoted, inner quotes doubled,
    // whatever the separator; the other separators inside a field need nothing.
    IndexTable t;
    // Only the four columns after the first are written. The address holds a comma, the
    // description quotes, the content a line break, and "&amp;" a semicolon.
    t.append({"k", "http://a.test/?x=1,2", "say \"hi\"", "two\r\nlines", "fish &amp; chips"});
    // With "," the address is quoted but "fish &amp; chips" goes bare.
    EXPECT_EQ(exports::IndexesAsCsv(t, QStringLiteral(","), false),
              "\"http://a.test/?x=1,2\",\"say \"\"hi\"\"\",\"two\r\nlines\",fish &amp; chips\r\n");
    // With ";" the address goes bare, while the semicolon of "&amp;" makes the content quoted.
    EXPECT_EQ(exports::IndexesAsCsv(t, QStringLiteral(";"), false),
              "http://a.test/?x=1,2;\"say \"\"hi\"\"\";\"two\r\nlines\";\"fish &amp; chips\"\r\n");
}

TEST(ExportIndexesDialog, SeparatorBoxKeepsOneCharacterOrTab) {
    struct Case {
        QString before;
        QString change;  // a text set into the box (typing, pasting)
        QString after;
    };
    // A text of two or more characters keeps its first one ("ab" gives "a", "<tab>" gives "<"),
    // except the exact "<TAB>"; from ";", ";x" keeps ";", and an empty text empties the box.
    const Case pasted[] = {
        {{}, QStringLiteral("ab"), QStringLiteral("a")},
        {{}, QStringLiteral("<TAB>"), QStringLiteral("<TAB>")},
        {{}, QStringLiteral("<tab>"), QStringLiteral("<")},
        {QStringLiteral(";"), QStringLiteral(";x"), QStringLiteral(";")},
        {QStringLiteral(";"), QString(), QString()},
        {QStringLiteral(";"), QStringLiteral("#"), QStringLiteral("#")},
    };
    for (const Case &c : pasted) {
        ExportIndexesModel m;
        m.setSeparatorText(c.before);
        m.setSeparatorText(c.change);
        EXPECT_EQ(m.separator(), c.after) << c.change.toStdString();
        // After a cut paste the caret must stand after the one kept character.
        if (c.change.size() >= 2 && c.change != QLatin1String("<TAB>")) {
            EXPECT_EQ(m.separatorCaret(), 1);
        }
    }
    // A typed printable key replaces the whole text; control keys are the box's own.
    ExportIndexesModel m;
    // Starting from "<TAB>", a printable key replaces all five characters rather than adding to
    // them.
    m.setSeparatorText(QStringLiteral("<TAB>"));
    m.typeSeparatorKey(QLatin1Char('x'));
    EXPECT_EQ(m.separator(), QStringLiteral("x"));
    // Character 8 is backspace, a control key left to the box, so the text stays "x".
    m.typeSeparatorKey(QChar(8));
    EXPECT_EQ(m.separator(), QStringLiteral("x"));
    // The drop-down choices in their order, the empty choice first.
    EXPECT_EQ(ExportIndexesModel::separatorChoices(),
              (QStringList{QString(), ",", ";", "<TAB>", QString(QChar(0xAC)), "#"}));
}

// With nothing stored, load() gives the text format, a header, an empty separator and the CSV
// options disabled.
TEST(ExportIndexesDialog, LoadsStoredChoices) {
    auto s = FreshExportState();
    ExportIndexesModel fresh;
    fresh.load();
    EXPECT_FALSE(fresh.csv());
    EXPECT_FALSE(fresh.csvOptionsEnabled());
    EXPECT_TRUE(fresh.header());
    EXPECT_EQ(fresh.separator(), QString());

    struct Case {
        QString delimiter, headerSetting, format;
        QString box;
        bool header, csv;
    };
    // A stored tab shows as "<TAB>" and "ab" is cut to "a". The header is on only for the exact
    // "Yes", and the format is text only for the exact "Text", so "text" gives CSV.
    const Case cases[] = {
        {QStringLiteral("\t"), QStringLiteral("Yes"), QStringLiteral("CSV"), QStringLiteral("<TAB>"), true, true},
        {QStringLiteral("ab"), QStringLiteral("yes"), QStringLiteral("text"), QStringLiteral("a"), false, true},
        {QStringLiteral(";"), QStringLiteral("No"), QStringLiteral("Text"), QStringLiteral(";"), false, false},
    };
    for (const Case &c : cases) {
        setOption("Text Export Delimiter", c.delimiter);
        setOption("Text Export Header", c.headerSetting);
        setOption("Text Export Format", c.format);
        ExportIndexesModel m;
        m.load();
        EXPECT_EQ(m.separator(), c.box) << c.delimiter.toStdString();
        EXPECT_EQ(m.header(), c.header) << c.headerSetting.toStdString();
        EXPECT_EQ(m.csv(), c.csv) << c.format.toStdString();
        EXPECT_EQ(m.csvOptionsEnabled(), c.csv);
    }
}

TEST(ExportIndexesDialog, SavesTheChosenFormAndStoresTheChoices) {
    auto s = FreshExportState();
    g().index = SmallIndex();
    // Delimiter and header are stored first, so the text save can show that it leaves them as they
    // were.
    setOption("Text Export Delimiter", QStringLiteral(";"));
    setOption("Text Export Header", QStringLiteral("No"));

    // Text form: UTF-8 without a byte-order mark; only the format is stored.
    ExportIndexesModel text;
    text.load();
    // The next path the fake file dialog answers with; with none queued the dialog counts as
    // cancelled.
    s->files->saveAnswers.push_back(s->path("out.txt"));
    EXPECT_EQ(text.save(), ExportIndexesModel::Outcome::Close);
    ASSERT_EQ(s->files->calls.size(), 1);
    EXPECT_EQ(s->files->calls[0].filter, QStringLiteral("Text Files *.txt|*.txt|All Files|*.*"));
    EXPECT_EQ(s->files->calls[0].fileName, QStringLiteral("qmzexport.txt"));
    EXPECT_EQ(ReadAll(s->path("out.txt")), exports::IndexesAsText(SmallIndex()).toUtf8());
    // ö is written as the two UTF-8 bytes, with no byte-order mark, which the equality above
    // already shows.
    EXPECT_TRUE(ReadAll(s->path("out.txt")).endsWith("plain w\xc3\xb6rds\r\n"));
    EXPECT_EQ(option("Text Export Format"), QStringLiteral("Text"));
    EXPECT_EQ(option("Text Export Delimiter"), QStringLiteral(";"));
    EXPECT_EQ(option("Text Export Header"), QStringLiteral("No"));

    // CSV over the same file: replaced, and all three choices stored ("<TAB>" as shown).
    ExportIndexesModel csv;
    csv.load();
    // The three choices set as a user would, before the second save over the same path.
    csv.setCsv(true);
    csv.setHeader(true);
    csv.setSeparatorText(QStringLiteral("<TAB>"));
    s->files->saveAnswers.push_back(s->path("out.txt"));
    EXPECT_EQ(csv.save(), ExportIndexesModel::Outcome::Close);
    // The CSV save offers a CSV filter between the text and all-files ones.
    EXPECT_EQ(s->files->calls.back().filter,
              QStringLiteral("Text Files *.txt|*.txt|CSV Files|*.csv|All Files|*.*"));
    // A byte-order mark first, so that spreadsheets read the UTF-8 accents.
    EXPECT_EQ(ReadAll(s->path("out.txt")),
              "\xEF\xBB\xBF" + exports::IndexesAsCsv(SmallIndex(), QStringLiteral("\t"), true).toUtf8());
    // The tab is stored as the box shows it, "<TAB>", and header true as "Yes".
    EXPECT_EQ(option("Text Export Format"), QStringLiteral("CSV"));
    EXPECT_EQ(option("Text Export Delimiter"), QStringLiteral("<TAB>"));
    EXPECT_EQ(option("Text Export Header"), QStringLiteral("Yes"));
    EXPECT_TRUE(s->messages->shown.empty());
}

TEST(ExportIndexesDialog, NothingWrittenOrStoredWhenSaveCannotGoOn) {
    auto s = FreshExportState();
    g().index = SmallIndex();
    ExportIndexesModel m;
    m.load();
    m.setCsv(true);

    // CSV without a separator (a new user's first choice): no file dialog, but a word on what
    // is missing.
    EXPECT_EQ(m.save(), ExportIndexesModel::Outcome::StayOpen);
    EXPECT_TRUE(s->files->calls.empty());
    ASSERT_EQ(s->messages->shown.size(), 1);
    EXPECT_EQ(s->messages->shown[0].text,
              QStringLiteral("Choose the Separator Character for the CSV file (a comma, for example, or <TAB>)."));
    EXPECT_EQ(s->messages->shown[0].icon, MessagePort::Icon::Exclamation);
    s->messages->shown.clear();

    // A double quote, which encloses fields, cannot also part them.
    m.setSeparatorText(QStringLiteral("\""));
    // A double quote is refused with its own message, and again no file dialog.
    EXPECT_EQ(m.save(), ExportIndexesModel::Outcome::StayOpen);
    EXPECT_TRUE(s->files->calls.empty());
    ASSERT_EQ(s->messages->shown.size(), 1);
    EXPECT_EQ(s->messages->shown[0].text,
              QStringLiteral("A double quote cannot be the Separator Character: it encloses the fields that hold "
                             "the separator. Choose another character."));
    s->messages->shown.clear();

    // Cancelled file dialog: silent.
    m.setSeparatorText(QStringLiteral(","));
    // No answer is queued, so the dialog is cancelled: one call and no message.
    EXPECT_EQ(m.save(), ExportIndexesModel::Outcome::StayOpen);
    EXPECT_EQ(s->files->calls.size(), 1);
    EXPECT_TRUE(s->messages->shown.empty());

    // A file that cannot be written: the message, nothing stored, the dialog stays.
    s->files->saveAnswers.push_back(s->path("no/such/folder/out.csv"));
    // The folder does not exist, so the write fails and the dialog stays open.
    EXPECT_EQ(m.save(), ExportIndexesModel::Outcome::StayOpen);
    ASSERT_EQ(s->messages->shown.size(), 1);
    EXPECT_EQ(s->messages->shown[0].text, QStringLiteral("Error saving file"));
    EXPECT_EQ(s->messages->shown[0].title, QStringLiteral("Quillmaze"));
    EXPECT_EQ(s->messages->shown[0].icon, MessagePort::Icon::Exclamation);
    // Still absent, so a failed save stores no choice, not even the format.
    EXPECT_EQ(option("Text Export Format"), QStringLiteral("<absent>"));
    EXPECT_EQ(option("Text Export Delimiter"), QStringLiteral("<absent>"));
}

}  // namespace
}  // namespace quill
