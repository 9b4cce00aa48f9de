// The office readers by format, and what the OOXML and OpenDocument readers of spreadsheets
// and presentations share. Each reader takes an open package of its flavour (or, for the
// legacy binary formats, the opened file) and gives the document's text or the failure.
#pragma once

#include "indexer/OfficePackage.h"
#include "settings/Globals.h"

#include <QDateTime>
#include <QList>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quill::documents::office {

// OOXML (OfficeOoxml.cpp).
ExtractedDocument wordOoxml(const ZipPackage &zip, int headerFooter);
ExtractedDocument excelOoxml(const ZipPackage &zip, const ConvertOptions &options);
ExtractedDocument powerPointOoxml(const ZipPackage &zip);

// OpenDocument (OfficeOpenDocument.cpp).
ExtractedDocument wordOdf(const ZipPackage &zip, int headerFooter);
ExtractedDocument excelOdf(const ZipPackage &zip, const ConvertOptions &options);
ExtractedDocument powerPointOdf(const ZipPackage &zip);

// Legacy binary formats through the catdoc tools (OfficeLegacy.cpp): the tool's text. The tool
// reads the file opened, through its descriptor.
ExtractedDocument runLegacyTool(const char *tool, const DocumentFile &file, const ConvertOptions &options);
// xls2csv writes quoted, comma-separated cells and a form feed between sheets: keep the values.
QString csvValues(const QString &csv);

// ---------------------------------------------------------------------------------------------
// Spreadsheets
// ---------------------------------------------------------------------------------------------

// Spreadsheet columns are counted up to this (the widest sheet office programs write); a
// column further right is not looked up.
constexpr qint64 kMaxColumns = 16384;

// The hidden columns of a sheet, numbered from 1 to kMaxColumns. Marking a range costs the
// columns it newly covers, however many ranges overlap; a lookup costs a constant time.
class HiddenColumns {
public:
    void clear() {
        hidden_.clear();
        next_.clear();
    }
    void hide(qint64 first, qint64 last) {
        first = std::max<qint64>(first, 1);
        last = std::min(last, kMaxColumns);
        if (first > last) return;
        if (hidden_.empty()) {
            hidden_.assign(kMaxColumns + 2, false);
            next_.resize(kMaxColumns + 2);
            for (qsizetype i = 0; i < qsizetype(next_.size()); ++i) next_[i] = int(i);
        }
        for (int c = nextOpen(int(first)); c <= last; c = nextOpen(c + 1)) {
            hidden_[c] = true;
            next_[c] = c + 1;
        }
    }
    bool hidden(qint64 column) const {
        return column >= 1 && column <= kMaxColumns && !hidden_.empty() && hidden_[column];
    }

private:
    // The first column at or after c not yet hidden (with path halving).
    int nextOpen(int c) {
        while (next_[c] != c) {
            next_[c] = next_[next_[c]];
            c = next_[c];
        }
        return c;
    }
    std::vector<bool> hidden_;
    std::vector<int> next_;
};

// Numbers as the user's locale writes them, without digit grouping.
inline QString numberText(double value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

inline QString dateText(const QDateTime &when) {
    const QLocale locale;
    if (when.time() == QTime(0, 0)) return locale.toString(when.date(), QLocale::ShortFormat);
    return locale.toString(when, QLocale::ShortFormat);
}

// Events run every 25 cells; a Stop there gives up the whole document.
class CellPacer {
public:
    explicit CellPacer(const ConvertOptions &options) : options_(options) {}
    bool next() {
        if (++count_ % 25 != 0) return true;
        pumpEvents();
        return !StopRequested(options_);
    }
    void newSheet() { count_ = 0; }

private:
    const ConvertOptions &options_;
    int count_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Presentations
// ---------------------------------------------------------------------------------------------

struct SlideText {
    QString text;
    double top = 0;  // points from the top of the slide
};

// Each slide's texts sorted by their top, rounded to whole points (ties keep their order).
inline QString slideText(QList<SlideText> texts) {
    std::stable_sort(texts.begin(), texts.end(), [](const SlideText &a, const SlideText &b) {
        return std::nearbyint(a.top) < std::nearbyint(b.top);
    });
    QString out;
    for (const SlideText &t : texts) out += t.text + QStringLiteral("\r\n");
    return out;
}

constexpr int kMaxTextsPerSlide = 1001;
constexpr int kMaxSlides = 5001;

}  // namespace quill::documents::office
