#include "alter/PhraseMatch.h"

#include <QChar>

#include <algorithm>

namespace quill::alter {

PhraseMatcher::PhraseMatcher(QStringView phrase) {
    folded_.reserve(size_t(phrase.size()));
    for (qsizetype i = 0; i < phrase.size(); ++i) folded_.push_back(foldedAt(phrase, i));
    fail_.assign(folded_.size(), 0);
    int k = 0;
    for (size_t i = 1; i < folded_.size(); ++i) {
        while (k > 0 && folded_[i] != folded_[size_t(k)]) k = fail_[size_t(k - 1)];
        if (folded_[i] == folded_[size_t(k)]) ++k;
        fail_[i] = k;
    }
}

char16_t PhraseMatcher::foldedAt(QStringView text, qsizetype i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
        const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text[i + 1].unicode()));
        return QChar::requiresSurrogates(folded) ? QChar::highSurrogate(folded) : c;
    }
    if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(text[i - 1].unicode())) {
        const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(text[i - 1].unicode(), c));
        return QChar::requiresSurrogates(folded) ? QChar::lowSurrogate(folded) : c;
    }
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

int PhraseMatcher::step(int state, char16_t unit) const {
    if (state == length()) state = afterMatch();
    while (state > 0 && unit != folded_[size_t(state)]) state = fail_[size_t(state - 1)];
    if (unit == folded_[size_t(state)]) ++state;
    return state;
}

qint64 PhraseMatcher::countOverlapping(QStringView text) const {
    if (folded_.empty()) return 0;
    qint64 count = 0;
    int state = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        state = step(state, foldedAt(text, i));
        if (state == length()) ++count;
    }
    return count;
}

qint64 PhraseMatcher::replaceAll(QString &text, QStringView replacement) const {
    if (folded_.empty()) return 0;
    QString out;
    qint64 count = 0;
    qsizetype copied = 0;  // text before this is in out
    int state = 0;
    const QStringView in(text);
    for (qsizetype i = 0; i < in.size(); ++i) {
        state = step(state, foldedAt(in, i));
        if (state != length()) continue;
        if (count++ == 0) out.reserve(text.size());
        const qsizetype start = i + 1 - length();
        out.append(in.mid(copied, start - copied));
        out.append(replacement);
        copied = i + 1;
        state = 0;  // occurrences never overlap a replaced one
    }
    if (count == 0) return 0;
    out.append(in.mid(copied));
    text = std::move(out);
    return count;
}

qint64 PhraseMatcher::removeRepeatedly(QString &text) const {
    if (folded_.empty()) return 0;
    // Text without the phrase is left as it is, without building a copy.
    int state = 0;
    qsizetype i = 0;
    for (; i < text.size() && state != length(); ++i) state = step(state, foldedAt(text, i));
    if (state != length()) return 0;

    // The kept text grows at the end like a stack; beside each kept unit the match state after
    // it. An occurrence completed at the top is popped at once, and matching resumes from the
    // state of the unit now on top: the join is searched exactly as a new search from the
    // start would search it.
    QString out;
    out.reserve(text.size());
    std::vector<int> states;
    states.reserve(size_t(text.size()));
    qint64 count = 0;
    const QStringView in(text);
    for (i = 0; i < in.size(); ++i) {
        state = step(states.empty() ? 0 : states.back(), foldedAt(in, i));
        out.append(in[i]);
        states.push_back(state);
        if (state == length()) {
            ++count;
            out.chop(length());
            states.resize(states.size() - size_t(length()));
        }
    }
    text = std::move(out);
    return count;
}

namespace {

// The field that the tools' field box k stands for.
constexpr IndexTable::Field ChosenField[] = {IndexTable::Url, IndexTable::Title, IndexTable::Description,
                                            IndexTable::Content};

// Calls visit(stored text) for each chosen field of every page and adds up what it returns.
template <typename Index, typename Visit>
qint64 walkChosenFields(Index &index, const FieldChoice &fields, ToolTurns &turns, Visit &&visit) {
    qint64 total = 0;
    const int pages = index.count();
    for (int n = 1; n <= pages; ++n) {
        qint64 units = 0;
        for (size_t k = 0; k < fields.size(); ++k) {
            if (!fields[k]) continue;
            auto &stored = index.field(n, ChosenField[k]);
            units += stored.size();
            total += visit(stored);
        }
        if (!turns.pageDone(n, pages, units)) break;
    }
    return total;
}

}  // namespace

qint64 CountInFields(const IndexTable &index, const PhraseMatcher &matcher, const FieldChoice &fields,
                     ToolTurns &turns) {
    return walkChosenFields(index, fields, turns, [&](const StoredText &stored) {
        return matcher.countOverlapping(stored.toString());
    });
}

qint64 EditFields(IndexTable &index, const FieldChoice &fields, const std::function<qint64(QString &)> &edit,
                  ToolTurns &turns) {
    return walkChosenFields(index, fields, turns, [&](StoredText &stored) {
        QString text = stored;
        const qint64 changes = edit(text);
        if (changes > 0) stored = text;
        return changes;
    });
}

}  // namespace quill::alter
