// Pieces of the HTML parser shared with the rest of the indexer. The parser itself is a part of
// Crawler (ParseHTML, ProcessTag and the META and link readers): it works on the run's
// members and hands every link to the crawl's link rules.
#pragma once

#include <QString>
#include <QStringView>

namespace quill {

// Collects a text one character at a time. It writes into spare room grown by doubling, so an
// append never copies what was gathered; the text is copied out once when it is read.
class TextBuilder {
public:
    void reset(qsizetype expected = 0);
    void append(QChar c) {
        if (size_ == buf_.size()) grow(1);
        data_[size_++] = c;
    }
    void append(QStringView s);
    qsizetype size() const { return size_; }
    QStringView view() const { return QStringView(data_, size_); }
    QString text() const { return QString(data_, size_); }
    void release();

private:
    void grow(qsizetype more);
    QString buf_;
    QChar *data_ = nullptr;
    qsizetype size_ = 0;
};

}  // namespace quill
