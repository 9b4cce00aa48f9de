// A text the index holds for as long as the project lives. Most pages' texts have no character
// past U+00FF, so such a text is kept at one byte a character, half what a QString takes; any
// other text is kept as UTF-16. It reads, compares and counts as the QString it was made from:
// sizes and positions are UTF-16 units either way.
//
// The texts are cut one after another from large blocks, each thread from its own: an index of
// tens of thousands of pages then takes a few hundred allocations, not one a text, and a block
// lives as long as any text cut from it. A copy shares its text.
#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <memory>

namespace quill {

class StoredText {
public:
    StoredText() = default;
    StoredText(const QString &text) { assign(text); }  // NOLINT: reads as the text it holds
    StoredText(QStringView text) { assign(text); }     // NOLINT
    StoredText(QLatin1StringView text);                // NOLINT
    StoredText(const char *text) : StoredText(QString::fromUtf8(text)) {}  // NOLINT
    StoredText &operator=(const QString &text) { assign(text); return *this; }
    StoredText &operator=(QStringView text) { assign(text); return *this; }
    StoredText &operator=(QLatin1StringView text) { return *this = StoredText(text); }
    StoredText &operator=(const char *text) { return *this = QString::fromUtf8(text); }

    QString toString() const;
    operator QString() const { return toString(); }  // NOLINT

    bool isEmpty() const { return bytes_ == 0; }
    // In UTF-16 units, as QString::size() counts.
    qsizetype size() const { return wide_ ? bytes_ / 2 : bytes_; }
    // The bytes this text keeps, for reporting memory.
    qsizetype bytesHeld() const { return bytes_; }
    void clear() { *this = StoredText(); }

    // Which of the two forms holds the text, and a view of it in that form.
    bool isLatin1() const { return !wide_; }
    QLatin1StringView latin1() const { return {data_.get(), bytes_}; }
    QStringView utf16() const { return {reinterpret_cast<const char16_t *>(data_.get()), size()}; }
    // Calls f with the text as a QLatin1StringView or a QStringView.
    template <class F>
    decltype(auto) visit(F &&f) const { return wide_ ? f(utf16()) : f(latin1()); }

    friend bool operator==(const StoredText &a, const StoredText &b) {
        return a.wide_ == b.wide_ && a.latin1() == b.latin1();
    }
    friend bool operator==(const StoredText &a, QStringView b) {
        return a.visit([&](auto view) { return QStringView(b) == view; });
    }
    friend bool operator==(const StoredText &a, const QString &b) { return a == QStringView(b); }
    friend bool operator==(const StoredText &a, QLatin1StringView b) {
        return a.visit([&](auto view) { return view == b; });
    }
    friend bool operator==(const StoredText &a, const char *b) { return a == QString::fromUtf8(b); }

private:
    void assign(QStringView text);
    // Room for `bytes` bytes, cut from this thread's block.
    char *allocate(qsizetype bytes);

    std::shared_ptr<const char> data_;  // points at the text, and keeps its block
    qsizetype bytes_ = 0;
    bool wide_ = false;  // a Latin-1 text never takes the wide form, so equal texts compare equal
};

}  // namespace quill
