// The page arrays of a page kept as a frame, written to a file straight from the index: helper
// threads make the lines of a large index ahead of the file.
#pragma once

#include "settings/Globals.h"

#include <QIODevice>
#include <QList>

#include <optional>

namespace quill::script {

// Writes one script line per page of `pages` that is not removed, numbered from 1, in the array
// and line form of `frame`, as UTF-8: the bytes of the same lines made as text and then toUtf8().
// Titles are written as they stand (the build fills empty ones). Events run while it writes.
// `helpers`: the number of helper threads (tests); nullopt: as many as pay for the size of the
// index, none for a small one. False when a write fails; what a helper threw is thrown here.
bool WritePageArrays(QIODevice &file, const PageFrame &frame, QList<IndexTable::Record> pages,
                     std::optional<int> helpers = std::nullopt);

// What the page's bytes lose when every page's content is cut to a number of characters as
// text::TruncateAtCharacter cuts it (a page no longer than that keeps all of it). Each content is
// measured with the encoding the page is written with, so the figures are exact; only the
// contents a limit cuts are encoded again for it.
class ContentCutSizes {
public:
    explicit ContentCutSizes(const QList<IndexTable::Record> &pages);
    // The most characters a page's content holds: a limit at or above it cuts nothing.
    qsizetype longest() const { return longest_; }
    // The bytes the page arrays lose with every content cut to `limit` (0: no content at all).
    qint64 savedAt(qsizetype limit) const;

private:
    struct Content {
        StoredText text;
        qint64 bytes;  // as written whole
    };
    QList<Content> contents_;
    qsizetype longest_ = 0;
};

}  // namespace quill::script
