// Text routines shared by every subsystem: the stored form of index text, entity decoding of
// template text, splitting blank-separated lists and replacing occurrences.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

class QIODevice;

namespace quill::text {

// The form in which text is stored in IndexTable: runs of characters below code 33 become one
// blank (a leading run vanishes), the Latin-1 references of the entity table are decoded (a
// no-break space becomes a blank), double quotes and angle brackets become references and every
// run of backslashes is made even, so the text can sit inside a script string in an HTML page.
QString PrepareIndexText(const QString &text);
QString PrepareIndexText(QStringView text);
// The same into `out`, whose storage is reused when it is not shared and large enough.
void PrepareIndexText(QStringView text, QString &out);

// The same decoding for template text, without any escaping and without collapsing blanks: line
// breaks, tabs and runs of blanks stay as written. The no-break space and the euro sign are not
// decoded here.
QString DecodeEntities(const QString &text);

// Cuts text at delimiter. When the delimiter occurs, element 0 is empty and the pieces stand at
// 1..n; when it does not occur, the single element 0 holds the text; an empty text (or a limit
// of 0 or below -1) gives an empty list. One trailing delimiter is ignored. `limit` is the
// greatest number of occurrences that cut (-1: all); `compare` 1 ignores case in the trailing
// test only (the cutting itself is case-sensitive).
QStringList SplitText(const QString &text, const QString &delimiter, int limit = -1,
                      int compare = 0);

// Replaces search by replacement from the 1-based position start, all occurrences (count -1) or
// at most count of them; the inserted replacement is never searched again. An empty text gives
// an empty text; an empty search text gives the text unchanged.
QString ReplaceText(const QString &text, const QString &search, const QString &replacement,
                    int start = 1, int count = -1);

// The text without the blanks (characters below code 33) at its ends.
QStringView TrimBlanks(QStringView text);

// Whether a list of words parted by spaces holds the word: whether " " + list + " " contains
// " " + word + " ", with nothing built. An empty word is in no list.
bool ListHasWord(QStringView list, QStringView word, Qt::CaseSensitivity cs);

// A value of a one-line box or a one-line stored field: every line break in it (CR LF, CR or LF)
// becomes one blank, so a pasted line cannot split the files it is written to.
QString OneLineText(const QString &text);

// A number as the program has always taken one: optional sign, digits with an optional decimal
// point, an optional exponent; blanks around it allowed. Empty when the text is no number.
std::optional<double> NumericValue(const QString &text);

// Where text is cut to keep at most `limit` UTF-16 units: the last place at or before `limit`
// where one character ends and the next begins, never inside a surrogate pair and never between
// a letter and its combining marks. The text's length when it is no longer than `limit`.
qsizetype CharacterCut(QStringView text, qsizetype limit);
// Shortens text at CharacterCut; returns the number of units removed.
qsizetype TruncateAtCharacter(QString &text, qsizetype limit);

// The bytes of text.toUtf8(), counted without making them: the size text takes in a file the
// program writes (a lone surrogate half is written as "?"). Every size in KB the program shows is
// counted so, a KB being 1,024 bytes.
qint64 Utf8Size(QStringView text);
qint64 Utf8Size(QLatin1StringView text);

// Writes text to the device as UTF-8, the bytes of text.toUtf8(), in pieces of at most `piece`
// characters: a large page is never held a second time as bytes. False when a write fails.
bool WriteUtf8(QIODevice &device, QStringView text, qsizetype piece = 16 * 1024);

}  // namespace quill::text
