// The RTF reader: the body text, optionally the headers and footers, and the Title, Subject
// and Keywords of the information group.
#include "indexer/OfficeReader.h"

#include <QList>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>

namespace quill::documents {

namespace {

// Windows-1252's characters at 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Reads an RTF byte string in one forward pass. The group state is pushed at each '{' and restored
// at each '}', so a destination switched on inside a group ends with that group. Text is gathered
// into separate strings per target and joined at the end.
class RtfReader {
public:
    RtfReader(const QByteArray &rtf, bool headers) : in_(rtf), withHeaders_(headers) {}

    ExtractedDocument read() {
        ExtractedDocument doc;
        // The whole input must begin with the RTF header; no leading whitespace is skipped.
        if (!in_.startsWith("{\\rtf")) return ExtractedDocument::failure(QStringLiteral("not an RTF document"));
        State state;
        QList<State> stack;
        while (pos_ < in_.size()) {
            const char c = in_.at(pos_);
            if (c == '{') {
                ++pos_;
                // The state in force before the group is saved; everything the group changes is
                // undone at its '}'.
                stack.append(state);
                // More than 1000 open groups fail the document instead of growing the stack
                // without limit.
                if (stack.size() > 1000) return ExtractedDocument::failure(QStringLiteral("damaged RTF"));
            } else if (c == '}') {
                ++pos_;
                // A '}' with no open group ends the reading; the rest of the input is ignored and
                // the text so far is returned.
                if (stack.isEmpty()) break;
                state = stack.takeLast();
            } else if (c == '\\') {
                controlWord(state);
            } else {
                ++pos_;
                // Raw line breaks are only source formatting in RTF; paragraphs come from \par and
                // the like.
                if (c == '\r' || c == '\n') continue;
                if (state.skip) continue;
                emitByte(state, uchar(c));
            }
        }
        // Headers come before the body and footers after it, whatever their place in the file.
        doc.text = header_ + body_ + footer_;
        doc.title = title_;
        doc.subject = subject_;
        doc.keywords = keywords_;
        doc.ok = true;
        return doc;
    }

private:
    enum class Target { Body, Header, Footer, Title, Subject, Keywords };
    struct State {
        bool skip = false;
        Target target = Target::Body;
        int unicodeSkip = 1;   // \ucN: characters that stand in for a \u character
        bool info = false;     // inside the document's information group
    };

    // Every target other than the five named ones writes to the body.
    QString &out(const State &s) {
        switch (s.target) {
        case Target::Header: return header_;
        case Target::Footer: return footer_;
        case Target::Title: return title_;
        case Target::Subject: return subject_;
        case Target::Keywords: return keywords_;
        case Target::Body: break;
        }
        return body_;
    }

    void emitText(const State &s, const QString &text) {
        if (!s.skip) out(s) += text;
    }

    // Bytes below 0x80 are taken as they are. Under code page 1252, 0x80 to 0x9F go through the
    // table (0x93 takes entry 0x13) and the rest map straight to Latin-1. Other code pages use the
    // decoder when it is valid and fall back to Latin-1 when it is not. Callers check skip
    // themselves, since this method does not.
    void emitByte(const State &s, uchar b) {
        if (b < 0x80 || codePage_ != 1252) {
            if (b >= 0x80 && codePage_ != 1252 && decoder_.isValid()) {
                const char raw = char(b);
                out(s) += decoder_.decode(QByteArrayView(&raw, 1));
                return;
            }
            out(s) += QChar(char16_t(b));
        } else if (b < 0xA0) {
            out(s) += QChar(kCp1252High[b - 0x80]);
        } else {
            out(s) += QChar(char16_t(b));
        }
    }

    // Skips `count` characters standing in for a \u character (a \'hh counts as one).
    void skipFallback(int count) {
        // It stops early at a group boundary or at any control word other than \'hh; a \'hh counts
        // as one character and moves past its four bytes (backslash, quote and two hex digits).
        while (count > 0 && pos_ < in_.size()) {
            const char c = in_.at(pos_);
            if (c == '{' || c == '}') return;
            if (c == '\\' && pos_ + 1 < in_.size() && in_.at(pos_ + 1) == '\'') pos_ += 4;
            else if (c == '\\') return;
            else ++pos_;
            --count;
        }
    }

    void controlWord(State &state) {
        // pos_ is at the backslash on entry and past the whole control word or symbol on return.
        ++pos_;  // the backslash
        if (pos_ >= in_.size()) return;
        const char c = in_.at(pos_);
        if (!std::isalpha(uchar(c))) {
            ++pos_;
            switch (c) {
            case '\'': {
                bool ok = false;
                // Two hex digits are consumed even when they do not parse, in which case nothing
                // is emitted.
                const int b = in_.mid(pos_, 2).toInt(&ok, 16);
                pos_ += 2;
                if (ok && !state.skip) emitByte(state, uchar(b));
                break;
            }
            // The state is restored at the group's closing brace, so this skip lasts only until
            // the group ends.
            case '*': state.skip = true; break;  // an ignorable destination
            case '~': emitText(state, QStringLiteral(" ")); break;
            case '_': emitText(state, QStringLiteral("-")); break;
            // A backslash before a raw line break is an RTF paragraph mark, so it yields "\r".
            case '\r': case '\n': emitText(state, QStringLiteral("\r")); break;
            case '{': case '}': case '\\': emitText(state, QString(QLatin1Char(c))); break;
            default: break;  // \- and the rest add nothing
            }
            return;
        }
        const qsizetype start = pos_;
        while (pos_ < in_.size() && std::isalpha(uchar(in_.at(pos_)))) ++pos_;
        const QByteArray word = in_.mid(start, pos_ - start);
        bool hasParam = false;
        int param = 0;
        const qsizetype numStart = pos_;
        if (pos_ < in_.size() && (in_.at(pos_) == '-' || std::isdigit(uchar(in_.at(pos_))))) {
            ++pos_;
            while (pos_ < in_.size() && std::isdigit(uchar(in_.at(pos_))) && pos_ - numStart < 11) ++pos_;
            param = in_.mid(numStart, pos_ - numStart).toInt(&hasParam);
        }
        // Only the single delimiting blank belongs to the control word; any blank after it is
        // text.
        if (pos_ < in_.size() && in_.at(pos_) == ' ') ++pos_;  // the delimiting blank

        if (word == "bin") {
            // Missing or negative parameters skip nothing.
            pos_ += std::max(0, param);  // binary data
        } else if (word == "u" && hasParam) {
            emitText(state, QString(QChar(char16_t(param < 0 ? param + 65536 : param))));
            skipFallback(state.unicodeSkip);
        } else if (word == "uc" && hasParam) {
            state.unicodeSkip = std::clamp(param, 0, 10);
        } else if (word == "ansicpg" && hasParam && param != codePage_) {
            codePage_ = param;
            if (param != 1252)
                decoder_ = QStringDecoder(QStringLiteral("windows-%1").arg(param).toLatin1().constData());
        } else if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row") {
            emitText(state, QStringLiteral("\r"));
        } else if (word == "tab" || word == "cell") {
            emitText(state, QStringLiteral("\t"));
        } else if (word == "emdash") {
            emitText(state, QString(QChar(0x2014)));
        } else if (word == "endash") {
            emitText(state, QString(QChar(0x2013)));
        } else if (word == "lquote" || word == "rquote") {
            emitText(state, QString(QChar(word == "lquote" ? 0x2018 : 0x2019)));
        } else if (word == "ldblquote" || word == "rdblquote") {
            emitText(state, QString(QChar(word == "ldblquote" ? 0x201C : 0x201D)));
        } else if (word == "bullet") {
            emitText(state, QString(QChar(0x2022)));
        } else if (word == "header" || word == "headerr") {
            state.target = Target::Header;
            state.skip = !withHeaders_;
        } else if (word == "footer" || word == "footerr") {
            state.target = Target::Footer;
            state.skip = !withHeaders_;
        } else if (word == "title" || word == "subject" || word == "keywords") {
            // These words count only inside \info; in that group they lift the info group's skip
            // for their own subgroup.
            if (state.info) {
                state.target = word == "title" ? Target::Title : word == "subject" ? Target::Subject : Target::Keywords;
                state.skip = false;
            }
        } else if (word == "upr") {
            state.skip = true;  // the 8-bit copy of a text whose Unicode form follows in \ud
        } else if (word == "ud") {
            state.skip = false;
        } else if (word == "info") {
            // The whole information group is skipped except for the title, subject and keywords
            // groups within it, which inherit info through the copied state.
            state.skip = true;
            state.info = true;
        } else if (isSkippedDestination(word)) {
            state.skip = true;
        }
    }

    static bool isSkippedDestination(const QByteArray &word) {
        static const char *const names[] = {
            "fonttbl", "colortbl", "stylesheet", "listtable", "listoverridetable", "pict",
            "object", "fldinst", "themedata", "colorschememapping", "latentstyles", "datastore",
            "xmlnstbl", "rsidtbl", "generator", "filetbl", "revtbl", "footnote", "annotation",
            "headerl", "headerf", "footerl", "footerf", "author", "operator", "comment",
            "doccomm", "company", "manager", "category", "hlinkbase", "nonshppict", "template",
            "pgdsctbl", "mmathPr", "userprops", "docvar", "atnid", "atnauthor", "bkmkstart",
            "bkmkend", "falt", "panose", "pntext", "listtext", "pntxta", "pntxtb"};
        for (const char *n : names)
            if (word == n) return true;
        return false;
    }

    const QByteArray in_;
    const bool withHeaders_;
    qsizetype pos_ = 0;
    // The reading starts as Windows-1252; decoder_ stays unset until an \ansicpg names another
    // code page.
    int codePage_ = 1252;
    QStringDecoder decoder_;
    QString body_, header_, footer_, title_, subject_, keywords_;
};

}  // namespace

// Each call uses a fresh reader, so no state carries over from one document to the next.
ExtractedDocument RtfText(const QByteArray &rtf, bool withHeadersAndFooters) {
    return RtfReader(rtf, withHeadersAndFooters).read();
}

}  // namespace quill::documents
