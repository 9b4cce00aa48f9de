#include "settings/Globals.h"

#include <QCoreApplication>
#include <QTextStream>

namespace quill {

namespace {
Globals &instance() {
    static Globals globals;
    return globals;
}
void installDefaultPorts(Globals &gl) {
    if (!gl.ports.messages) gl.ports.messages = std::make_shared<StderrMessagePort>();
    if (!gl.ports.events) gl.ports.events = std::make_shared<QtEventPump>();
}
}  // namespace

Globals &g() {
    Globals &gl = instance();
    installDefaultPorts(gl);
    return gl;
}

void resetGlobals() {
    instance() = Globals{};
    installDefaultPorts(instance());
}

MessagePort::Answer showMessage(const QString &text, const QString &title, MessagePort::Icon icon,
                                MessagePort::Buttons buttons) {
    return g().ports.messages->show(text, title, icon, buttons);
}

void pumpEvents() { g().ports.events->pump(); }

MessagePort::Answer StderrMessagePort::show(const QString &text, const QString &title, Icon,
                                            Buttons buttons) {
    QTextStream err(stderr);
    QString flat = text;
    flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
    err << title << ": " << flat << Qt::endl;
    switch (buttons) {
    case Buttons::YesNo:
    case Buttons::YesNoCancel: return Answer::Yes;
    default: return Answer::Ok;
    }
}

void QtEventPump::pump() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace quill
