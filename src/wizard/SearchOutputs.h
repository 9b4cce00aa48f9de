// The generated page as files: Save, Preview (with the stylesheet and background paths made
// reachable from the work folder, and a temporary frameset for pages whose results open in a
// named frame), View HTML and Save Configuration; and the one-off tips shown before them.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace quill::searchOutputs {

// Writes the text followed by CR LF, replacing the file only once the whole text is written.
bool WriteOneLine(const QString &path, const QString &text);

// The tips of the "Options" switches, with their label lines.
struct Tip {
    QString key;
    QStringList lines;
};
const Tip *FindTip(const QString &key);
// Which tips Save or Preview shows first, in order (none while BatchRun is set).
QStringList TipsBeforeSave();
QStringList TipsBeforePreview();

// The preview copy of the page: relative stylesheet and background names replaced by their
// kept full paths.
QString PreviewText();
QString FramesetText(const QString &frameName);

// The commands. showTip shows one tip modally (may be empty: no tips).
using TipShower = std::function<void(const QString &key)>;
void SaveSearchEngine(const TipShower &showTip);
void PreviewSearchEngine(const TipShower &showTip);
void ViewSearchEngineHTML();
void SaveConfiguration();

}  // namespace quill::searchOutputs
