// Shared set-up of the indexer tests: a fresh program state with the usual file types, ignored
// tags and event attributes, and an event pump the tests can script.
#pragma once

#include "CountingPump.h"
#include "indexer/Crawler.h"
#include "settings/Globals.h"

#include <QDir>
#include <QString>
#include <functional>
#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
// Readable QString values in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace quill::test {

using ScriptedPump = CountingPump;

inline std::shared_ptr<ScriptedPump> resetIndexerGlobals() {
    resetGlobals();
    Globals &gl = g();
    gl.fileTypes.htmlExtensions = QStringLiteral("html htm shtml php");
    gl.fileTypes.textExtensions = QStringLiteral("txt text csv");
    gl.fileTypes.officeExtensions = QStringLiteral("pdf doc");
    gl.fileTypes.imageExtensions = QStringLiteral("jpg gif png");
    gl.fileTypes.indexHtmlFiles = true;
    gl.fileTypes.indexTextFiles = true;
    gl.fileTypes.indexOfficeFiles = true;
    gl.fileTypes.indexImageFiles = true;
    gl.fileTypes.indexAll = false;
    gl.ignoredTags = {QStringLiteral("SCRIPT"), QStringLiteral("STYLE"), QStringLiteral("NOSCRIPT"),
                      QStringLiteral("NOFRAMES"), QStringLiteral("NOINDEX"), QString()};
    gl.eventAttributes = {"onClick", "onMouseOut", "onMouseOver", "ondblclick", "ondragstart",
                          "onerrorupdate", "onfilterchange", "onhelp", "onkeydown", "onkeypress",
                          "onkeyup", "onmousedown", "onmousemove", "onmouseup", "onselectstart"};
    gl.flags.batchRun = true;  // no hint dialog unless a test asks for it
    auto pump = std::make_shared<ScriptedPump>();
    gl.ports.events = pump;
    return pump;
}

inline QString fixtureSite() {
    return QDir::cleanPath(QStringLiteral(QUILL_TEST_DIR "/fixtures/site")) + u'/';
}

}  // namespace quill::test
