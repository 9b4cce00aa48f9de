#include "alter/LinkToRelative.h"

#include "settings/Globals.h"
#include "settings/IndexScans.h"
#include "settings/PathRoutines.h"

namespace quill::alter {

LinkConverterModel::LinkConverterModel(IndexTable &index) : index_(index) {
    int fewest = 999;
    int examplePage = 1;
    for (int i = 1; i <= index_.count(); ++i) {
        // A copy: the events let run below may change the index.
        const QString url = index_.field(i, IndexTable::Url);
        if (!indexScans::IsLocalFileAddress(url)) continue;
        rows_.append({url, url});
        pumpEvents();
        if (g().flags.closing) break;
        const int slashes = int(url.count(QLatin1Char('/')));
        // Only a strictly smaller count replaces the example: the lower page wins a tie.
        if (slashes < fewest) {
            fewest = slashes;
            examplePage = i;
        }
    }
    if (examplePage <= index_.count()) example_ = index_.field(examplePage, IndexTable::Url);
    maxLevel_ = fewest - 4;
    level_ = 0;
    showSplitPoint();
}

qsizetype LinkConverterModel::splitPoint(const QString &url, int level) {
    int seen = 0;
    for (qsizetype i = 10; i < url.size(); ++i) {
        if (url[i] == QLatin1Char('/') || url[i] == QLatin1Char('\\')) {
            if (seen == level) return i + 1;
            ++seen;
        }
    }
    return url.size();
}

void LinkConverterModel::showSplitPoint() {
    const qsizetype cut = splitPoint(example_, level_);
    absolute_ = example_.left(cut);
    rest_ = example_.mid(cut);
    // An address that is the absolute section itself would be left empty, which links to the
    // search page instead of the page: it keeps its address.
    for (Row &row : rows_)
        row.converted = row.original.startsWith(absolute_, Qt::CaseSensitive) &&
                                row.original.size() > absolute_.size()
                            ? row.original.mid(absolute_.size())
                            : row.original;
}

void LinkConverterModel::pressRight() {
    if (level_ >= maxLevel_) return;
    ++level_;
    showSplitPoint();
    if (level_ == maxLevel_) rightEnabled = false;
    leftEnabled = true;
}

void LinkConverterModel::pressLeft() {
    if (level_ <= 0) return;
    --level_;
    showSplitPoint();
    if (level_ == 0) leftEnabled = false;
    rightEnabled = true;
}

int LinkConverterModel::pressOk() {
    int count = 0;
    for (const Row &row : rows_) {
        for (int i = 1; i <= index_.count(); ++i) {
            StoredText &url = index_.field(i, IndexTable::Url);
            if (url == row.original) {
                ++count;
                url = row.converted;
                break;
            }
        }
    }
    showMessage(QString::number(count) + QStringLiteral(" link(s) were converted."),
                QStringLiteral("Quillmaze"), MessagePort::Icon::Information);
    return count;
}

void LinkConverterModel::pressHelp() {
    paths::OpenHelpPage(QStringLiteral("advanced.html"));
}

}  // namespace quill::alter
