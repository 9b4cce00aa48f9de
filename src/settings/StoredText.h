// A text the index holds for as long as the project lives. Most pages' texts have no character
// past U+00FF, so such a text is kept at one byte a character, half what a QString takes; any
// other text is kept as UTF-16. It reads, compares and counts as the QString it was made from:
// sizes and positions are UTF-16 units either way.
#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

namespace quill {

class StoredText {
public:
    StoredText() = default;
    StoredText(const QString &text) { assign(text); }  // NOLINT: reads as the text it holds
    StoredText(QStringView text) { assign(text); }     // NOLINT
    StoredText(QLatin1StringView text) : bytes_(text.data(), text.size()) {}  // NOLINT
    StoredText(const char *text) : StoredText(QString::fromUtf8(text)) {}     // NOLINT
    StoredText &operator=(const QString &text) { assign(text); return *this; }
    StoredText &operator=(QStringView text) { assign(text); return *this; }
    StoredText &operator=(QLatin1StringView text) { *this = StoredText(text); return *this; }
    StoredText &operator=(const char *text) { return *this = QString::fromUtf8(text); }

    QString toString() const;
    operator QString() const { return toString(); }  // NOLINT

    bool isEmpty() const { return bytes_.isEmpty(); }
    // In UTF-16 units, as QString::size() counts.
    qsizetype size() const { return wide_ ? bytes_.size() / 2 : bytes_.size(); }
    // The bytes this text keeps, for reporting memory.
    qsizetype bytesHeld() const { return bytes_.size(); }
    void clear() { bytes_.clear(); wide_ = false; }

    // Which of the two forms holds the text, and a view of it in that form.
    bool isLatin1() const { return !wide_; }
    QLatin1StringView latin1() const { return {bytes_.constData(), bytes_.size()}; }
    QStringView utf16() const {
        return {reinterpret_cast<const char16_t *>(bytes_.constData()), size()};
    }
    // Calls f with the text as a QLatin1StringView or a QStringView.
    template <class F>
    decltype(auto) visit(F &&f) const { return wide_ ? f(utf16()) : f(latin1()); }

    friend bool operator==(const StoredText &a, const StoredText &b) {
        return a.wide_ == b.wide_ && a.bytes_ == b.bytes_;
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

    QByteArray bytes_;   // Latin-1, or UTF-16 in the machine's order when wide_
    bool wide_ = false;  // a Latin-1 text never takes the wide form, so equal texts compare equal
};

}  // namespace quill
