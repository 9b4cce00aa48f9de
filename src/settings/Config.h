// Configuration files (*.qmc): one project per file, written and read as key lines "[Key]"
// followed by value lines. Written as UTF-8 with CR LF line ends; read as UTF-8 when the bytes
// are valid UTF-8, else as Windows-1252 (files of older versions), with CR LF or LF line ends.
#pragma once

#include <QByteArray>
#include <QString>

namespace quill::modConfig {

// Writes the current project to `path`, replacing the file there only once the whole text has
// been written. Failures are reported through the message port.
void SaveConfig(const QString &path);

// Reads a configuration into the project (after a reset). False when the file cannot be
// opened (nothing changed); true otherwise, whatever errors its contents had: those are
// reported once, at the end, and their keys keep the new-project values.
bool LoadConfig(const QString &path);

// The project of a new configuration.
void ResetConfig();

// The start address the crawl begins at. A local path written relative ("site/index.html")
// names a file beside the configuration the project was read from, or in the current folder
// for a project that was not; the project keeps the address as written, so a save does too.
QString StartAddressToCrawl();

// The text SaveConfig writes for the current project.
QString ConfigText();

// Empty values would be skipped by the reader, so they are written as "<none>".
QString NoneIfEmpty(const QString &text);
QString EmptyIfNone(const QString &text);

// Sets formatting row 1..9 from a file value: "None", "Preset", "Style=" and a class name, or
// any other text as a "Specify" row with that text as its details.
void ApplyFontSetting(int row, const QString &value);

// The file's text: UTF-8 when the bytes are valid UTF-8 (a leading byte-order mark dropped),
// else Windows-1252.
QString DecodeConfigBytes(const QByteArray &bytes);
QString DecodeWindows1252(const QByteArray &bytes);

// Files beyond this size are no configuration and are not opened.
inline constexpr qint64 MaxConfigFileSize = 16 * 1024 * 1024;

}  // namespace quill::modConfig
