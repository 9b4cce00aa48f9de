#include "wizard/PageLists.h"

#include "settings/Globals.h"
#include "settings/TextRoutines.h"
#include "wizard/MainController.h"

#include <QSet>

#include <functional>

namespace quill {

void ListSelection::sync() {
    if (selected_.size() != entries_.size()) {
        selected_ = QList<bool>(entries_.size(), false);
        if (current >= entries_.size()) current = -1;
    }
}

bool ListSelection::isSelected(int i) {
    sync();
    return i >= 0 && i < selected_.size() && selected_[i];
}

void ListSelection::setSelected(int i, bool on) {
    sync();
    if (i >= 0 && i < selected_.size()) selected_[i] = on;
}

void ListSelection::clearSelection() {
    sync();
    selected_.fill(false);
}

QList<int> ListSelection::selectedRows() {
    sync();
    QList<int> rows;
    for (int i = 0; i < selected_.size(); ++i)
        if (selected_[i]) rows << i;
    return rows;
}

QString HtmlPatternText() {
    // Every listed extension, a single one included.
    QString patterns;
    for (const QString &e : g().fileTypes.htmlExtensions.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        patterns += QStringLiteral("*.") + e + QStringLiteral("; ");
    return patterns;
}

namespace {

// The added entry is appended unless the same text (letter case counts) is listed already.
// Entries are one line each: a pasted line break becomes a blank.
bool appendUnique(ListSelection &list, const QString &typed) {
    const QString address = text::OneLineText(typed);
    if (address.isEmpty() || list.entries().contains(address, Qt::CaseSensitive)) return false;
    list.selectedRows();  // brings the selection in step before the list grows
    list.entries().append(address);
    return true;
}

// Appends every entry of `typed` that appendUnique would append, one after another, in one pass:
// a folder of thousands of files is added in time proportional to the list, not to its square.
// Calls `appended` after each entry it appends, and returns the number appended.
int appendAllUnique(ListSelection &list, const QStringList &typed, const std::function<void()> &appended = {}) {
    QSet<QString> listed(list.entries().cbegin(), list.entries().cend());
    list.selectedRows();  // brings the selection in step before the list grows
    int added = 0;
    for (const QString &t : typed) {
        const QString address = text::OneLineText(t);
        if (address.isEmpty() || listed.contains(address)) continue;
        listed.insert(address);
        list.entries().append(address);
        ++added;
        if (appended) appended();
    }
    return added;
}

QStringList chooseFiles() {
    const auto &port = g().ports.files;
    if (!port) return {};
    const QString filter = QStringLiteral("All Files|*.*|HTML Files|") + HtmlPatternText();
    return port->openFiles(QString(), filter, QString(), true);
}

void removeSelected(ListSelection &list) {
    const QList<int> rows = list.selectedRows();
    if (rows.isEmpty()) return;
    QStringList kept;
    for (int i = 0; i < list.entries().size(); ++i)
        if (!rows.contains(i)) kept << list.entries()[i];
    list.entries() = kept;
    list.current = -1;
    list.clearSelection();
}

void setIndexesStale() { g().flags.indexesStale = true; }

}  // namespace

// ---- page list ----

PageList::PageList(MainController &main)
    : ListSelection(g().wizard.pageList), main_(main) {}

void PageList::AddPage(const QString &address) {
    if (!appendUnique(*this, address)) return;
    selected_.append(true);
    main_.PageCheck(WizardPage::PageList);
}

void PageList::RemovePage() {
    removeSelected(*this);
    main_.PageCheck(WizardPage::PageList);
}

void PageList::MoveUp() {
    if (selectedCount() != 1 || entries_.size() < 2) return;
    const int i = current;
    if (i <= 0 || i >= entries_.size()) return;
    entries_.swapItemsAt(i, i - 1);
    selected_[i] = false;
    selected_[i - 1] = true;
    current = i - 1;
}

void PageList::MoveDown() {
    if (selectedCount() != 1 || entries_.size() < 2) return;
    const int i = current;
    if (i < 0 || i >= entries_.size() - 1) return;
    entries_.swapItemsAt(i, i + 1);
    selected_[i] = false;
    selected_[i + 1] = true;
    current = i + 1;
}

void PageList::addFiles() {
    for (const QString &path : chooseFiles()) AddPage(path);
    setIndexesStale();
    main_.wizard().UpdateViewMenu();
}

void PageList::addFolderResult(const QStringList &paths) {
    if (paths.isEmpty()) return;  // a cancelled scan, or no file found: nothing changes
    // As AddPage for each path: every page added is selected, and the page's buttons follow.
    appendAllUnique(*this, paths, [this] {
        selected_.append(true);
        main_.PageCheck(WizardPage::PageList);
    });
    setIndexesStale();
    main_.wizard().UpdateViewMenu();
}

void PageList::addInternetPage(const QString &answer) {
    if (answer != QLatin1String("cancel")) AddPage(answer);
    setIndexesStale();
    main_.wizard().UpdateViewMenu();
}

void PageList::remove() {
    RemovePage();
    setIndexesStale();
    main_.wizard().UpdateViewMenu();
}

void PageList::up() {
    MoveUp();
    setIndexesStale();
}

void PageList::down() {
    MoveDown();
    setIndexesStale();
}

// ---- exclude list ----

ExcludeList::ExcludeList(MainController &main)
    : ListSelection(g().wizard.excludeList), main_(main) {}

void ExcludeList::AddPage(const QString &address) {
    if (!appendUnique(*this, address)) return;
    selected_.fill(false);
    selected_.append(true);
    current = int(entries_.size()) - 1;
}

void ExcludeList::RemovePage() { removeSelected(*this); }

void ExcludeList::addFiles() {
    setIndexesStale();
    for (const QString &path : chooseFiles()) AddPage(path);
}

void ExcludeList::addFolderResult(const QStringList &paths) {
    if (paths.isEmpty()) return;
    // As AddPage for each path: the last one added is the only one selected, and current.
    if (appendAllUnique(*this, paths) > 0) {
        selected_ = QList<bool>(entries_.size(), false);
        selected_.last() = true;
        current = int(entries_.size()) - 1;
    }
    setIndexesStale();
}

void ExcludeList::addAddress(const QString &answer) {
    setIndexesStale();
    if (answer != QLatin1String("cancel")) AddPage(answer);
}

void ExcludeList::remove() {
    RemovePage();
    setIndexesStale();
}

void ExcludeList::markToggle() {
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) return;
    setIndexesStale();
    for (int i : rows) {
        QString &e = entries_[i];
        if (e.startsWith(QLatin1Char('*'))) {
            // A lone star has no text between its ends and stays as it is.
            if (e.size() >= 2) e = e.mid(1, e.size() - 2);
        } else {
            e = QLatin1Char('*') + e + QLatin1Char('*');
        }
    }
}

void ExcludeList::editCurrent(const QString &text) {
    sync();
    if (text.isEmpty() || current < 0 || current >= entries_.size()) return;
    entries_[current] = text::OneLineText(text);
    setIndexesStale();
}

}  // namespace quill
