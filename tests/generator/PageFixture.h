// A page fixture: an index and the settings that shape the search page, read from JSON, put
// into the program-wide data. Shared by the golden tests and the quill_make_page tool.
//
// {
//   "pages": [["key", "url", "title", "description", "content"], ...],   (stored form)
//   "advanced": {"41": "No", "2": "Yes", ...},          advanced settings by number
//   "sortMode": 0, "sortPosition": [0,1,2,3], "searchMode": 0,
//   "wizard": {"resultsWindow": "same"|"new"|"frame", "frameName": "", "startAddress": "",
//              "clickAction": "default"|"breakout"|"new"|"named", "newWindowName": "",
//              "indexed": [t,d,u,c], "searched": [t,d,u,c], "quoteCount": "3",
//              "limitQuotes": true, "showMatchDetails": true,
//              "searchTemplate": "file", "resultsTemplate": "file",   (relative to the fixture)
//              "searchStylesheet": "", "resultsStylesheet": ""},
//   "formatting": {"1": ["Specify", "Font=Arial,Bold,Size=3"], "9": ["Specify", "Color=#FFFFCC"]},
//   "translations": {"02": "Find it"},                   written to the per-user store
//   "advancedPage": [1,1,0,0,0,0,0,0,0,1],               builds the advanced search page
//   "seed": 7                                            repeatable random identifiers
// }
#pragma once

#include "generator/SearchPage.h"
#include "settings/Globals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace quill::test {

// Reads the fixture into g() (after resetGlobals) and the translation store, and its seed into
// `build` when given. Returns an error text, empty on success.
inline QString LoadPageFixture(const QString &path, script::PageBuild *build = nullptr) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read ") + path;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &err);
    if (!doc.isObject()) return path + QStringLiteral(": ") + err.errorString();
    const QJsonObject o = doc.object();
    const QDir base = QFileInfo(path).absoluteDir();

    resetGlobals();
    Globals &gl = g();
    for (const QJsonValue &v : o.value("pages").toArray()) {
        const QJsonArray a = v.toArray();
        IndexTable::Record r;
        for (int f = 0; f < 5; ++f) r[f] = a.at(f).toString();
        gl.index.append(r);
    }
    const QJsonObject adv = o.value("advanced").toObject();
    for (auto it = adv.begin(); it != adv.end(); ++it) gl.advanced[it.key().toInt()] = it->toString();
    gl.advanced.sortMode = o.value("sortMode").toInt(0);
    gl.advanced.searchMode = o.value("searchMode").toInt(0);
    if (o.contains("sortPosition")) {
        const QJsonArray p = o.value("sortPosition").toArray();
        for (int i = 0; i < 4; ++i) gl.advanced.sortPosition[i] = p.at(i).toInt();
    }

    const QJsonObject w = o.value("wizard").toObject();
    WizardSettings &ws = gl.wizard;
    const QString rw = w.value("resultsWindow").toString("same");
    ws.resultsWindow = rw == "new"     ? ResultsWindow::New
                       : rw == "frame" ? ResultsWindow::Frame
                                       : ResultsWindow::Same;
    ws.frameName = w.value("frameName").toString();
    ws.startAddress = w.value("startAddress").toString();
    const QString ca = w.value("clickAction").toString("default");
    ws.clickAction = ca == "breakout" ? ClickAction::BreakOut
                     : ca == "new"    ? ClickAction::NewWindow
                     : ca == "named"  ? ClickAction::Named
                                      : ClickAction::Default;
    ws.newWindowName = w.value("newWindowName").toString();
    const auto flags4 = [&](const char *key, std::array<bool, 4> &into) {
        if (!w.contains(key)) return;
        const QJsonArray a = w.value(key).toArray();
        for (int i = 0; i < 4; ++i) into[i] = a.at(i).toBool();
    };
    flags4("indexed", ws.indexed);
    flags4("searched", ws.searched);
    ws.quoteCount = w.value("quoteCount").toString(ws.quoteCount);
    ws.limitQuotes = w.value("limitQuotes").toBool(ws.limitQuotes);
    ws.showMatchDetails = w.value("showMatchDetails").toBool(ws.showMatchDetails);
    const auto fixturePath = [&](const char *key) {
        const QString name = w.value(key).toString();
        return name.isEmpty() ? name : base.absoluteFilePath(name);
    };
    ws.searchTemplate = fixturePath("searchTemplate");
    ws.resultsTemplate = fixturePath("resultsTemplate");
    ws.searchStylesheet = w.value("searchStylesheet").toString();
    ws.resultsStylesheet = w.value("resultsStylesheet").toString();

    const QJsonObject fmt = o.value("formatting").toObject();
    for (auto it = fmt.begin(); it != fmt.end(); ++it) {
        const QJsonArray a = it->toArray();
        FormattingRows::Row &row = gl.formatting.row(it.key().toInt());
        row.setting = a.at(0).toString();
        row.details = a.at(1).toString();
    }

    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillmaze"),
                    QStringLiteral("Quillmaze"));
    store.remove(QStringLiteral("Translation"));
    const QJsonObject tr = o.value("translations").toObject();
    for (auto it = tr.begin(); it != tr.end(); ++it)
        store.setValue(QStringLiteral("Translation/") + it.key(), it->toString());
    store.sync();

    if (o.contains("advancedPage")) {
        gl.flags.advancedPageMode = true;
        const QJsonArray a = o.value("advancedPage").toArray();
        for (int i = 0; i < 10; ++i) gl.advancedPageFields[i] = a.at(i).toInt() == 1;
    }
    if (build)
        build->randomSeed = o.contains("seed") ? std::optional<std::uint64_t>(o.value("seed").toInt())
                                               : std::nullopt;
    return QString();
}

}  // namespace quill::test
