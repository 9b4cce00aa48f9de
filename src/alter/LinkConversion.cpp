/*
 * Counts the index pages whose address is a local-disk or relative address, reports those counts
 * for the tests, and opens the matching converter through a caller's hook only when its count is
 * above zero. RelToAbsModel holds the state of the relative-to-absolute dialog: a preview of up to
 * five addresses, the prefix, and the rows built from both. setPrefix rebuilds the rows whenever
 * the prefix changes. ok() checks the prefix with PrefixProblem and then rewrites every qualifying
 * address in the table.
 */
#include "alter/LinkConversion.h"

#include "settings/IndexScans.h"
#include "settings/Globals.h"
#include "settings/PathRoutines.h"

#include <QRegularExpression>

namespace quill::alter {

int CountLocalFilePages(const IndexTable &index) {
    int n = 0;
    for (const IndexTable::Record &r : index.pages)
        if (indexScans::IsLocalFileAddress(r[IndexTable::Url])) ++n;
    return n;
}

int CountRelativePages(const IndexTable &index) {
    int n = 0;
    for (const IndexTable::Record &r : index.pages)
        if (paths::IsRelativeAddress(r[IndexTable::Url])) ++n;
    return n;
}

void TestConvertAbsoluteLinks(const IndexTable &index) {
    const int n = CountLocalFilePages(index);
    if (n == 0)
        Report(QStringLiteral("There are no absolute links pointing to Hard Disk/CD/DVD."));
    else
        Report(QStringLiteral("There are %1 absolute links pointing to Hard Disk/CD/DVD.").arg(n));
}

void TestConvertRelativeLinks(const IndexTable &index) {
    const int n = CountRelativePages(index);
    if (n == 0)
        Report(QStringLiteral("There are no relative links."));
    else
        Report(QStringLiteral("There are %1 relative links.").arg(n));
}

// With nothing to convert the dialog is not opened; an empty hook is skipped as well.
void ConvertAbsoluteLinks(const IndexTable &index, const std::function<void()> &showConverter) {
    if (CountLocalFilePages(index) == 0) return;
    if (showConverter) showConverter();
}

void ConvertRelativeLinks(const IndexTable &index, const std::function<void()> &showRelToAbs) {
    if (CountRelativePages(index) == 0) return;
    if (showRelToAbs) showRelToAbs();
}

// A page qualifies only when it has an address, is not removed, and that address is relative.
bool RelToAbsModel::converts(const IndexTable::Record &page) {
    const QString &url = page[IndexTable::Url];
    return !url.isEmpty() && !IndexTable::isRemoved(page) && paths::IsRelativeAddress(url);
}

RelToAbsModel::RelToAbsModel(IndexTable &index) : index_(index) {
    // Pages are numbered from 1, so with 3 pages only pages 1 to 3 are previewed, and with 20
    // pages only pages 1 to 5.
    const int last = qMin(PreviewPages, index.count());
    for (int n = 1; n <= last; ++n)
        if (converts(index.page(n))) previewUrls_.append(index.page(n)[IndexTable::Url]);
    // rows_ needs one entry per previewed address before setPrefix runs, because setPrefix
    // overwrites each row by its index into previewUrls_.
    rows_ = previewUrls_;
    setPrefix(QStringLiteral("http://"));
    selectionStart = 0;
    selectionLength = int(prefix_.size());
}

void RelToAbsModel::setPrefix(const QString &text) {
    prefix_ = text;
    for (int r = 0; r < rows_.size(); ++r) rows_[r] = prefix_ + previewUrls_[r];
}

QString RelToAbsModel::PrefixProblem(const QString &prefix) {
    static const QRegularExpression schemeOnly(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:/*$"));
    const QString example = QStringLiteral("Enter the address of the folder the relative links start from, for example "
                                           "http://www.example.com/.");
    // Trimming means a prefix of only spaces counts as empty.
    const QString text = prefix.trimmed();
    if (text.isEmpty()) return QStringLiteral("No address was entered.\r\n") + example;
    if (schemeOnly.match(text).hasMatch())
        return QLatin1Char('"') + text + QStringLiteral("\" is only the beginning of an address: the links would lead nowhere.\r\n") +
               example;
    return {};
}

int RelToAbsModel::ok() {
    const QString problem = PrefixProblem(prefix_);
    if (!problem.isEmpty()) {
        showMessage(problem, QStringLiteral("Quillmaze"), MessagePort::Icon::Exclamation, MessagePort::Buttons::Ok);
        return -1;
    }
    int converted = 0;
    const int pages = index_.count();
    for (int n = 1; n <= pages; ++n) {
        IndexTable::Record &page = index_.page(n);
        if (!converts(page)) continue;
        page[IndexTable::Url] = prefix_ + page[IndexTable::Url];
        if (!prefix_.isEmpty()) ++converted;
    }
    Report(QStringLiteral("%1 link(s) were converted.").arg(converted));
    return converted;
}

}  // namespace quill::alter
