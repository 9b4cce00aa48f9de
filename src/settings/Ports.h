// Ports: how the engine asks the outside world. The window implements them with widgets, the
// command-line run silently (stderr, no modal box), tests with scripted fakes.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quill {

// Message boxes and questions.
class MessagePort {
public:
    enum class Icon { None, Information, Exclamation, Critical, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~MessagePort() = default;
    // Shows a box and returns the answer. A silent port answers with the default
    // (Ok, or Yes for a question) and reports the text elsewhere.
    virtual Answer show(const QString &text, const QString &title, Icon icon = Icon::None,
                        Buttons buttons = Buttons::Ok) = 0;
    // Shows a box with only OK that does not wait to be closed: for news that arrives while other
    // work (a crawl, a page build) runs, which must go on meanwhile. A port that cannot show a box
    // without waiting shows it as show() does.
    virtual void notify(const QString &text, const QString &title, Icon icon = Icon::None) {
        show(text, title, icon, Buttons::Ok);
    }
};

// Lets pending events run (the single-threaded event loop's fixed points).
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void pump() = 0;
};

// Opens a file or address in the desktop's default program. The window implements it
// (QDesktopServices lives in Qt Gui, which the engine does not link); without one the engine
// reports on stderr that it cannot open anything.
class ShellPort {
public:
    virtual ~ShellPort() = default;
    // True when the desktop accepted the file or address, or, for a port that does not wait for
    // its opener, when the opener was started.
    virtual bool open(const QString &fileOrAddress) = 0;
    // As open(), for a caller that wants to hear of a failure that comes too late for open() to
    // return it: a port that does not wait for its opener follows it to its end, and calls
    // failedLater, on this thread from the event loop, with what lastFailure() would say when it
    // ends in failure. A port that knows at once never calls it; nor does a port that is gone.
    using LateFailure = std::function<void(const QString &failure)>;
    virtual bool openFollowed(const QString &fileOrAddress, LateFailure failedLater) {
        (void)failedLater;
        return open(fileOrAddress);
    }
    // After an open that failed: the command it ran and how that ended, for the user to read.
    // Empty when the port cannot tell.
    virtual QString lastFailure() const { return {}; }
};

// Open and save dialogs. Filters are given as pairs of description and patterns separated by
// "|" ("HTML Pages|*.htm;*.html|All Files|*.*"). An empty answer means the user cancelled.
class FileDialogPort {
public:
    virtual ~FileDialogPort() = default;
    // The chosen files, full paths in the order the dialog returned them.
    virtual QStringList openFiles(const QString &title, const QString &filter,
                                  const QString &fileName, bool multiple) = 0;
    // The chosen path; the dialog itself asks before an existing file is replaced.
    virtual QString saveFile(const QString &title, const QString &filter,
                             const QString &fileName) = 0;
    // A folder, chosen in a folder chooser that opens at `folder` (empty: where it likes).
    virtual QString chooseFolder(const QString &title, const QString &folder) = 0;
};

// The common colour dialog. A colour value holds red in the lowest byte, green in the second
// and blue in the third. No answer means the user cancelled (or the dialog failed).
class ColorDialogPort {
public:
    virtual ~ColorDialogPort() = default;
    virtual std::optional<std::uint32_t> chooseColor(std::uint32_t start) = 0;
};

// A font as the common font dialog takes and returns it.
struct FontChoice {
    QString face;
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
};

// The common font dialog: starts from the given font; no answer means the user cancelled.
class FontDialogPort {
public:
    virtual ~FontDialogPort() = default;
    virtual std::optional<FontChoice> chooseFont(const FontChoice &start) = 0;
};

// The ports in force; a default silent implementation is installed at start.
struct Ports {
    std::shared_ptr<MessagePort> messages;
    std::shared_ptr<EventPump> events;
    std::shared_ptr<ShellPort> shell;  // may be empty: then nothing is opened
    std::shared_ptr<FileDialogPort> files;  // may be empty: every dialog answers "cancelled"
    std::shared_ptr<ColorDialogPort> colors;  // may be empty: every choice is cancelled
    std::shared_ptr<FontDialogPort> fonts;    // may be empty: every choice is cancelled
};

// Prints every message to stderr and answers with the default: the command-line run's port.
class StderrMessagePort : public MessagePort {
public:
    Answer show(const QString &text, const QString &title, Icon icon, Buttons buttons) override;
};

// Opens nothing: says so on stderr and reports failure. Used while no window is there.
class StderrShellPort : public ShellPort {
public:
    bool open(const QString &fileOrAddress) override;
};

// Runs QCoreApplication::processEvents when an application object exists.
class QtEventPump : public EventPump {
public:
    void pump() override;
};

}  // namespace quill
