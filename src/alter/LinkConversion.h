// The two link tools: count the page addresses that point to a local disk or are relative,
// and the "Convert Relative Links to Absolute" dialog, which puts a prefix before relative
// addresses.
#pragma once

#include "alter/ToolReports.h"

#include <QStringList>
#include <functional>

namespace quill::alter {

// Addresses of a local disk ("file" exactly, 5 characters or more) and relative addresses
// (no ":" and no double backslash; a removed page's empty address counts).
int CountLocalFilePages(const IndexTable &index);
int CountRelativePages(const IndexTable &index);

// The tests: report the counts.
void TestConvertAbsoluteLinks(const IndexTable &index);
void TestConvertRelativeLinks(const IndexTable &index);
// The applies: open the converter dialog when there is something to convert.
void ConvertAbsoluteLinks(const IndexTable &index, const std::function<void()> &showConverter);
void ConvertRelativeLinks(const IndexTable &index, const std::function<void()> &showRelToAbs);

// "Convert Relative Links to Absolute" without a display. Only relative addresses of pages
// that were not removed take the prefix: an address that is already absolute would be spoiled
// by it, and a removed page has no address to convert.
class RelToAbsModel {
public:
    static constexpr int PreviewPages = 5;

    // The dialog as it loads: the prefix "http://" selected whole, and a preview row for each
    // of pages 1 to 5 whose address would be converted.
    explicit RelToAbsModel(IndexTable &index);

    const QString &prefix() const { return prefix_; }
    void setPrefix(const QString &text);
    // The preview rows: the prefix followed by each previewed address.
    const QStringList &rows() const { return rows_; }
    int selectionStart = 0;
    int selectionLength = 0;

    // Why a prefix cannot be put before the addresses: it is empty, or only a scheme
    // ("http://"), which would turn every relative link into a broken one. Empty when it will do.
    static QString PrefixProblem(const QString &prefix);

    // OK: prefixes every address that qualifies, reports how many, returns that count. A prefix
    // with a problem is refused instead: the box says why, nothing changes, and -1 comes back.
    int ok();

    static bool converts(const IndexTable::Record &page);

private:
    IndexTable &index_;
    QString prefix_;
    QStringList previewUrls_;
    QStringList rows_;
};

}  // namespace quill::alter
