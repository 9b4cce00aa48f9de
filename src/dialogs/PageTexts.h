// The nineteen texts of the generated page as the options dialog edits them, and the
// translation list file that carries a whole set ("translation.txt").
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quill {

struct TranslationRow {
    QString current;
    QString defaultText;
    QString description;
    bool operator==(const TranslationRow &) const = default;
};

namespace pageTexts {

inline constexpr int Count = 19;
// The store key of text n (1..19): "01".."19".
QString Key(int n);
// What the dialog shows beside text n.
QString Description(int n);
// The list as the store holds it (a missing key stands for its default text).
QList<TranslationRow> LoadFromStore();

// The lines of a translation list file (each to be ended by CR LF): nine header lines, then
// number, current text, default text, description and an empty line per row.
QStringList ListFileLines(const QList<TranslationRow> &rows);
// The rows read from a list file's text: lines that are empty or begin with ";" (once the
// spaces around them are gone) are skipped, the rest form records of four; at most 19 rows.
QList<TranslationRow> ReadListFile(const QString &text);

}  // namespace pageTexts
}  // namespace quill
