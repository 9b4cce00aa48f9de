// The program-wide data, gathered in one place. The program has one project open at a time;
// tests reset it with resetGlobals().
#pragma once

#include "settings/AlterToolId.h"
#include "settings/Config.h"
#include "settings/Ports.h"
#include "settings/Project.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace quill {

// The per-user file-type lists and switches, loaded at start-up from the settings store.
struct FileTypeSettings {
    QString htmlExtensions;    // space-separated, no dots; empty when the group is off
    QString textExtensions;
    QString officeExtensions;
    QString imageExtensions;
    bool indexHtmlFiles = false;
    bool indexTextFiles = false;
    bool indexOfficeFiles = false;
    bool indexImageFiles = false;
    bool indexAll = false;
};

// The font the font dialog last returned: the dialog's starting values in every later opening.
struct RememberedFont {
    QString face;
    bool bold = false;
    bool italic = false;
    int size = 0;  // HTML size 1..7, 0 none
};

// How a build keeps the page it made: whole in engineText, or as a frame around the page arrays
// in engineFrame (a run that only writes the page: a large index is then never held a second
// time as one text).
enum class PageForm { Whole, Framed };

// A page kept without its page arrays; the arrays' lines are made from the index as the page is
// written.
struct PageFrame {
    QString head;  // the page up to its page arrays
    QString tail;  // the page after them
    QString arrayName;
    bool lineBreaks = false;
};

// Changes to the per-user settings store that could not be saved: read before the store, and
// saved with the next change once the store can be written again.
struct UnsavedSettings {
    QStringList removedSections;
    QMap<QString, QString> values;  // "section/key" -> value, written after the removals
    bool failureShown = false;      // the failure was said; said again only after a save succeeds
};

struct Globals {
    RunFlags flags;
    WizardSettings wizard;
    FormattingRows formatting;
    AdvancedSettings advanced;
    IndexTable index;
    QString engineText;
    // The page of the last build when it kept a frame; engineText then stays empty.
    std::optional<PageFrame> engineFrame;

    FileTypeSettings fileTypes;
    UnsavedSettings unsavedSettings;
    QStringList ignoredTags{QStringLiteral("(void)")};
    QStringList eventAttributes;
    QString titlePrefix = QStringLiteral("Quillmaze - Step ");
    QString encryptionRoot = QStringLiteral("<default>");

    // Template texts split at the marker, kept between builds; a new configuration clears them.
    QString searchTemplateHead, searchTemplateTail, resultsTemplateHead, resultsTemplateTail;
    // Full local paths of relative stylesheet and background references, for the preview copy.
    QString searchStylesheetPath, resultsStylesheetPath, backgroundImagePath;

    // What the last configuration read found missing or could not use (config).
    QList<config::ConfigProblem> configProblems;
    QString configOpenFailure;  // why the last configuration could not be opened

    // The configuration the project was read from (its absolute path); empty for a new project.
    QString configFile;
    RememberedFont lastFont;

    alter::AlterToolId alterTool = alter::ToolMaximumSize;  // the tool the Alter Indexes dialog opens on
    std::array<bool, 10> advancedPageFields{};  // the advanced search page's form fields, ticked or not

    Ports ports;

    // Raised by config::ResetConfig after it has emptied the page and exclude lists: the owners
    // of the progress list and the index tree empty them here.
    Hook<> onProjectReset;
    // The status line of the Finished step: the page build shows "Finalizing HTML code ..."
    // there while it runs. The wizard's controller puts it in the line the window shows.
    Hook<const QString &> onFinishedStatus;
};

Globals &g();
// A fresh program state (as at process start), with silent ports.
void resetGlobals();

// Shortcuts to the ports in force.
MessagePort::Answer showMessage(const QString &text, const QString &title,
                                MessagePort::Icon icon = MessagePort::Icon::None,
                                MessagePort::Buttons buttons = MessagePort::Buttons::Ok);
// A box that does not hold up the work at hand (see MessagePort::notify).
void showNotice(const QString &text, const QString &title, MessagePort::Icon icon = MessagePort::Icon::None);
void pumpEvents();

// Puts ports in force for as long as it lives (members left empty are not touched). When it goes,
// each port it set returns to the one it replaced, unless another was put in force since: that
// one stays.
class PortsInForce {
public:
    explicit PortsInForce(Ports ports);
    ~PortsInForce();
    PortsInForce(const PortsInForce &) = delete;
    PortsInForce &operator=(const PortsInForce &) = delete;

private:
    Ports mine_, previous_;
};

}  // namespace quill
