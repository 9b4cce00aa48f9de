#include "settings/Config.h"

#include "settings/Globals.h"
#include "settings/PathRoutines.h"
#include "settings/RegularFile.h"
#include "settings/SafeSave.h"
#include "settings/Startup.h"
#include "settings/TextRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <array>
#include <cmath>
#include <optional>

namespace quill::config {

namespace {

const QString MajorVersionWritten = QStringLiteral("3");
const QString MinorVersionWritten = QStringLiteral("2");

// ---- value forms ----

// Values are trimmed of spaces only: a tab is part of the value.
QString trimSpaces(const QString &s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return s.mid(b, e - b);
}

std::optional<double> numericValue(const QString &text) { return text::NumericValue(text); }

bool isNumeric(const QString &text) { return numericValue(text).has_value(); }

// Rounds half to even, as the program's whole-number conversion does.
double roundHalfEven(double v) { return v - std::remainder(v, 1.0); }

// A value that must be a 16-bit whole number and is not: the reader gives up on its remaining
// keys.
struct NotAWholeNumber {
    QString allowed;
};

int wholeNumber(const QString &text, const QString &allowed) {
    const std::optional<double> v = numericValue(text);
    if (!v) throw NotAWholeNumber{allowed};
    const double r = roundHalfEven(*v);
    if (r < -32768 || r > 32767) throw NotAWholeNumber{allowed};
    return int(r);
}

// " 2 ": a blank in the sign's place before the digits and one after them.
QString numberForm(int n) { return (n < 0 ? QString::number(n) : ' ' + QString::number(n)) + ' '; }

// Words a key gives a meaning of its own ("<none>" for an empty setting, ...). A text value
// equal to one of them is written in the quoted form below, so that it reads back as itself.
using Reserved = bool (*)(QStringView);
bool noWords(QStringView) { return false; }
bool noneWord(QStringView v) { return v == u"<none>"; }
bool voidWord(QStringView v) { return v == u"void"; }
bool noPagesWord(QStringView v) { return v == u"(none)"; }
// The font words are read in any letter case, so they are quoted in any case too.
bool fontWord(QStringView v) {
    return v.compare(u"None", Qt::CaseInsensitive) == 0 || v.compare(u"Preset", Qt::CaseInsensitive) == 0 ||
           v.startsWith(u"Style=", Qt::CaseInsensitive);
}

// A value that a plain value line would not give back: empty, with a blank at either end (the
// reader trims them), a reserved word, or one that looks like this quoted form itself. Such a
// value is written between double quotes, and only such a quoted text is unquoted when read, so
// every value of older files keeps its meaning.
bool needsQuotes(QStringView v, Reserved reserved) {
    for (;;) {
        if (v.isEmpty() || v.front() == u' ' || v.back() == u' ' || reserved(v)) return true;
        if (v.size() < 2 || v.front() != u'"' || v.back() != u'"') return false;
        v = v.mid(1, v.size() - 2);
    }
}

// The value line of a text value. A value is one line: a line break in it is written as a blank.
// A value starting with ";" or "[" gets a blank in front, so that it is not read as a comment or
// a key line (the reader trims that blank again; older readers do too).
QString valueLine(const QString &value, Reserved reserved = noWords) {
    const QString v = text::OneLineText(value);
    if (needsQuotes(v, reserved)) return '"' + v + '"';
    if (v.startsWith(';') || v.startsWith('[')) return ' ' + v;
    return v;
}

// ---- module state of one read ----

QList<ConfigProblem> &lastProblems() { return g().configProblems; }

struct ConfigReader {
    QStringList lines;
    qsizetype position = 0;
    QString value;  // the last value read, trimmed
    bool literal = false;  // the last text() was written quoted
    qsizetype keyLine = 0, valueLine = 0;  // 1-based lines of the last key and value read
    bool keyFound = false;  // the last key looked for was found
    bool outOfOrder = false;  // ... but only before the key it must follow, and said so
    QString currentKey;     // the key whose value is being converted
    QList<ConfigProblem> problems;
    QString majorVersion = QStringLiteral("Unknown");
    QString minorVersion = QStringLiteral("Unknown");
    // The lines of each key line ("[MaxQuotes]": 12, 40), for the note on a key written twice.
    QHash<QString, QList<qsizetype>> keyLines;
    QSet<QString> repeatsNoted;
    // Where the keys of the fixed order at the top stopped: the position after the last of them
    // found, and its key line. [IndexType] is looked for from there.
    qsizetype orderFrom = 0;
    QString orderAfter;
    qsizetype orderAfterLine = 0;

    void indexKeyLines() {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (!lines[i].isEmpty() && lines[i][0] == '[') keyLines[trimSpaces(lines[i])].append(i + 1);
    }

    bool atEnd() const { return position >= lines.size(); }
    void toTop() { position = 0; }

    // Looks for the key line from the current position; the position ends after it, or at
    // the end of the file.
    bool findSection(const QString &key) {
        const QString wanted = '[' + key + ']';
        currentKey = key;
        keyFound = false;
        outOfOrder = false;
        while (!atEnd()) {
            const QString &line = lines[position++];
            if (!line.isEmpty() && line[0] == '[' && trimSpaces(line) == wanted) {
                keyLine = position;
                keyFound = true;
                noteRepeats(wanted);
                return true;
            }
        }
        return false;
    }
    bool findFromTop(const QString &key) {
        toTop();
        return findSection(key);
    }
    // A key that must come after another (`after`, with its value, whose key line is at
    // `afterLine`): looked for from `from`. One found only before it is not taken, and named as
    // out of order rather than as missing.
    bool findAfter(const QString &key, qsizetype from, const QString &after, qsizetype afterLine) {
        position = from;
        if (findSection(key)) return true;
        if (!after.isEmpty() && findFromTop(key)) {
            problems.append({currentKey, int(keyLine), ConfigProblem::Kind::OutOfOrder, {}, {}, after, int(afterLine)});
            outOfOrder = true;
        }
        return false;
    }

    // Every other copy of the key just found: the reader uses only the one it found.
    void noteRepeats(const QString &wanted) {
        const QList<qsizetype> at = keyLines.value(wanted);
        if (at.size() < 2 || repeatsNoted.contains(wanted)) return;
        repeatsNoted.insert(wanted);
        for (const qsizetype line : at)
            if (line != keyLine)
                problems.append({currentKey, int(line), ConfigProblem::Kind::Repeated, {}, {}, {}, int(keyLine)});
    }

    // The next value line: empty lines and comments are skipped, a key line ends the values
    // (and is consumed).
    bool readValue() {
        while (!atEnd()) {
            const QString &line = lines[position++];
            if (line.isEmpty() || line[0] == ';') continue;
            if (line[0] == '[') return false;
            value = trimSpaces(line);
            valueLine = position;
            // No value holds a NUL character: it is named, and the rest of the value read.
            if (value.contains(QChar(0))) {
                problems.append({currentKey, int(valueLine), ConfigProblem::Kind::NulCharacter, {}, {}, {}});
                value.remove(QChar(0));
            }
            return true;
        }
        return false;
    }

    // The last value as a text: a quoted form the writer made is unquoted (and `literal` set),
    // anything else is taken as it stands.
    QString text(Reserved reserved = noWords) {
        QStringView v(value);
        literal = v.size() >= 2 && v.front() == u'"' && v.back() == u'"' &&
                  needsQuotes(v.mid(1, v.size() - 2), reserved);
        return literal ? value.mid(1, value.size() - 2) : value;
    }

    // The value of a key looked up from the top; empty when missing or without a value.
    std::optional<QString> topValue(const QString &key) {
        if (findFromTop(key) && readValue()) return value;
        return std::nullopt;
    }

    bool errors() const {
        for (const ConfigProblem &p : problems)
            if (p.unreadable()) return true;
        return false;
    }
    // The key last looked for is missing, or its key line has no value; `required` when no
    // default can stand in for a missing key, and `neededBy` the key and value that need it.
    void absent(bool required = false, const QString &neededBy = {}) {
        if (outOfOrder) return;  // named already
        if (keyFound) problems.append({currentKey, int(keyLine), ConfigProblem::Kind::NoValue, {}, {}, {}});
        else problems.append({currentKey, 0, required ? ConfigProblem::Kind::MissingRequired
                                                      : ConfigProblem::Kind::Missing, {}, {}, neededBy});
    }
    // The last value read cannot be used for the key last looked for, which takes `allowed`.
    void badValue(const QString &allowed = {}) {
        problems.append({currentKey, int(valueLine), ConfigProblem::Kind::BadValue, value, allowed, {}});
    }
};

QStringList splitLines(const QString &text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != '\r' && c != '\n') continue;
        lines.append(text.mid(start, i - start));
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

// ---- the writer's groups ----

// "<none>" for an empty value, which the reader would skip.
QString noneIfEmptyLine(const QString &value) {
    return value.isEmpty() ? QStringLiteral("<none>") : valueLine(value, noneWord);
}

class Writer {
public:
    void line(const QString &item) { text_ += item + QStringLiteral("\r\n"); }
    void key(const char *name) { line('[' + QString::fromLatin1(name) + ']'); }
    QString text() const { return text_; }

private:
    QString text_;
};

void writeVersionAndIndexType(Writer &w, const WizardSettings &ws) {
    w.key("MajorVersion");
    w.line(MajorVersionWritten);
    w.key("MinorVersion");
    w.line(MinorVersionWritten);
    w.key("IndexType");
    w.line(ws.method == IndexMethod::WholeSite ? QStringLiteral("WholeSite") : QStringLiteral("PagesSpecified"));
}

void writePagesToIndex(Writer &w, const WizardSettings &ws) {
    if (ws.method != IndexMethod::IndividualPages) return;
    w.key("PagesToIndex");
    if (ws.pageList.isEmpty()) w.line(QStringLiteral("(none)"));
    for (const QString &page : ws.pageList) w.line(valueLine(page, noPagesWord));
}

void writeSiteToIndex(Writer &w, const WizardSettings &ws) {
    if (ws.method != IndexMethod::WholeSite) return;
    w.key("SiteToIndex");
    // An empty address stays an empty line: it reads back as "(error)", so that a load says so.
    w.line(ws.startAddress.isEmpty() ? QString() : valueLine(ws.startAddress));
    w.key("UseRelativeLinks");
    w.line(ws.useRelativeLinks ? QStringLiteral("true") : QStringLiteral("false"));
    w.key("DefaultFile");
    w.line(ws.defaultFile.isEmpty() ? QStringLiteral("void") : valueLine(ws.defaultFile, voidWord));
}

void writeHowManyPages(Writer &w, const WizardSettings &ws) {
    if (ws.method != IndexMethod::WholeSite) return;
    w.key("HowManyPages");
    switch (ws.scope) {
    case CrawlScope::ThisDomain: w.line(QStringLiteral("ThisDomain")); break;
    case CrawlScope::ThisFolderAndBelow: w.line(QStringLiteral("ForwardOnly")); break;
    default: w.line(QStringLiteral("AllPages")); break;
    }
    if (ws.excludeList.isEmpty()) return;
    w.key("DoNotIndex");
    for (const QString &entry : ws.excludeList) w.line(valueLine(entry));
}

void writeWindowOptions(Writer &w, const WizardSettings &ws) {
    w.key("NewWindow");
    switch (ws.resultsWindow) {
    case ResultsWindow::New: w.line(QStringLiteral("1")); break;
    case ResultsWindow::Same: w.line(QStringLiteral("0")); break;
    default:
        w.line(QStringLiteral("2"));
        w.key("FrameName");
        w.line(noneIfEmptyLine(trimSpaces(ws.frameName)));
        break;
    }
    w.key("ClickedLink");
    w.line(QString::number(int(ws.clickAction)));
    if (ws.clickAction == ClickAction::Named) {
        w.key("ClickedFrameName");
        w.line(noneIfEmptyLine(trimSpaces(ws.newWindowName)));
    }
}

void writeQuoteOptions(Writer &w, const WizardSettings &ws) {
    // "ShowAllQuotes" is the stored name of "Don't Show Quotes".
    w.key("QuoteMode");
    w.line(ws.limitQuotes ? QStringLiteral("FirstQuoteOnly") : QStringLiteral("ShowAllQuotes"));
    w.key("CountQuotes");
    w.line(ws.showMatchDetails ? QStringLiteral("true") : QStringLiteral("false"));
    w.key("MaxQuotes");
    w.line(isNumeric(ws.quoteCount) ? ws.quoteCount : QStringLiteral("3"));
}

// A "Specify" row whose details would read as another kind of row (or as no value) is written
// quoted; a style name that would lose a blank gets its own quotes after "Style=".
QString fontSettingValue(const FormattingRows::Row &row) {
    if (row.setting == QLatin1String("None") || row.setting == QLatin1String("Preset")) return row.setting;
    if (row.setting == QLatin1String("Style")) {
        const QString name = text::OneLineText(row.details);
        return QStringLiteral("Style=") + (!name.isEmpty() && needsQuotes(name, noWords) ? '"' + name + '"' : name);
    }
    return valueLine(row.details, fontWord);
}

void writeFontSettings(Writer &w, const FormattingRows &rows) {
    for (int n = 1; n <= FormattingRows::Count; ++n) {
        w.line(QStringLiteral("[Font ") + QString::fromLatin1(FormattingRows::itemNames()[n - 1]) + ']');
        w.line(fontSettingValue(rows.row(n)));
    }
}

void writeAdvancedSettings(Writer &w, const AdvancedSettings &a) {
    for (int n = 1; n <= AdvancedSettings::Count; ++n) {
        w.line(QStringLiteral("[AdvancedSetting:%1]").arg(n));
        w.line(noneIfEmptyLine(a[n]));
    }
    w.key("SortOrder");
    w.line(numberForm(a.sortMode));
    if (a.sortMode == 2) {
        w.key("CustomSortOrder");
        for (int position : a.sortPosition) w.line(numberForm(position));
    }
    w.key("SearchMode");
    w.line(numberForm(a.searchMode));
}

void writeTemplates(Writer &w, const WizardSettings &ws) {
    const std::pair<const char *, const QString *> boxes[] = {
        {"ResultsTemplate", &ws.resultsTemplate},
        {"SearchTemplate", &ws.searchTemplate},
        {"ResultsStyle", &ws.resultsStylesheet},
        {"SearchStyle", &ws.searchStylesheet},
    };
    for (const auto &[key, text] : boxes) {
        if (text->isEmpty()) continue;
        w.key(key);
        w.line(valueLine(*text));
    }
}

// ---- the reader's groups ----

// The last value of a key that writes an empty value as "<none>".
QString noneText(ConfigReader &r) {
    const QString v = r.text(noneWord);
    return r.literal ? v : EmptyIfNone(v);
}

void readVersion(ConfigReader &r) {
    // The first three keys are found only in this order at the top of the file. Each is looked
    // for from just after the key line of the one before, so a key that is missing, or whose
    // value line is missing, is named as itself and does not hide the keys after it. A key found
    // only before the one it must follow is named so.
    const auto versionKey = [&](const QString &key, QString &into) {
        if (!r.findAfter(key, r.orderFrom, r.orderAfter, r.orderAfterLine)) {
            r.absent(true);
            return;
        }
        r.orderFrom = r.position;
        r.orderAfter = '[' + key + ']';
        r.orderAfterLine = r.keyLine;
        if (r.readValue()) into = r.value;
        else r.absent(true);
    };
    versionKey(QStringLiteral("MajorVersion"), r.majorVersion);
    versionKey(QStringLiteral("MinorVersion"), r.minorVersion);
    const std::optional<double> major = numericValue(r.majorVersion);
    const std::optional<double> minor = numericValue(r.minorVersion);
    if (major && minor && (roundHalfEven(*major) > 3 || (*major == 3 && *minor > 2))) {
        showMessage(QStringLiteral("This configuration file is from a later version than 3.2.\r\n"
                                   "It may not load correctly."),
                    QStringLiteral("Quillmaze"), MessagePort::Icon::Exclamation);
    }
}

void readIndexType(ConfigReader &r) {
    Globals &gl = g();
    const bool found =
        r.findAfter(QStringLiteral("IndexType"), r.orderFrom, r.orderAfter, r.orderAfterLine) && r.readValue();
    if (found && r.value == QLatin1String("PagesSpecified")) {
        gl.wizard.setMethod(IndexMethod::IndividualPages, gl.flags);
        gl.flags.individualPages = true;
        return;
    }
    if (!found) r.absent(true);
    else if (r.value != QLatin1String("WholeSite")) r.badValue(QStringLiteral("WholeSite or PagesSpecified"));
    gl.wizard.setMethod(IndexMethod::WholeSite, gl.flags);
    gl.flags.individualPages = false;
}

void readPagesToIndex(ConfigReader &r) {
    WizardSettings &ws = g().wizard;
    if (ws.method != IndexMethod::IndividualPages) return;
    bool anyValue = false;
    if (r.findFromTop(QStringLiteral("PagesToIndex"))) {
        while (r.readValue()) {
            anyValue = true;
            const QString page = r.text(noPagesWord);
            if (r.literal || page != QLatin1String("(none)")) ws.pageList.append(page);
        }
    }
    if (!anyValue) {
        ws.pageList.append(QStringLiteral("(error)"));
        r.absent(true);
    }
}

void readSiteToIndex(ConfigReader &r) {
    Globals &gl = g();
    WizardSettings &ws = gl.wizard;
    if (ws.method != IndexMethod::WholeSite) return;
    // The address first: setting it may untick the relative-links box, which the file decides.
    // An empty address (a line of blanks) is no address either: the writer could not give it back.
    const auto site = r.topValue(QStringLiteral("SiteToIndex"));
    const QString address = site ? r.text() : QString();
    if (!address.isEmpty()) {
        ws.setStartAddress(address, gl.flags);
    } else {
        ws.setStartAddress(QStringLiteral("(error)"), gl.flags);
        if (site) r.badValue();
        else r.absent(true);
    }
    const auto relative = r.topValue(QStringLiteral("UseRelativeLinks"));
    const bool untick = relative && *relative == QLatin1String("false");
    if (!relative) r.absent();
    else if (*relative != QLatin1String("true") && !untick) r.badValue(QStringLiteral("true or false"));
    ws.setUseRelativeLinks(!untick, gl.flags);
    if (r.topValue(QStringLiteral("DefaultFile"))) {
        const QString file = r.text(voidWord);
        ws.defaultFile = !r.literal && file == QLatin1String("void") ? QString() : file;
    } else {
        ws.defaultFile.clear();
        r.absent();
    }
}

void readHowManyPages(ConfigReader &r) {
    Globals &gl = g();
    WizardSettings &ws = gl.wizard;
    if (ws.method != IndexMethod::WholeSite) return;
    const auto v = r.topValue(QStringLiteral("HowManyPages"));
    CrawlScope scope = CrawlScope::ThisDomain;
    if (v && *v == QLatin1String("ForwardOnly")) scope = CrawlScope::ThisFolderAndBelow;
    else if (v && *v == QLatin1String("AllPages")) scope = CrawlScope::AllPages;
    else if (!v) r.absent();
    else if (*v != QLatin1String("ThisDomain")) r.badValue(QStringLiteral("ThisDomain, ForwardOnly or AllPages"));
    ws.setScope(scope, gl.flags);
    if (r.findFromTop(QStringLiteral("DoNotIndex")))
        while (r.readValue()) ws.excludeList.append(r.text());
}

void readWindowOptions(ConfigReader &r) {
    Globals &gl = g();
    WizardSettings &ws = gl.wizard;
    const auto where = r.topValue(QStringLiteral("NewWindow"));
    if (where && *where == QLatin1String("1")) {
        ws.setResultsWindow(ResultsWindow::New, gl.flags);
    } else if (where && *where == QLatin1String("2")) {
        ws.setResultsWindow(ResultsWindow::Frame, gl.flags);
        // The frame name follows the value of "[NewWindow]".
        if (r.findAfter(QStringLiteral("FrameName"), r.position, QStringLiteral("[NewWindow] 2"), r.keyLine) &&
            r.readValue()) {
            ws.setFrameName(noneText(r), gl.flags);
        } else {
            ws.setResultsWindow(ResultsWindow::Same, gl.flags);
            r.absent(true, QStringLiteral("[NewWindow] 2"));
        }
    } else {
        if (!where) r.absent();
        else if (*where != QLatin1String("0")) r.badValue(QStringLiteral("0, 1 or 2"));
        ws.setResultsWindow(ResultsWindow::Same, gl.flags);
    }

    const auto click = r.topValue(QStringLiteral("ClickedLink"));
    static const QString choices[] = {"0", "1", "2", "3"};
    int action = -1;
    for (int i = 0; click && i < 4; ++i)
        if (*click == choices[i]) action = i;
    if (action < 0) {
        if (click) r.badValue(QStringLiteral("0, 1, 2 or 3"));
        else r.absent();
        action = 0;
    }
    const qsizetype clickLine = r.keyLine, afterClick = r.position;
    ws.setClickAction(ClickAction(action), gl.flags);
    if (ws.clickAction == ClickAction::Named) {
        if (r.findAfter(QStringLiteral("ClickedFrameName"), afterClick, QStringLiteral("[ClickedLink] 3"), clickLine) &&
            r.readValue()) {
            ws.setNewWindowName(noneText(r), gl.flags);
        } else {
            ws.setClickAction(ClickAction::Default, gl.flags);
            r.absent(true, QStringLiteral("[ClickedLink] 3"));
        }
    }
}

void readQuoteOptions(ConfigReader &r) {
    Globals &gl = g();
    WizardSettings &ws = gl.wizard;
    // Left out, the quote mode is "FirstQuoteOnly" and the count 3, as in a new project.
    const auto mode = r.topValue(QStringLiteral("QuoteMode"));
    const bool limit = !mode || *mode == QLatin1String("FirstQuoteOnly");
    if (!mode) r.absent();
    else if (!limit && *mode != QLatin1String("ShowAllQuotes")) r.badValue(QStringLiteral("FirstQuoteOnly or ShowAllQuotes"));
    ws.setLimitQuotes(limit, gl.flags);

    const auto count = r.topValue(QStringLiteral("CountQuotes"));
    const bool untick = count && *count == QLatin1String("false");
    if (!count) r.absent();
    else if (*count != QLatin1String("true") && !untick) r.badValue(QStringLiteral("true or false"));
    ws.setShowMatchDetails(!untick, gl.flags);

    // The number goes into the search script as a whole number, half to even.
    const auto most = r.topValue(QStringLiteral("MaxQuotes"));
    if (!most) {
        r.absent();
    } else if (WholeNumberIn(*most, 1, 99)) {
        ws.quoteCount = *most;
    } else {
        ws.setLimitQuotes(false, gl.flags);
        r.badValue(QStringLiteral("a number from 1 to 99"));
    }
}

// A font value checked against the forms a formatting row takes, as the formatting dialogs write
// them: its words in the case the program writes them, or, for a value of none of the forms, what
// it must be.
struct FontValue {
    QString value;    // empty when the value cannot be used
    QString allowed;  // then what the value must be
};

bool isColorCode(QStringView code) {
    if (code.size() != 7 || code.front() != u'#') return false;
    for (const QChar c : code.mid(1)) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))) return false;
    }
    return true;
}

const QString kColorForm = QStringLiteral("Color=#rrggbb, with six hexadecimal digits");

// "Font=face,style,Size=n" with its face, one of the styles the font dialog writes and an HTML
// font size; empty when it is not one.
QString fontPart(QStringView font) {
    const QList<QStringView> parts = font.split(u',');
    if (parts.size() != 3 || parts[0].trimmed().isEmpty()) return QString();
    QString style;
    for (const QString &known : {QStringLiteral("Regular"), QStringLiteral("Bold"), QStringLiteral("Italic"),
                                 QStringLiteral("Bold Italic")})
        if (parts[1].compare(known, Qt::CaseInsensitive) == 0) style = known;
    const QStringView size = parts[2];
    if (style.isEmpty() || size.size() != 6 || !size.startsWith(u"Size=", Qt::CaseInsensitive) ||
        size[5] < u'1' || size[5] > u'7')
        return QString();
    return QStringLiteral("Font=") + parts[0].toString() + u',' + style + QStringLiteral(",Size=") + size[5];
}

FontValue checkFontValue(const QString &v, bool background) {
    for (const QString &word : {QStringLiteral("None"), QStringLiteral("Preset")})
        if (v.compare(word, Qt::CaseInsensitive) == 0) return {word, {}};
    const auto prefixed = [&v](QLatin1StringView prefix) { return v.startsWith(prefix, Qt::CaseInsensitive); };
    if (prefixed(QLatin1StringView("Style="))) {
        if (v.size() == 6) return {{}, QStringLiteral("Style=name, with a class name")};
        return {QStringLiteral("Style=") + v.mid(6), {}};
    }
    if (prefixed(QLatin1StringView("Color="))) {
        if (!isColorCode(QStringView(v).mid(6))) return {{}, kColorForm};
        return {QStringLiteral("Color=") + v.mid(6), {}};
    }
    if (background && prefixed(QLatin1StringView("Image="))) {
        // Image=picture[,Watermark][,Color=#rrggbb]. Older saves of the dialog left a ticked box
        // empty: "Image=,Color=#rrggbb" is the colour alone, "Image=picture,Color=" the picture.
        const QString form = QStringLiteral("Image=picture, then optionally ,Watermark and ,") + kColorForm;
        const QList<QStringView> parts = QStringView(v).mid(6).split(u',');
        const QStringView picture = parts[0];
        qsizetype next = 1;
        const bool watermark = next < parts.size() && parts[next].compare(u"Watermark", Qt::CaseInsensitive) == 0;
        if (watermark) ++next;
        QStringView color;
        if (next < parts.size() && parts[next].startsWith(u"Color=", Qt::CaseInsensitive)) color = parts[next++].mid(6);
        if (next < parts.size()) return {{}, form};
        if (!color.isEmpty() && !isColorCode(color)) return {{}, kColorForm};
        if (picture.isEmpty() && color.isEmpty()) return {{}, form};
        return {QStringLiteral("Image=") + picture.toString() + (watermark ? QStringLiteral(",Watermark") : QString()) +
                    (next > 1 + int(watermark) ? QStringLiteral(",Color=") + color.toString() : QString()),
                {}};
    }
    if (!background && prefixed(QLatin1StringView("Font="))) {
        // Font=face,style,Size=n, then optionally a blank and Color=#rrggbb.
        const QString form = QStringLiteral("Font=face,style,Size=n, the style Regular, Bold, Italic or Bold "
                                            "Italic and n from 1 to 7, then optionally a blank and ") + kColorForm;
        const qsizetype colorAt = v.indexOf(QLatin1StringView(" Color="), 5, Qt::CaseInsensitive);
        const QString font = fontPart(QStringView(v).mid(5, colorAt < 0 ? -1 : colorAt - 5));
        if (font.isEmpty()) return {{}, form};
        if (colorAt < 0) return {font, {}};
        const QStringView color = QStringView(v).mid(colorAt + 7);
        if (!isColorCode(color)) return {{}, kColorForm};
        return {font + QStringLiteral(" Color=") + color.toString(), {}};
    }
    return {{}, background ? QStringLiteral("Preset, None, Style=name, Image=picture or Color=#rrggbb")
                           : QStringLiteral("Preset, None, Style=name, Font=face,style,Size=n or Color=#rrggbb")};
}

void readFontSettings(ConfigReader &r) {
    for (int n = 1; n <= FormattingRows::Count; ++n) {
        const QString key = QStringLiteral("Font ") + QString::fromLatin1(FormattingRows::itemNames()[n - 1]);
        if (r.topValue(key)) {
            const QString v = r.text(fontWord);
            FormattingRows::Row &row = g().formatting.row(n);
            if (r.literal) {
                row.setting = QStringLiteral("Specify");
                row.details = v;
                continue;
            }
            // The words are read in any letter case; "Specify" values are a font, a colour or
            // (for the background) a picture, as the formatting dialogs write them.
            const auto [value, allowed] = checkFontValue(v, n == FormattingRows::Count);
            if (value.isEmpty()) {
                row.setting = QStringLiteral("Preset");
                row.details.clear();
                r.badValue(allowed);
                continue;
            }
            ApplyFontSetting(n, value);
            // A style name the writer quoted to keep its blanks.
            const QStringView name(row.details);
            if (row.setting == QLatin1String("Style") && name.size() > 2 && name.front() == u'"' &&
                name.back() == u'"' && needsQuotes(name.mid(1, name.size() - 2), noWords))
                row.details = row.details.mid(1, row.details.size() - 2);
        } else {
            g().formatting.row(n).setting = QStringLiteral("Preset");
            r.absent();
        }
    }
}

// Where each advanced setting was read: the value line and the number of its key in the file.
struct SettingSource {
    int line = 0;  // 0: not read
    int key = 0;
};
using SettingSources = std::array<SettingSource, AdvancedSettings::Count + 1>;

// Files of 3.0 and 3.1 lack the newest settings; their earlier slips are not reported, except
// a key that nothing can stand in for. `lines` follows its settings.
void upgradeOlderVersions(ConfigReader &r, AdvancedSettings &a, SettingSources &lines) {
    if (r.majorVersion != QLatin1String("3")) return;
    const auto forgive = [&r] {
        r.problems.removeIf([](const ConfigProblem &p) { return p.kind != ConfigProblem::Kind::MissingRequired; });
    };
    if (r.minorVersion == QLatin1String("0")) {
        // A value moves only when the file held it: the default of one setting is no value of
        // the other ("<unlimited>" is no switch, "Yes" no number of pages).
        for (const int n : {AdvancedSettings::CaseSensitive, AdvancedSettings::MaxPagesShown}) {
            a[n] = lines[n + 1].line ? a[n + 1] : AdvancedSettings::defaultValue(n);
            lines[n] = lines[n + 1];
        }
        for (int n = AdvancedSettings::FollowOptionValues; n <= AdvancedSettings::MetaRobots; ++n) {
            a[n] = QStringLiteral("Yes");
            lines[n] = {};
        }
        forgive();
    } else if (r.minorVersion == QLatin1String("1")) {
        a[AdvancedSettings::MetaRobots] = QStringLiteral("Yes");
        lines[AdvancedSettings::MetaRobots] = {};
        forgive();
    }
}

// A value of the sort and search keys: a whole number from 0 to `highest`; another number is
// named and the key keeps its default, text that is no number gives up on the group's keys.
bool numberUpTo(ConfigReader &r, int highest, int &into) {
    const QString allowed = highest == 3 ? QStringLiteral("0, 1, 2 or 3") : QStringLiteral("0, 1 or 2");
    const int v = wholeNumber(r.value, allowed);
    if (v < 0 || v > highest) {
        r.badValue(allowed);
        return false;
    }
    into = v;
    return true;
}

void readAdvancedSettings(ConfigReader &r) {
    AdvancedSettings &a = g().advanced;
    SettingSources lines{};
    for (int n = 1; n <= AdvancedSettings::Count; ++n) {
        if (!r.findFromTop(QStringLiteral("AdvancedSetting:%1").arg(n))) continue;  // default stays
        if (r.readValue()) {
            a[n] = noneText(r);
            lines[n] = {int(r.valueLine), n};
        } else {
            r.absent();
        }
    }
    upgradeOlderVersions(r, a, lines);
    // Each value against what its setting takes (after the upgrade, which moves values of
    // older files to their present numbers); one that does not fit keeps the default.
    for (int n = 1; n <= AdvancedSettings::Count; ++n) {
        if (lines[n].line == 0 || AdvancedSettings::allows(n, a[n])) continue;
        r.problems.append({QStringLiteral("AdvancedSetting:%1").arg(lines[n].key), lines[n].line,
                           ConfigProblem::Kind::BadValue, a[n], AdvancedSettings::allowedValues(n), {}});
        a[n] = AdvancedSettings::defaultValue(n);
    }

    if (r.findFromTop(QStringLiteral("SortOrder"))) {
        if (r.readValue()) numberUpTo(r, 2, a.sortMode);
        else r.absent();
    }
    if (a.sortMode == 2) {
        // The custom order is what order 2 sorts by.
        if (r.findFromTop(QStringLiteral("CustomSortOrder"))) {
            // One line for each field; a list of another length is no order (and keeps the
            // default), whatever its lines hold.
            QList<std::pair<QString, qsizetype>> values;
            const qsizetype keyLine = r.keyLine;
            while (r.readValue()) values.append({r.value, r.valueLine});
            if (values.size() != qsizetype(a.sortPosition.size())) {
                r.problems.append({r.currentKey, int(keyLine), ConfigProblem::Kind::LineCount, {}, {}, {}, 0,
                                   int(values.size())});
            } else {
                for (size_t i = 0; i < a.sortPosition.size(); ++i) {
                    std::tie(r.value, r.valueLine) = values[qsizetype(i)];
                    numberUpTo(r, 3, a.sortPosition[i]);
                }
            }
        } else {
            r.absent(true, QStringLiteral("[SortOrder] 2"));
        }
    }
    if (r.findFromTop(QStringLiteral("SearchMode"))) {
        if (r.readValue()) {
            numberUpTo(r, 2, a.searchMode);
        } else {
            a.searchMode = 0;
            r.absent();
        }
    }
}

void readTemplates(ConfigReader &r) {
    Globals &gl = g();
    WizardSettings &ws = gl.wizard;
    using Setter = void (WizardSettings::*)(const QString &, RunFlags &);
    const std::pair<const char *, Setter> boxes[] = {
        {"ResultsTemplate", &WizardSettings::setResultsTemplate},
        {"SearchTemplate", &WizardSettings::setSearchTemplate},
        {"ResultsStyle", &WizardSettings::setResultsStylesheet},
        {"SearchStyle", &WizardSettings::setSearchStylesheet},
    };
    for (const auto &[key, setter] : boxes) {
        if (!r.findFromTop(QString::fromLatin1(key))) continue;
        if (r.readValue()) (ws.*setter)(r.text(), gl.flags);
        else r.absent();
    }
}

}  // namespace

// ---- public ----

QString StartAddressToCrawl() { return ProjectAddress(g().wizard.startAddress); }

namespace {

// A relative local path: anything but an address ("http://", "https://", "file:", any other
// "scheme://"), a full path, and the Windows forms of old configurations ("C:\site", "C:/site",
// "\\server\share"). A name beginning with "www." or holding a colon is one like any other:
// "wget -m" names a mirror's folder after its host ("www.example.com/", "localhost:8000/"). The
// wizard asks whether a "www." name is meant as a web address before it gets here, the command
// line asks nothing.
bool isRelativePath(const QString &t) {
    if (t.isEmpty() || t.startsWith(u'/') || t.startsWith(u'\\')) return false;
    if (t.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return false;
    const auto ascii = [](QChar c, bool first) {
        return c.unicode() < 128 && (c.isLetter() || (!first && (c.isDigit() || c == u'+' || c == u'-' || c == u'.')));
    };
    if (t.size() >= 3 && ascii(t[0], true) && t[1] == u':' && (t[2] == u'\\' || t[2] == u'/')) return false;
    // "scheme://": a letter, then letters, digits, "+", "-" and ".".
    qsizetype i = 0;
    while (i < t.size() && ascii(t[i], i == 0)) ++i;
    return !(i > 0 && QStringView(t).sliced(i).startsWith(QLatin1String("://")));
}

// The full path a relative path names from `folder`; a folder keeps its closing slash.
QString resolvedIn(const QString &t, const QString &folder) {
    QString path = QDir::cleanPath(QDir(folder).absoluteFilePath(t));
    if (t.endsWith(u'/') || t.endsWith(u'\\')) path += u'/';
    return path;
}

// The folder the project's relative paths are read from.
QString projectFolder() {
    const QString &loaded = g().configFile;
    return QDir::cleanPath(loaded.isEmpty() ? QDir::currentPath() : QFileInfo(loaded).absolutePath());
}

// The first folder below the root on a full path ("home" of "/home/ann/site").
QString topFolder(const QString &path) { return path.section(u'/', 1, 1, QString::SectionSkipEmpty); }

}  // namespace

QString ProjectAddress(const QString &typed) {
    const QString t = typed.trimmed();
    if (!isRelativePath(t)) return typed;
    return resolvedIn(t, projectFolder());
}

QString AddressFromFolder(const QString &typed, const QString &folder) {
    const QString t = typed.trimmed();
    if (!isRelativePath(t) || folder.isEmpty()) return typed;
    const QString from = projectFolder();
    const QString to = QDir::cleanPath(QDir(folder).absolutePath());
    if (to == from) return typed;
    const QString target = resolvedIn(t, from);
    const bool isFolder = target.endsWith(u'/');
    const QString path = QDir::cleanPath(target);
    // The reader joins a relative path to the configuration's folder as the file was named, ".."
    // striking out the name before it; the system, for a file named from its real folder (by its
    // real path, or from a shell inside a linked folder), goes up from the folder the link leads
    // to. Where the folder is reached through a link the two part, and a path is written relative
    // only when both lead to the same file.
    const QString file = paths::ResolvedPath(path);
    const QString realTo = paths::ResolvedPath(to);
    const auto relativeFrom = [&](const QString &base, const QString &toPath) -> QString {
        // Relative while the two have a folder in common below the root, so that the
        // configuration and its site can move together; a path that would read as an address
        // or a Windows path ("C:/" of a folder "C:") stays full.
        if (topFolder(toPath).isEmpty() || topFolder(toPath) != topFolder(base)) return {};
        QString relative = QDir(base).relativeFilePath(toPath);
        if (relative.isEmpty()) relative = QStringLiteral(".");
        if (isFolder) relative += u'/';
        if (!isRelativePath(relative)) return {};
        if (paths::ResolvedPath(resolvedIn(relative, to)) != file ||
            paths::ResolvedPath(realTo + u'/' + relative) != file)
            return {};
        return relative;
    };
    // From the folder as spelled (what the user sees), else from the real one; the file keeps
    // its own spelling, so that a link of the site's own (a "site" linked beside the
    // configuration) stays in the path.
    QString relative = relativeFrom(to, path);
    if (relative.isEmpty() && realTo != to) relative = relativeFrom(realTo, path);
    return relative.isEmpty() ? target : relative;
}

QString ConfigProblem::describe() const {
    const QString name = '[' + key + ']';
    const QString where = line > 0 ? QStringLiteral("line %1: ").arg(line) : QString();
    switch (kind) {
    case Kind::Missing: return name + QStringLiteral(" is missing; its default is used");
    case Kind::MissingRequired:
        return name + QStringLiteral(" is missing") +
               (neededBy.isEmpty() ? QString() : QStringLiteral("; ") + neededBy + QStringLiteral(" needs it"));
    case Kind::NoValue: return where + name + QStringLiteral(" has no value");
    case Kind::OutOfOrder:
        return where + name + QStringLiteral(" comes before ") + neededBy +
               QStringLiteral(" (line %1); it must come after it").arg(otherLine);
    case Kind::Repeated:
        return where + name +
               QStringLiteral(" is written again and ignored here; the one on line %1 is used").arg(otherLine);
    case Kind::NulCharacter: return where + name + QStringLiteral(" has a NUL character in its value");
    case Kind::LineCount:
        return where + name +
               QStringLiteral(" needs four lines, the ranks of title, description, URL and content; it has ") +
               (count == 0 ? QStringLiteral("none") : QString::number(count));
    case Kind::BadValue:
        if (value.isEmpty()) return where + name + QStringLiteral(" has no value");
        // A value of a whole page is not repeated back whole.
        return where + name + QStringLiteral(" has a value that cannot be used: ") +
               (value.size() > 80 ? value.left(80) + QStringLiteral("...") : value) +
               (allowed.isEmpty() ? QString() : QStringLiteral("; it must be ") + allowed);
    }
    return QString();
}

const QList<ConfigProblem> &LastLoadProblems() { return lastProblems(); }

namespace {
QString &lastOpenFailure() { return g().configOpenFailure; }
}  // namespace

QString LastOpenFailure() { return lastOpenFailure(); }

QString NoneIfEmpty(const QString &text) { return text.isEmpty() ? QStringLiteral("<none>") : text; }

QString EmptyIfNone(const QString &text) { return text == QLatin1String("<none>") ? QString() : text; }

void ApplyFontSetting(int row, const QString &value) {
    FormattingRows::Row &r = g().formatting.row(row);
    if (value == QLatin1String("None") || value == QLatin1String("Preset")) {
        r.setting = value;
    } else if (value.startsWith(QLatin1String("Style="))) {
        r.setting = QStringLiteral("Style");
        r.details = value.mid(6);
    } else {
        r.setting = QStringLiteral("Specify");
        r.details = value;
    }
}

QString DecodeWindows1252(const QByteArray &bytes) {
    // 0x80..0x9F; the five unassigned bytes map to the control character of the same number.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const unsigned char b = static_cast<unsigned char>(byte);
        text.append(b >= 0x80 && b < 0xA0 ? QChar(high[b - 0x80]) : QChar(b));
    }
    return text;
}

QString DecodeConfigBytes(const QByteArray &bytes) {
    // CR and LF never occur inside a UTF-8 sequence, so the bytes can be cut into lines first.
    QByteArrayView rest(bytes);
    if (rest.startsWith("\xEF\xBB\xBF")) rest = rest.sliced(3);
    QString text;
    text.reserve(rest.size());
    while (!rest.isEmpty()) {
        qsizetype end = 0;
        while (end < rest.size() && rest[end] != '\r' && rest[end] != '\n') ++end;
        const QByteArrayView line = rest.first(end);
        // Stateless, so a sequence cut off at the line end counts as invalid.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                        QStringConverter::Flag::ConvertInitialBom);
        const QString decoded = utf8.decode(line);
        text += utf8.hasError() ? DecodeWindows1252(line.toByteArray()) : decoded;
        qsizetype next = end;
        while (next < rest.size() && (rest[next] == '\r' || rest[next] == '\n')) text += QLatin1Char(rest[next++]);
        rest = rest.sliced(next);
    }
    return text;
}

QString ConfigText(const QString &folder) {
    const Globals &gl = g();
    // The files the project names by relative paths, as they are named from `folder`.
    WizardSettings ws = gl.wizard;
    if (!folder.isEmpty()) {
        ws.startAddress = AddressFromFolder(ws.startAddress, folder);
        for (QString &page : ws.pageList) page = AddressFromFolder(page, folder);
        ws.searchTemplate = AddressFromFolder(ws.searchTemplate, folder);
        ws.resultsTemplate = AddressFromFolder(ws.resultsTemplate, folder);
    }
    Writer w;
    writeVersionAndIndexType(w, ws);
    writePagesToIndex(w, ws);
    writeSiteToIndex(w, ws);
    writeHowManyPages(w, ws);
    writeWindowOptions(w, ws);
    writeQuoteOptions(w, ws);
    writeFontSettings(w, gl.formatting);
    writeAdvancedSettings(w, gl.advanced);
    writeTemplates(w, ws);
    return w.text();
}

bool SaveConfig(const QString &path, QString *error) {
    return SaveWholeText(path, ConfigText(QFileInfo(path).absolutePath()), {}, error);
}

bool LoadConfig(const QString &path) {
    lastProblems().clear();
    QString &why = lastOpenFailure();
    why.clear();
    const QFileInfo info(path);
    QFile file(path);
    // Only a regular file: a folder or a pipe is no configuration (and a pipe could block).
    if (path.isEmpty()) why = QStringLiteral("no file was named");
    else if (!info.exists()) why = QStringLiteral("there is no such file");
    else if (info.isDir()) why = QStringLiteral("it is a folder");
    else if (!info.isFile()) why = QStringLiteral("it is not a regular file");
    else if (info.size() > MaxConfigFileSize) why = QStringLiteral("it is larger than the 16 MB limit");
    else if (!file.open(QIODevice::ReadOnly)) why = QStringLiteral("it cannot be read (") + file.errorString() + u')';
    // What was opened is judged as well: a link to the kernel's files passes the looks above.
    else if (const QString kernel = KernelFileReason(file.handle()); !kernel.isEmpty())
        why = QStringLiteral("it is ") + kernel;
    if (!why.isEmpty()) return false;
    // Read to the size seen, one byte more to notice a file that grew past the limit meanwhile
    // (a buffer of the whole limit for every small file would cost more than the read).
    QByteArray bytes = file.read(qMin(info.size(), MaxConfigFileSize) + 1);
    while (!file.atEnd() && bytes.size() <= MaxConfigFileSize) {
        const QByteArray more = file.read(qMin<qint64>(64 * 1024, MaxConfigFileSize + 1 - bytes.size()));
        if (more.isEmpty()) break;
        bytes += more;
    }
    file.close();
    if (bytes.size() > MaxConfigFileSize) {
        why = QStringLiteral("it is larger than the 16 MB limit");
        return false;
    }
    // Text of two or four bytes a character would read as no key at all: its byte-order mark
    // names it instead.
    const auto startsWith = [&bytes](const char *mark, qsizetype size) {
        return bytes.startsWith(QByteArrayView(mark, size));
    };
    const QString wide = startsWith("\xFF\xFE\0\0", 4) || startsWith("\0\0\xFE\xFF", 4) ? QStringLiteral("UTF-32")
                         : startsWith("\xFF\xFE", 2) || startsWith("\xFE\xFF", 2)       ? QStringLiteral("UTF-16")
                                                                                      : QString();
    if (!wide.isEmpty()) {
        why = QStringLiteral("it is encoded as ") + wide +
              QStringLiteral("; a configuration is read as UTF-8 or Windows-1252 (save it as UTF-8)");
        return false;
    }

    ConfigReader r;
    r.lines = splitLines(DecodeConfigBytes(bytes));
    r.indexKeyLines();
    ResetConfig();
    g().configFile = info.absoluteFilePath();
    using Reader = void (*)(ConfigReader &);
    const Reader readers[] = {readVersion,         readIndexType,     readPagesToIndex,
                              readSiteToIndex,     readHowManyPages,  readWindowOptions,
                              readQuoteOptions,    readFontSettings,  readAdvancedSettings,
                              readTemplates};
    for (Reader read : readers) {
        try {
            read(r);
        } catch (const NotAWholeNumber &e) {
            // The rest of this group's keys keep their new-project values.
            g().flags.errorOccurred = true;
            r.badValue(e.allowed);
        }
    }
    lastProblems() = r.problems;
    if (r.errors()) {
        showMessage(QStringLiteral("There were some errors processing this configuration file."),
                    QStringLiteral("Warning"), MessagePort::Icon::Exclamation);
    }
    return true;
}

void ResetConfig() {
    Globals &gl = g();
    gl.configFile.clear();
    RunFlags &flags = gl.flags;
    WizardSettings &ws = gl.wizard;

    // The wizard's boxes as a new window shows them, less what a new project keeps: the address
    // box's list, whether a web address has already unticked relative links, the frame name, and
    // an empty default file box. Emptying the configuration box selects "open a configuration"
    // when it held text; a load then sets the method from the file.
    WizardSettings fresh;
    fresh.recentAddresses = ws.recentAddresses;
    fresh.relativeLinksAutoSet = ws.relativeLinksAutoSet;
    fresh.frameName = ws.frameName;
    fresh.defaultFile.clear();
    if (!ws.configPath.isEmpty()) fresh.method = IndexMethod::OpenConfiguration;
    ws = std::move(fresh);
    // What the boxes' change handlers do: both the indexes and the page are out of date.
    flags.indexesStale = true;
    flags.engineStale = true;

    gl.resultsStylesheetPath.clear();
    gl.searchStylesheetPath.clear();
    gl.backgroundImagePath.clear();
    gl.advanced.searchMode = 0;
    flags.configLoaded = false;
    flags.restartRequested = false;
    startup::ResetCommandLineState();
    gl.searchTemplateHead.clear();
    gl.searchTemplateTail.clear();
    gl.resultsTemplateHead.clear();
    gl.resultsTemplateTail.clear();
    gl.formatting.reset();
    startup::SetDefaultAdvancedSettings();
    flags.advancedPageMode = false;
    gl.advanced.resetSortAndSearch();
    flags.menusChanged();
    if (gl.onProjectReset) gl.onProjectReset();
}

}  // namespace quill::config
