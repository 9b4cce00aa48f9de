/*
 * Backs the Advanced Settings dialog. It copies the project's advanced settings, sort order and
 * search mode from g() into its own arrays, lets the user edit those copies, and writes them back
 * only in ok(). Captions and values share one index, the row number 1..RowCount, with slot 0
 * unused. Every edit sets settingsChanged_, and an edit to a row the indexer reads also sets
 * indexSettingsChanged_; ok() turns these into the engine and index stale flags. The custom sort
 * order is held as element names by place and converted back to a place per element on OK.
 */
#include "dialogs/AdvancedSettingsModel.h"

#include "settings/Globals.h"

namespace quill {

// Index i holds the caption of row i, so captions()[selectedRow] needs no offset. The order is
// taken to follow the AdvancedSettings row numbers, because ChangeSelectedSetting shows the
// caption of the row it edits in its prompt and refusal message.
const std::array<QString, AdvancedSettingsModel::RowCount + 1> &AdvancedSettingsModel::captions() {
    static const std::array<QString, RowCount + 1> c{
        QString(),
        QStringLiteral("Number results"),
        QStringLiteral("Allow wildcard searching using * character"),
        QStringLiteral("Quoted phrases - length"),
        QStringLiteral("Quoted phrases - include \"quote symbols\""),
        QStringLiteral("Quoted phrases - include .. dots around quote"),
        QStringLiteral("Include <meta name=keywords> text in index"),
        QStringLiteral("Include <meta name=rating> text in index"),
        QStringLiteral("Include <meta name=generator> text in index"),
        QStringLiteral("Include <meta name=author> text in index"),
        QStringLiteral("Include Dublin Core <meta name=DC.Title> text in index"),
        QStringLiteral("Include Dublin Core <meta name=DC.Creator> text in index"),
        QStringLiteral("Include Dublin Core <meta name=DC.Subject> text in index"),
        QStringLiteral("Include Dublin Core <meta name=DC.Description> text in index"),
        QStringLiteral("Include Dublin Core <meta name=DC.Publisher> text in index"),
        QStringLiteral("Include Dublin Core <meta name=DC.Contributor> text in index"),
        QStringLiteral("Include Dublin Core <meta name=DC.Date> text in index"),
        QStringLiteral("Include Dublin Core <meta name=DC.Type> text in index"),
        QStringLiteral("Include Dublin Core <meta name=DC.Format> text in index"),
        QStringLiteral("Include Dublin Core <meta name=DC.Identifier> text in index"),
        QStringLiteral("Include Dublin Core <meta name=DC.Source> text in index"),
        QStringLiteral("Include Dublin Core <meta name=DC.Language> text in index"),
        QStringLiteral("Include Dublin Core <meta name=DC.Relation> text in index"),
        QStringLiteral("Include Dublin Core <meta name=DC.Coverage> text in index"),
        QStringLiteral("Include Dublin Core <meta name=DC.Rights> text in index"),
        QStringLiteral("New Window option - Width"),
        QStringLiteral("New Window option - Height"),
        QStringLiteral("New Window option - Sizeable"),
        QStringLiteral("New Window option - Show Menubar"),
        QStringLiteral("New Window option - Show Toolbar"),
        QStringLiteral("New Window option - Show Location Box"),
        QStringLiteral("New Window option - Show Links/Directories"),
        QStringLiteral("New Window option - Show Status Bar"),
        QStringLiteral("New Window option - Show Scrollbars"),
        QStringLiteral("Display \"Description:\" label"),
        QStringLiteral("Display \"Search this site:\" label if template is not used"),
        QStringLiteral("Display 4 line search engine description if template is not used"),
        QStringLiteral("Display \"Search Again\" hyperlink"),
        QStringLiteral("Display \"Close Window\" hyperlink"),
        QStringLiteral("Display \"You searched for (search word)\" at top of results"),
        QStringLiteral("Display number of pages found at foot of results"),
        QStringLiteral("Encrypt JavaScript"),
        QStringLiteral("Encryption word"),
        QStringLiteral("Convert all relative links to absolute URL"),
        QStringLiteral("Convert all relative links - URL of website:"),
        QStringLiteral("Include W3C DOCTYPE declaration"),
        QStringLiteral("W3C DOCTYPE declaration:"),
        QStringLiteral("<meta> tag to map to Description Field:"),
        QStringLiteral("Case sensitive search"),
        QStringLiteral("Maximum pages to show:"),
        QStringLiteral("Follow URLs in <option value=\"...\"> tags:"),
        QStringLiteral("Index Application documents Title property as the Title Field:"),
        QStringLiteral("Index Application documents Subject property as the Description Field:"),
        QStringLiteral("Treat www.example.com and example.com as same domain:"),
        QStringLiteral("Process <meta robots> tag."),
    };
    return c;
}

// Indexed by the Tab enum: AdvancedList 0, BooleanMode 1, SortingOrder 2.
const std::array<QString, 3> &AdvancedSettingsModel::tabCaptions() {
    static const std::array<QString, 3> t{QStringLiteral("Advanced List"),
                                          QStringLiteral("Boolean Search Mode"),
                                          QStringLiteral("Sorting Order")};
    return t;
}

// Index e is element e of adv.sortPosition. The constructor and ok() match the custom-order rows
// against these exact strings, so renaming one breaks the mapping back to a position.
const std::array<QString, 4> &AdvancedSettingsModel::elementNames() {
    static const std::array<QString, 4> n{QStringLiteral("Title"), QStringLiteral("Description"),
                                          QStringLiteral("URL"),
                                          QStringLiteral("Content (Body Text)")};
    return n;
}

// True for the rows from meta keywords through Dublin Core Rights, the absolute link, website
// address and description meta rows, and the rows from FollowOptionValues to MetaRobots.
// ChangeSelectedSetting uses it to decide whether an edit also makes the indexes stale.
bool AdvancedSettingsModel::isIndexRow(int row) {
    using A = AdvancedSettings;
    return (row >= A::MetaKeywords && row <= A::DublinCoreRights) || row == A::AbsoluteLinks ||
           row == A::WebsiteAddress || row == A::DescriptionMeta ||
           (row >= A::FollowOptionValues && row <= A::MetaRobots);
}

AdvancedSettingsModel::AdvancedSettingsModel(ValueEntryDialog askValue) : askValue_(std::move(askValue)) {
    const AdvancedSettings &adv = g().advanced;
    // Only these copies are edited; the project keeps its values until ok().
    for (int n = 1; n <= RowCount; ++n) values_[n] = adv[n];
    // A blank place shows wherever no element claims a position. For example, when two elements
    // store the same place, the later one wins it and another place stays blank.
    sortRows_.fill(QStringLiteral(" "));
    for (int e = 0; e < 4; ++e) {
        const int place = adv.sortPosition[e];
        // A damaged position (not 0..3) leaves its element out rather than writing elsewhere.
        if (place >= 0 && place < 4) sortRows_[place] = elementNames()[e];
    }
    // Selecting the project's sort option runs its handler, which marks the dialog changed.
    selectSortOption(adv.sortMode >= 0 && adv.sortMode <= 2 ? adv.sortMode : 0);
    // Modes 0 and 1 map to the two option buttons. Any other stored mode leaves both unselected as
    // -1, which ok() writes back as 2.
    booleanOption_ = (adv.searchMode == 0 || adv.searchMode == 1) ? adv.searchMode : -1;
}

void AdvancedSettingsModel::ChangeSelectedSetting() {
    const int r = selectedRow;
    // selectedRow 0 means no row, so the edit does nothing and marks nothing changed.
    if (r < 1 || r > RowCount) return;
    QString &v = values_[r];
    // Yes/No settings flip in place without a dialog; every other value goes through askValue_.
    if (v == QLatin1String("Yes")) {
        v = QStringLiteral("No");
    } else if (v == QLatin1String("No")) {
        v = QStringLiteral("Yes");
    } else {
        // Without an askValue_ callback the edit counts as cancelled. The third argument is true
        // only for the website address row.
        const QString answer =
            askValue_ ? askValue_(captions()[r], v, r == AdvancedSettings::WebsiteAddress) : NewValueModel::Cancelled;
        if (answer == NewValueModel::Cancelled) return;
        QString newValue = answer;
        // The website address is stored with a trailing slash, so a typed "site" becomes "site/";
        // an empty answer stays empty.
        if (r == AdvancedSettings::WebsiteAddress && !newValue.isEmpty() && !newValue.endsWith(QLatin1Char('/')))
            newValue += QLatin1Char('/');
        // A value the setting cannot take (a number out of its range, a word too long) is
        // refused with what it takes, as a configuration file holding it would be.
        if (!AdvancedSettings::allows(r, newValue)) {
            // The message names the setting without trailing colons and blanks, so "Maximum pages
            // to show:" becomes "Maximum pages to show". The refused value is cut to 40 characters
            // plus "...".
            QString name = captions()[r];
            while (name.endsWith(u':') || name.endsWith(u' ')) name.chop(1);
            showMessage(QStringLiteral("\"") + newValue.left(40) + (newValue.size() > 40 ? QStringLiteral("...") : QString()) +
                            QStringLiteral("\" was not taken: ") + name + QStringLiteral(" must be ") +
                            AdvancedSettings::allowedValues(r) + u'.',
                        QStringLiteral("Advanced Options"), MessagePort::Icon::Exclamation);
            return;
        }
        v = newValue;
    }
    // Reached only after a toggle or an accepted value; a cancel or a refusal returned earlier and
    // left both flags alone.
    settingsChanged_ = true;
    if (isIndexRow(r)) indexSettingsChanged_ = true;
}

// Only options 0..2 are accepted; any other index leaves the option and the changed flag
// untouched. Option 2 is the one that enables the custom order list.
void AdvancedSettingsModel::selectSortOption(int index) {
    if (index < 0 || index > 2) return;
    sortOption_ = index;
    settingsChanged_ = true;
}

// Only 0 and 1 are accepted, so once a mode is chosen the dialog cannot bring back -1.
void AdvancedSettingsModel::selectBooleanOption(int index) {
    if (index < 0 || index > 1) return;
    booleanOption_ = index;
    settingsChanged_ = true;
}

// The dialog is marked changed before the checks, so a refused move (no row selected, or already
// at the top or bottom) still counts as a change. After a move the selection follows the moved
// row.
void AdvancedSettingsModel::moveSortRow(int to) {
    settingsChanged_ = true;
    const int from = sortSelected;
    if (from < 0 || from > 3 || to < 0 || to > 3) return;
    std::swap(sortRows_[from], sortRows_[to]);
    sortSelected = to;
}

void AdvancedSettingsModel::sortUp() { moveSortRow(sortSelected - 1); }
// With no row selected, sortSelected + 1 would be 0, a valid row, so -1 is passed instead and
// moveSortRow refuses it. sortUp needs no such case, because -1 - 1 is already out of range.
void AdvancedSettingsModel::sortDown() { moveSortRow(sortSelected < 0 ? -1 : sortSelected + 1); }

void AdvancedSettingsModel::ok() {
    Globals &gl = g();
    AdvancedSettings &adv = gl.advanced;
    // All rows 1..RowCount are written back, including those the user did not touch.
    for (int n = 1; n <= RowCount; ++n) adv[n] = values_[n];
    // Converting every link to an absolute address rules out relative links; unticking the box
    // runs its own handler, which marks the project stale.
    if (adv[AdvancedSettings::AbsoluteLinks] == QLatin1String("Yes") && gl.wizard.useRelativeLinks)
        gl.wizard.setUseRelativeLinks(false, gl.flags);
    adv.sortMode = sortOption_;
    // Inverts the place-to-name table into a place per element. If sortRows_ reads URL, Title,
    // Content, Description, sortPosition becomes Title 1, Description 3, URL 0, Content 2. A blank
    // slot matches no name, so an element without a place keeps its stored position.
    for (int p = 0; p < 4; ++p)
        for (int e = 0; e < 4; ++e)
            if (sortRows_[p] == elementNames()[e]) adv.sortPosition[e] = p;
    // -1 (no option chosen) goes back as mode 2, so an untouched mode-2 project keeps its mode.
    adv.searchMode = booleanOption_ < 0 ? 2 : booleanOption_;
    // The stale flags are only set here, never cleared, so a rebuild already pending survives an
    // OK with no changes. menusChanged runs on every OK.
    if (settingsChanged_) gl.flags.engineStale = true;
    if (indexSettingsChanged_) gl.flags.indexesStale = true;
    gl.flags.menusChanged();
}

}  // namespace quill
