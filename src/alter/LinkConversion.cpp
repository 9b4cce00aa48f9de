#include "alter/LinkConversion.h"

#include "settings/IndexScans.h"
#include "settings/PathRoutines.h"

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

void ConvertAbsoluteLinks(const IndexTable &index, const std::function<void()> &showConverter) {
    if (CountLocalFilePages(index) == 0) return;
    if (showConverter) showConverter();
}

void ConvertRelativeLinks(const IndexTable &index, const std::function<void()> &showRelToAbs) {
    if (CountRelativePages(index) == 0) return;
    if (showRelToAbs) showRelToAbs();
}

bool RelToAbsModel::converts(const IndexTable::Record &page) {
    const QString &url = page[IndexTable::Url];
    return !url.isEmpty() && !IndexTable::isRemoved(page) && paths::IsRelativeAddress(url);
}

RelToAbsModel::RelToAbsModel(IndexTable &index) : index_(index) {
    const int last = qMin(PreviewPages, index.count());
    for (int n = 1; n <= last; ++n)
        if (converts(index.page(n))) previewUrls_.append(index.page(n)[IndexTable::Url]);
    rows_ = previewUrls_;
    setPrefix(QStringLiteral("http://"));
    selectionStart = 0;
    selectionLength = int(prefix_.size());
}

void RelToAbsModel::setPrefix(const QString &text) {
    prefix_ = text;
    for (int r = 0; r < rows_.size(); ++r) rows_[r] = prefix_ + previewUrls_[r];
}

int RelToAbsModel::ok() {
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
