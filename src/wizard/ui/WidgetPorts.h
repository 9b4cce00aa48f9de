// The ports as the desktop program implements them: message boxes, the desktop's default
// programs, open and save dialogs, and event pumping that keeps the window's view current.
#pragma once

#include "settings/Ports.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

namespace quill {

class BoxMessagePort : public MessagePort {
public:
    explicit BoxMessagePort(QWidget *owner) : owner_(owner) {}
    Answer show(const QString &text, const QString &title, Icon icon, Buttons buttons) override;
    // A box of its own beside the window, which the window's work and input go on around.
    void notify(const QString &text, const QString &title, Icon icon) override;

private:
    QPointer<QWidget> owner_;  // null once the owner is gone: the box then has no parent
};

// Opens files and addresses with the desktop's opener ("xdg-open"), run with an argument list,
// without waiting for it: open() returns as soon as the opener is started, so the window goes on
// taking input and a crawl goes on running. How the opener ends is heard later, from the event
// loop: one that ends in failure (no program for the file, a browser that would not start) is
// told to openFollowed's caller with the command, its exit code and its last line of error
// output. An opener whose program started and was ended later by a signal (an editor whose
// terminal was closed) has not failed, and is not told. An opener still at work when the port goes (the window closed) is let go: it runs on,
// unheard, and is neither killed nor complained of when the program ends. Without the opener on
// the path the desktop services of Qt are asked instead.
class DesktopShellPort : public ShellPort {
public:
    explicit DesktopShellPort(QStringList opener = {QStringLiteral("xdg-open")});
    ~DesktopShellPort() override;
    bool open(const QString &fileOrAddress) override;
    bool openFollowed(const QString &fileOrAddress, LateFailure failedLater) override;
    QString lastFailure() const override { return failure_; }

private:
    QStringList opener_;
    QString failure_;
    // The context of the connections that tell this port's callers how an opener ended: they go
    // with it.
    std::unique_ptr<QObject> listener_;
};

class WidgetFileDialogPort : public FileDialogPort {
public:
    explicit WidgetFileDialogPort(QWidget *owner) : owner_(owner) {}
    QStringList openFiles(const QString &title, const QString &filter, const QString &fileName,
                          bool multiple) override;
    QString saveFile(const QString &title, const QString &filter, const QString &fileName) override;
    QString chooseFolder(const QString &title, const QString &folder) override;
    // "HTML Pages|*.htm;*.html|All Files|*.*" in the form Qt's dialogs read.
    static QString qtFilter(const QString &filter);

private:
    QPointer<QWidget> owner_;  // null once the owner is gone: the box then has no parent
};

// Lets events run and, first, has the window show what changed since it last looked (a crawl
// runs inside a button press and only lets events run at its fixed points).
class WindowEventPump : public EventPump {
public:
    explicit WindowEventPump(std::function<void()> beforePump) : before_(std::move(beforePump)) {}
    void pump() override;

private:
    std::function<void()> before_;
};

}  // namespace quill
