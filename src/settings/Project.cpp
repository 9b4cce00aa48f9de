/*
 * Holds the settings of a search-page project and the rules that tie them together. The
 * WizardSettings setters that take RunFlags store a control's new value, mark in those flags what
 * must be rebuilt (indexesStale when the crawl's result changes, engineStale when the generated
 * search script does), and end with menusChanged(). Some setters also change a linked choice, such
 * as naming a frame selecting the frame results window. FormattingRows keeps named rows numbered
 * from 1, AdvancedSettings numbers its settings 1 to Count with defaults, descriptions and checks
 * built on WholeNumberIn, and IndexTable refuses records once full.
 */
#include "settings/Project.h"

#include "settings/TextRoutines.h"

#include <cmath>
#include <optional>

namespace quill {

// ---- WizardSettings: the controls' change handlers ----

void WizardSettings::setMethod(IndexMethod m, RunFlags &flags) {
    method = m;
    flags.indexesStale = true;
    flags.menusChanged();
}

void WizardSettings::setConfigPath(const QString &path) {
    configPath = path;
    // Choosing a configuration path also switches the method to opening it; no RunFlags are
    // touched here.
    method = IndexMethod::OpenConfiguration;
}

void WizardSettings::setStartAddress(const QString &address, RunFlags &flags) {
    startAddress = address;
    flags.indexesStale = true;
    if (!relativeLinksAutoSet && address.size() > 6 &&
        (address.contains(QLatin1String("http://"), Qt::CaseInsensitive) ||
         address.contains(QLatin1String("https://"), Qt::CaseInsensitive))) {
        // Unticking the box runs its own handler, which also makes the page stale.
        if (useRelativeLinks) setUseRelativeLinks(false, flags);
        relativeLinksAutoSet = true;
    }
    flags.menusChanged();
}

void WizardSettings::setUseRelativeLinks(bool on, RunFlags &flags) {
    useRelativeLinks = on;
    flags.indexesStale = true;
    flags.engineStale = true;
    flags.menusChanged();
}

void WizardSettings::setScope(CrawlScope s, RunFlags &flags) {
    scope = s;
    flags.indexesStale = true;
    flags.menusChanged();
}

void WizardSettings::setResultsWindow(ResultsWindow w, RunFlags &flags) {
    // Worked out before resultsWindow changes: BreakOut is suggested only on the first Frame
    // choice, so a click action the user picks afterwards is kept.
    const bool firstFrameChoice = w == ResultsWindow::Frame && !breakOutSuggested;
    resultsWindow = w;
    flags.engineStale = true;
    if (firstFrameChoice) {
        clickAction = ClickAction::BreakOut;
        breakOutSuggested = true;
    }
    flags.menusChanged();
}

void WizardSettings::setFrameName(const QString &name, RunFlags &flags) {
    frameName = name;
    // breakOutSuggested is shared with setResultsWindow, so the BreakOut suggestion is made at
    // most once across both setters.
    resultsWindow = ResultsWindow::Frame;
    flags.engineStale = true;
    if (!breakOutSuggested) {
        clickAction = ClickAction::BreakOut;
        breakOutSuggested = true;
    }
    flags.menusChanged();
}

void WizardSettings::setClickAction(ClickAction a, RunFlags &flags) {
    clickAction = a;
    flags.engineStale = true;
    flags.menusChanged();
}

void WizardSettings::setNewWindowName(const QString &name, RunFlags &flags) {
    newWindowName = name;
    clickAction = ClickAction::Named;
    flags.engineStale = true;
    flags.menusChanged();
}

void WizardSettings::setIndexed(Element e, bool on) {
    // Keeps the rule that a searched element is always indexed: unticking indexing also unticks
    // searching.
    indexed[e] = on;
    if (!on) searched[e] = false;
}

void WizardSettings::setSearched(Element e, bool on) {
    searched[e] = on;
    // The other half of the same rule: ticking searching ticks indexing.
    if (on) indexed[e] = true;
}

// The flag-free overloads only keep the coupling; these also mark the indexes and the script
// stale.
void WizardSettings::setIndexed(Element e, bool on, RunFlags &flags) {
    setIndexed(e, on);
    flags.indexesStale = true;
    flags.engineStale = true;
    flags.menusChanged();
}

void WizardSettings::setSearched(Element e, bool on, RunFlags &flags) {
    // The coupling may tick the index-and-display box, whose handler makes the indexes stale.
    if (on && !indexed[e]) flags.indexesStale = true;
    setSearched(e, on);
    flags.engineStale = true;
    flags.menusChanged();
}

void WizardSettings::setLimitQuotes(bool on, RunFlags &flags) {
    limitQuotes = on;
    flags.engineStale = true;
    flags.menusChanged();
}

void WizardSettings::setShowMatchDetails(bool on, RunFlags &flags) {
    showMatchDetails = on;
    flags.engineStale = true;
    flags.menusChanged();
}

namespace {
// Templates and stylesheets change only the generated script, so the indexes stay valid.
void setPageSixBox(QString &box, const QString &text, RunFlags &flags) {
    box = text;
    flags.engineStale = true;
    flags.menusChanged();
}
}  // namespace

void WizardSettings::setSearchTemplate(const QString &text, RunFlags &flags) {
    setPageSixBox(searchTemplate, text, flags);
}
void WizardSettings::setResultsTemplate(const QString &text, RunFlags &flags) {
    setPageSixBox(resultsTemplate, text, flags);
}
void WizardSettings::setSearchStylesheet(const QString &text, RunFlags &flags) {
    setPageSixBox(searchStylesheet, text, flags);
}
void WizardSettings::setResultsStylesheet(const QString &text, RunFlags &flags) {
    setPageSixBox(resultsStylesheet, text, flags);
}

void WizardSettings::validateQuoteCount() {
    // Any number whose whole value (half to even) is 1 to 99 stays as typed ("5." too).
    const std::optional<double> v = text::NumericValue(quoteCount);
    // std::remainder with 1.0 rounds half to even: "1.5" rounds to 2 and is kept as typed, while
    // "0.5" rounds to 0 and "99.5" to 100, and both are replaced by "3", as is text that is not a
    // number.
    const double whole = v ? *v - std::remainder(*v, 1.0) : 0;
    if (!v || whole < 1 || whole > 99) quoteCount = QStringLiteral("3");
}

// Assigning a default-constructed object returns every field, flags like breakOutSuggested
// included, to its initial value.
void WizardSettings::reset() { *this = WizardSettings{}; }

QStringList WizardSettings::defaultFileChoices() {
    return {QString(), "index.html", "index.htm", "index.asp", "index.php", "index.jsp",
            "index.cgi", "index.shtml", "default.htm", "default.html", "default.asp",
            "default.php", "main.cfm", "welcome.htm", "home.htm", "home.html"};
}

// ---- FormattingRows ----

const std::array<const char *, FormattingRows::Count> &FormattingRows::itemNames() {
    static const std::array<const char *, Count> names{
        "Title Link", "Description Text", "URL", "Quoted Text", "Count of Matches",
        "Description Label", "Numbering", "Other Text", "Background"};
    return names;
}

FormattingRows::FormattingRows() { reset(); }

void FormattingRows::reset() {
    // Every row is rebuilt from its item name with "Preset" and an empty third value, so any edit
    // is discarded.
    for (int i = 0; i < Count; ++i) rows[i] = Row{QString::fromLatin1(itemNames()[i]), QStringLiteral("Preset"), QString()};
}

// Rows are numbered from 1: row(1) is rows[0], "Title Link". There is no range check, so n must be
// 1 to Count.
FormattingRows::Row &FormattingRows::row(int n) { return rows[n - 1]; }
const FormattingRows::Row &FormattingRows::row(int n) const { return rows[n - 1]; }

// ---- AdvancedSettings ----

QString AdvancedSettings::defaultValue(int n) {
    switch (n) {
    case QuoteLength: return QStringLiteral("35");
    case MetaRating:
    case MetaGenerator:
    case AbsoluteLinks:
    case IncludeDoctype:
    case CaseSensitive: return QStringLiteral("No");
    case NewWindowWidth: return QStringLiteral("590");
    case NewWindowHeight: return QStringLiteral("500");
    case EncryptionWord: return QStringLiteral("<default>");
    case WebsiteAddress: return QString();
    case Doctype:
        return QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
    case DescriptionMeta: return QStringLiteral("description");
    case MaxPagesShown: return QStringLiteral("<unlimited>");
    // Any setting not listed above is a switch defaulting to "Yes"; a number outside 1 to Count
    // gives an empty string.
    default: return (n >= 1 && n <= Count) ? QStringLiteral("Yes") : QString();
    }
}

namespace {

// The numbers that go into the search script, with the range each may take. A number is any
// decimal number (rounded half to even, as the script's builder does), so a value the script
// could not take is refused here rather than when the page is built.
struct NumberRange {
    int n, lowest, highest;
};
constexpr NumberRange numberSettings[] = {{AdvancedSettings::QuoteLength, 0, 10000},
                                          {AdvancedSettings::NewWindowWidth, 0, 10000},
                                          {AdvancedSettings::NewWindowHeight, 0, 10000},
                                          {AdvancedSettings::MaxPagesShown, 1, 1000000}};

// Null for every setting that is not a number; isValueSetting, allowedValues and allows rely on
// that.
const NumberRange *numberRange(int n) {
    for (const NumberRange &r : numberSettings)
        if (r.n == n) return &r;
    return nullptr;
}

// Settings holding a free text, a number or a word; every other one is a switch.
bool isValueSetting(int n) {
    return numberRange(n) || n == AdvancedSettings::EncryptionWord || n == AdvancedSettings::WebsiteAddress ||
           n == AdvancedSettings::Doctype || n == AdvancedSettings::DescriptionMeta;
}

}  // namespace

std::optional<int> WholeNumberIn(const QString &text, int lowest, int highest) {
    const std::optional<double> v = text::NumericValue(text);
    if (!v) return std::nullopt;
    // The same half-to-even rounding as the script's builder: for QuoteLength, "10000.5" rounds to
    // 10000 and is accepted, while "10001.5" rounds to 10002 and is refused.
    const double whole = *v - std::remainder(*v, 1.0);
    if (whole < lowest || whole > highest) return std::nullopt;
    // The cast cannot overflow: whole has already been checked against int bounds.
    return int(whole);
}

QString AdvancedSettings::allowedValues(int n) {
    if (n < 1 || n > Count) return QString();
    if (const NumberRange *r = numberRange(n)) {
        const QString range = QStringLiteral("a number from %1 to %2").arg(r->lowest).arg(r->highest);
        // MaxPagesShown also takes "<unlimited>", so its description begins "<unlimited> or a
        // number from 1 to 1000000".
        return n == MaxPagesShown ? QStringLiteral("<unlimited> or ") + range : range;
    }
    if (n == EncryptionWord) return QStringLiteral("a word of at most %1 characters").arg(MaxEncryptionWordLength);
    if (n == WebsiteAddress) return QStringLiteral("empty (<none>) or an address ending in /");
    // Doctype and DescriptionMeta take any text, so they have no description.
    if (isValueSetting(n)) return QString();
    return QStringLiteral("Yes or No");
}

bool AdvancedSettings::allows(int n, const QString &value) {
    if (n < 1 || n > Count) return false;
    if (const NumberRange *r = numberRange(n))
        return (n == MaxPagesShown && value == QLatin1String("<unlimited>")) ||
               WholeNumberIn(value, r->lowest, r->highest);
    if (n == EncryptionWord) return value.size() <= MaxEncryptionWordLength;
    if (n == WebsiteAddress) return value.isEmpty() || value.endsWith(u'/');
    // Free text: any value, the empty one included, is allowed.
    if (isValueSetting(n)) return true;
    // Switches take exactly "Yes" or "No"; the comparison is case-sensitive.
    return value == QLatin1String("Yes") || value == QLatin1String("No");
}

QString AdvancedSettings::EncryptionRoot(const QString &word) {
    // A word that allows() accepts can still be too short here: "abc" is stored but gives
    // "<default>" as its root.
    return word.size() < 8 || word.size() > MaxEncryptionWordLength ? QStringLiteral("<default>") : word;
}

void AdvancedSettings::setDefaults() {
    // values is indexed from 1, so setting n lands at values[n].
    for (int n = 1; n <= Count; ++n) values[n] = defaultValue(n);
}

void AdvancedSettings::resetSortAndSearch() {
    sortMode = 0;
    // The four sort positions go back to their plain order, 0 to 3.
    sortPosition = {0, 1, 2, 3};
    searchMode = 0;
}

// ---- IndexTable ----

bool IndexTable::append(const Record &r) {
    // A full table refuses the record and returns false; the caller must check that result, or the
    // page is lost silently.
    if (isFull()) return false;
    pages.append(r);
    return true;
}

}  // namespace quill
