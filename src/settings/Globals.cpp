/*
 * Holds the one program-wide Globals in a function-local static, and refills the message and event
 * ports with the stderr and Qt defaults whenever g() finds them empty. showMessage, showNotice and
 * pumpEvents go through whichever ports are in force. PortsInForce swaps ports in for its lifetime
 * and, when it ends, puts back the ones it replaced. resetGlobals overwrites the whole state.
 */
#include "settings/Globals.h"

#include <QCoreApplication>
#include <QTextStream>

namespace quill {

namespace {
Globals &instance() {
    static Globals globals;
    return globals;
}
// Only empty slots are filled, so a port already in force stays; shell, files, colors and fonts
// get no default.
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
    // Assigning a fresh Globals also drops ports a live PortsInForce set, so its destructor then
    // finds them replaced and restores nothing.
    instance() = Globals{};
    installDefaultPorts(instance());
}

MessagePort::Answer showMessage(const QString &text, const QString &title, MessagePort::Icon icon,
                                MessagePort::Buttons buttons) {
    return g().ports.messages->show(text, title, icon, buttons);
}

void showNotice(const QString &text, const QString &title, MessagePort::Icon icon) {
    g().ports.messages->notify(text, title, icon);
}

void pumpEvents() { g().ports.events->pump(); }

namespace {
template <typename Port>
void swapIn(std::shared_ptr<Port> &slot, const std::shared_ptr<Port> &mine, std::shared_ptr<Port> &previous) {
    // An empty member leaves both the slot and its previous port untouched.
    if (!mine) return;
    previous = slot;
    slot = mine;
}
template <typename Port>
void swapOut(std::shared_ptr<Port> &slot, const std::shared_ptr<Port> &mine, const std::shared_ptr<Port> &previous) {
    // A port put in force since this one stays.
    if (mine && slot == mine) slot = previous;
}
}  // namespace

PortsInForce::PortsInForce(Ports ports) : mine_(std::move(ports)) {
    Ports &p = g().ports;
    swapIn(p.messages, mine_.messages, previous_.messages);
    swapIn(p.events, mine_.events, previous_.events);
    swapIn(p.shell, mine_.shell, previous_.shell);
    swapIn(p.files, mine_.files, previous_.files);
    swapIn(p.colors, mine_.colors, previous_.colors);
    swapIn(p.fonts, mine_.fonts, previous_.fonts);
}

PortsInForce::~PortsInForce() {
    Ports &p = g().ports;
    swapOut(p.messages, mine_.messages, previous_.messages);
    swapOut(p.events, mine_.events, previous_.events);
    swapOut(p.shell, mine_.shell, previous_.shell);
    swapOut(p.files, mine_.files, previous_.files);
    swapOut(p.colors, mine_.colors, previous_.colors);
    swapOut(p.fonts, mine_.fonts, previous_.fonts);
}

MessagePort::Answer StderrMessagePort::show(const QString &text, const QString &title, Icon,
                                            Buttons buttons) {
    QTextStream err(stderr);
    QString flat = text;
    // Only "\r\n" pairs become blanks; a lone "\n" stays.
    flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
    err << title << ": " << flat << Qt::endl;
    // Questions are answered Yes, so a run without a window goes on as if agreed.
    switch (buttons) {
    case Buttons::YesNo:
    case Buttons::YesNoCancel: return Answer::Yes;
    default: return Answer::Ok;
    }
}

void QtEventPump::pump() {
    // Without a QCoreApplication there is nothing to pump.
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace quill
