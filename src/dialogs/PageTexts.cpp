/*
 * Maps the nineteen page texts to their two-digit store keys and their descriptions, builds the
 * dialog's rows from the script's current and default translations, and writes and reads the
 * translation list file. ListFileLines writes a block of ';' header lines followed by five lines
 * per row. ReadListFile reads that layout back: it skips empty and ';' lines and takes the
 * remaining lines in a fixed cycle of number, current text, default text and description. The
 * number line is only counted, never parsed, so each row's position in the file, not its number,
 * decides which text it is.
 */
#include "dialogs/PageTexts.h"

#include "generator/JsBuilder.h"
#include "settings/SettingsStore.h"

#include <QRegularExpression>

namespace quill::pageTexts {

// Zero-padded to two digits in base 10: 7 gives "07" and 19 gives "19".
QString Key(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString Description(int n) {
    static const char *const texts[Count] = {
        "Text placed before search form if no custom header is specified.",
        "Label on search button",
        "Text placed after search form if no custom header is specified.",
        "Additional text placed after search form if no custom header is specified and wildcard "
        "options used.",
        "Text at top of results page. Example: You searched for <search phrase>",
        "Text displayed that describes the page from the <meta description> tag.",
        "Word used to describe if 1 match is made. Example: 1 match",
        "Word used to describe if many matches are made. Example: 24 matches",
        "Display if the word was found in the description.",
        "Display if the word was found in the URL.",
        "Display if the word was found in the page title.",
        "Text at foot of results page. Hyperlink that returns to the previous page.",
        "Text at foot of results page if new window option is used. Hyperlink that closes to the "
        "current window.",
        "Error message displayed if the user enters the wildcard * character incorrectly.",
        "Message displayed if no pages were found.",
        "Text at foot of results page if 1 page is found. Example: 1 page shown.",
        "Text at foot of results page if many pages are found. Example: 23 pages shown.",
        "Title of results page",
        "Title of search page",
    };
    // An n outside 1..Count gives an empty string instead of indexing the table.
    return n >= 1 && n <= Count ? QString::fromLatin1(texts[n - 1]) : QString();
}

QList<TranslationRow> LoadFromStore() {
    QList<TranslationRow> rows;
    // Row i holds text i+1, so the list's order is the store's key order.
    for (int n = 1; n <= Count; ++n)
        rows.append({script::Translation(n), script::DefaultTranslation(n), Description(n)});
    return rows;
}

QStringList ListFileLines(const QList<TranslationRow> &rows) {
    QStringList lines{QStringLiteral("; Translation List for Quillmaze"), QStringLiteral(";"),
                      QStringLiteral("; Format is:"),   QStringLiteral("; -Number"),
                      QStringLiteral("; -The translated phrase"),
                      QStringLiteral("; -Original phrase"),
                      QStringLiteral("; -Description of original phrase"), QStringLiteral(";"),
                      QString()};
    // Keys come from the row's position, so 19 rows are written as 01 to 19 whatever they hold.
    for (int i = 0; i < rows.size(); ++i)
        lines << Key(i + 1) << rows[i].current << rows[i].defaultText << rows[i].description
              << QString();
    return lines;
}

// Spaces only: a tab belongs to the text.
static QString trimSpaces(const QString &s) {
    // Only ' ' is trimmed, so "  Search\t " becomes "Search\t".
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' ')) ++b;
    while (e > b && s[e - 1] == QLatin1Char(' ')) --e;
    return s.mid(b, e - b);
}

QList<TranslationRow> ReadListFile(const QString &text) {
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    QList<TranslationRow> rows;
    int p = 1;
    // p is the place in the current record: 1 number, 2 current text, 3 default text, 4
    // description.
    for (const QString &raw : text.split(lineEnd)) {
        // Checked only when p is back at 1, so reading stops after the 19th row's description has
        // been read, not after its current text.
        if (rows.size() == Count && p == 1) break;
        const QString line = trimSpaces(raw);
        // Skipped lines leave p unchanged, so the header and the blank separators never shift the
        // cycle.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        switch (p) {
        // A row starts at its current text; a file that ends after this line leaves the row's
        // default and description empty.
        case 2: rows.append({line, QString(), QString()}); break;
        case 3: rows.last().defaultText = line; break;
        case 4: rows.last().description = line; break;
        default: break;
        }
        // For example, the lines "01", "Hello", "Hi", "Greeting" move p through 1, 2, 3, 4 and
        // back to 1, completing one row.
        p = p == 4 ? 1 : p + 1;
    }
    return rows;
}

}  // namespace quill::pageTexts
