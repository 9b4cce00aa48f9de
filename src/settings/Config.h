// Configuration files (*.qmc): one project per file, written and read as key lines "[Key]"
// followed by value lines. Written as UTF-8 with CR LF line ends; each line read as UTF-8 when
// its bytes are valid UTF-8, else as Windows-1252 (files of older versions), with CR LF or LF
// line ends; a file with a UTF-16 or UTF-32 byte-order mark is not read. A text value that a plain line would not give back (blanks at its ends, empty, a
// word the key reserves) is written between double quotes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace quill::config {

// Writes the current project to `path` (relative paths of the project rewritten to name the same
// files from its folder, see ConfigText), replacing the file there only once the whole text has
// been written (see SaveWholeFile). False when it was not saved, with the reason in `error`
// when given; the file there is then as it was. Shows no message: the caller says what failed.
[[nodiscard]] bool SaveConfig(const QString &path, QString *error = nullptr);

// A key of the last configuration read that was missing or could not be used.
struct ConfigProblem {
    enum class Kind {
        Missing,          // not in the file; its new-project value stands in
        MissingRequired,  // not in the file, and nothing can stand in (the site, the pages)
        NoValue,          // the key line has no value line
        BadValue,         // a value that is not allowed, or not a number where one must be
        OutOfOrder,       // found before the key it must follow (`neededBy`, at `otherLine`)
        Repeated,         // a later copy of a key, ignored: the one at `otherLine` is used
        NulCharacter,     // a NUL character in the value
        LineCount,        // a key of several value lines with `count` lines, not as many as it takes
    };
    QString key;
    int line = 0;  // 1-based line of the key or value; 0 for a missing key
    Kind kind = Kind::Missing;
    QString value;  // the value that could not be used
    QString allowed;   // what the key takes, for a bad value ("a number from 1 to 99")
    QString neededBy;  // the key and value that need a missing key, or that it must follow ("[NewWindow] 2")
    int otherLine = 0;  // the line of that key, or of the copy of a repeated key that is used
    int count = 0;      // the value lines found, for a wrong number of them
    // Only a key that is missing and has a default, or a repeated one, leaves a usable project.
    bool unreadable() const { return kind != Kind::Missing && kind != Kind::Repeated; }
    // "line 12: [MaxQuotes] has a value that cannot be used: 100; it must be a number from 1 to 99"
    QString describe() const;
};

// Reads a configuration into the project (after a reset). False when the file cannot be
// opened (nothing changed); true otherwise, whatever errors its contents had: those are
// reported once, at the end, and their keys keep the new-project values.
bool LoadConfig(const QString &path);

// Why the last LoadConfig could not open its file ("there is no such file", "it is a folder",
// "it is encoded as UTF-16; ...", ...); empty after a load that opened it.
QString LastOpenFailure();

// What the last LoadConfig found wrong, in the order read; empty after a clean load (and for
// the earlier keys of files of versions 3.0 and 3.1, whose slips are not reported).
const QList<ConfigProblem> &LastLoadProblems();

// The project of a new configuration.
void ResetConfig();

// The start address the crawl begins at. A local path written relative ("site/index.html")
// names a file beside the configuration the project was read from, or in the current folder
// for a project that was not; the project keeps the address as written, so a save does too.
QString StartAddressToCrawl();
// The same rule for any local path or address of the project: a page of the page list, a
// template.
QString ProjectAddress(const QString &typed);

// `typed` (a local path or address of the project, as ProjectAddress reads it) as a
// configuration in `folder` names it: a relative path that names a file from another folder is
// made relative to `folder` when the two have a folder in common below the root and the path
// leads to the file both from `folder` as spelled and from the real folder it names (symbolic
// links followed), else the full path; anything else stays as it is.
QString AddressFromFolder(const QString &typed, const QString &folder);

// The text SaveConfig writes for the current project into a file in `folder`: relative paths
// (the start page, the listed pages, the templates) name the same files from there (see
// AddressFromFolder). Without a folder every value stays as written.
QString ConfigText(const QString &folder = {});

// Empty values would be skipped by the reader, so they are written as "<none>".
QString NoneIfEmpty(const QString &text);
QString EmptyIfNone(const QString &text);

// Sets formatting row 1..9 from a file value: "None", "Preset", "Style=" and a class name, or
// any other text as a "Specify" row with that text as its details.
void ApplyFontSetting(int row, const QString &value);

// The file's text, decoded line by line: a line is UTF-8 when its bytes are valid UTF-8, else
// Windows-1252 (a line added by an older editor does not spoil the rest). A leading UTF-8
// byte-order mark is dropped.
QString DecodeConfigBytes(const QByteArray &bytes);
QString DecodeWindows1252(const QByteArray &bytes);

// Files beyond this size are no configuration and are not opened.
inline constexpr qint64 MaxConfigFileSize = 16 * 1024 * 1024;

}  // namespace quill::config
