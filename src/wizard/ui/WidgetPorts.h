// The ports as the desktop program implements them: message boxes, the desktop's default
// programs, open and save dialogs, and event pumping that keeps the window's view current.
#pragma once

#include "settings/Ports.h"

#include <QString>
#include <functional>

class QWidget;

namespace quill {

class BoxMessagePort : public MessagePort {
public:
    explicit BoxMessagePort(QWidget *owner) : owner_(owner) {}
    Answer show(const QString &text, const QString &title, Icon icon, Buttons buttons) override;

private:
    QWidget *owner_;
};

class DesktopShellPort : public ShellPort {
public:
    bool open(const QString &fileOrAddress) override;
};

class WidgetFileDialogPort : public FileDialogPort {
public:
    explicit WidgetFileDialogPort(QWidget *owner) : owner_(owner) {}
    QStringList openFiles(const QString &title, const QString &filter, const QString &fileName,
                          bool multiple) override;
    QString saveFile(const QString &title, const QString &filter, const QString &fileName) override;
    // "HTML Pages|*.htm;*.html|All Files|*.*" in the form Qt's dialogs read.
    static QString qtFilter(const QString &filter);

private:
    QWidget *owner_;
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
