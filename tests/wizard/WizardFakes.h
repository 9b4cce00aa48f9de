// Scripted stand-ins for the wizard tests: a message port that records every box and answers
// from a script, and a crawl that "indexes" a list of addresses, letting a test act between
// pages as a user would while events run.
#pragma once

#include "ScriptedMessages.h"
#include "indexer/LinkRules.h"
#include "settings/Globals.h"
#include "wizard/MainController.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace quill::test {

using RecordingMessages = ScriptedMessagePort;

// A crawl over a scripted list of addresses: one IndexTable record per address, the hook run
// after each page (where the real crawl lets events run).
struct FakeCrawl {
    QStringList addresses{"/site/index.html", "/site/a.html", "/site/b.html"};
    std::function<void(int page)> afterPage;
    QStringList rows;
    int runs = 0;

    void install(WizardServices &s) {
        s.prepareIndexing = [this] {
            RunFlags &f = g().flags;
            f.indexState = IndexState::Indexing;
            f.stopIndexing = false;
            g().index.clear();
            rows.clear();
            if (g().wizard.method == IndexMethod::IndividualPages) rows = g().wizard.pageList;
            else rows << g().wizard.startAddress;
        };
        s.startIndexing = [this] {
            ++runs;
            const RunFlags &f = g().flags;
            for (int i = 0; i < addresses.size(); ++i) {
                if (f.shouldStop()) break;
                g().index.append({QStringLiteral("Page %1").arg(i + 1), addresses[i], "Title",
                                  "Description", QStringLiteral("content of page %1").arg(i + 1)});
                if (afterPage) afterPage(i + 1);
            }
        };
        s.stopIndexing = nullptr;
        s.requestStillExecuting = nullptr;
        s.cancelRequest = nullptr;
        s.firstProgressRow = [this] { return rows.value(0); };
        s.startPageExtension = [this] {
            QString ext = links::PageExtension(rows.value(0));
            return ext.startsWith(u'.') ? ext.mid(1) : ext;
        };
        // The start page is read when the scripted crawl "indexes" a page.
        s.startPageRead = [this] { return runs > 0 && !addresses.isEmpty(); };
        s.clearProgressRows = [this] { rows.clear(); };
    }
};

// Services for the controller tests: the real routines and store, a scripted crawl, a
// generator that writes a small page, a configuration reader answering from a table.
struct FakeEngine {
    FakeCrawl crawl;
    int builds = 0;
    int treeBuilds = 0;
    QStringList loadableConfigs;  // paths loadConfig accepts
    std::function<void()> onLoad;  // the configuration's settings

    WizardServices services() {
        WizardServices s = engineServices();
        crawl.install(s);
        s.buildSearchPage = [this] {
            ++builds;
            QString page = QStringLiteral("<html>");
            for (const auto &r : g().index.pages) page += r[IndexTable::Url] + r[IndexTable::Content];
            g().engineText = page + QStringLiteral("</html>");
        };
        s.buildTree = [this] { ++treeBuilds; };
        s.loadConfig = [this](const QString &path) {
            if (!loadableConfigs.contains(path)) return false;
            if (onLoad) onLoad();
            return true;
        };
        return s;
    }
};

}  // namespace quill::test
