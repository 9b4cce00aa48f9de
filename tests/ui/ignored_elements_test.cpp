// Options > Ignored Tags as a user sets it and a crawl then reads it: a name typed into the real
// Add box of the Options dialog (offscreen), stored by its OK, and the fixture page crawled from
// disk with it.
#include <gtest/gtest.h>

#include "../indexer/IndexerTestSupport.h"
#include "KeyInput.h"
#include "ScriptedMessages.h"
#include "dialogs/OptionsModel.h"
#include "dialogs/ui/SettingsDialogs.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <set>

namespace quill {
namespace {

// The words of the fixture page, in page order.
const QStringList kWords{"scriptword", "bodyword",   "firstlink",  "boldword",    "after",
                         "breakword",  "italicword", "imageword",  "quoteword",   "buttonword",
                         "articleword", "anchorword", "asideword", "asidelink",   "scriptsword",
                         "lastword"};

// Types `typed` into the Add box of the Options dialog and presses OK; a name the box refuses
// leaves it open, and Cancel then closes it. The messages the box showed are returned.
QStringList addThroughTheBox(ui::OptionsWindow &options, const QString &typed,
                             test::ScriptedMessagePort &messages) {
    messages.shown.clear();
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = options.findChild<ui::AddIgnoredDialog *>();
        if (!box || !box->isVisible()) return;
        answer.stop();
        EXPECT_EQ(box->windowTitle(), "Add Tag to Ignore");
        test::typeInto(box->edit(), typed);
        box->okButton()->click();
        if (box->isVisible()) box->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
    });
    answer.start(5);
    options.findChild<QPushButton *>(QStringLiteral("cmdAdd"))->click();
    return messages.texts();
}

// An ignored name hides the elements of that whole name only: "b" leaves <body>, <br>,
// <blockquote> and <button> alone, "i" leaves <img>, "a" leaves <article> and <aside> (whose
// links are then followed), "script" leaves a <scripts> element. Names of elements without a
// closing tag are refused by the Add box; kept in an older setting, they hide nothing.
TEST(IgnoredElements, ANameHidesOnlyTheElementsOfThatWholeName) {
    const QString site = QDir::cleanPath(QStringLiteral(QUILL_SOURCE_DIR "/tests/indexer/fixtures/ignored")) + u'/';
    const struct Row {
        const char *typed;  // into the Add box
        const char *name;   // the element name stored
        bool refused;       // refused by the box: then stored as an older version kept it
        QStringList go;     // the words left out; every other word of the page stays
        int pages;          // pages found by the crawl
    } rows[] = {
        {"b", "b", false, {"boldword"}, 4},
        {"i", "i", false, {"italicword"}, 4},
        // The links of ignored <a> elements are not followed.
        {"<a>", "a", false, {"firstlink", "anchorword", "asidelink"}, 1},
        {"script", "script", false, {"scriptword"}, 4},
        {"br", "br", true, {}, 4},
        {"<img>", "img", true, {}, 4},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.typed);
        resetGlobals();
        auto messages = std::make_shared<test::ScriptedMessagePort>();
        g().ports.messages = messages;
        userSettings::WriteSetting(QStringLiteral("Options"), QStringLiteral("Ignored Tags"), QString());
        {
            ui::OptionsWindow options(nullptr);
            const QStringList said = addThroughTheBox(options, QString::fromLatin1(row.typed), *messages);
            if (row.refused) {
                EXPECT_EQ(said, QStringList{QString::fromLatin1(AddIgnoredModel::NoClosingTag).arg(row.name)});
                EXPECT_TRUE(options.model().ignoredList.isEmpty());
            } else {
                EXPECT_TRUE(said.isEmpty()) << said.join('|').toStdString();
                EXPECT_EQ(options.model().ignoredList, QStringList{QStringLiteral("<%1>").arg(row.name)});
            }
            options.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        }
        if (row.refused)
            userSettings::WriteSetting(QStringLiteral("Options"), QStringLiteral("Ignored Tags"), QString::fromLatin1(row.name));

        // A crawl of the fixture page from disk with what the store holds.
        auto pump = test::resetIndexerGlobals();
        userSettings::ReadIgnoredTags();
        ASSERT_EQ(g().ignoredTags, (QStringList{QString::fromLatin1(row.name).toUpper(), QString()}));
        g().wizard.startAddress = site + "index.html";
        Crawler admin;
        admin.pumpIntervalMs = 0;
        admin.Prepare();
        admin.StartIndexing();
        EXPECT_EQ(g().index.count(), row.pages);
        QString content;
        for (const auto &p : g().index.pages)
            if (p[IndexTable::Title].toString() == QLatin1String("Ignored elements")) content = p[IndexTable::Content].toString();
        const QStringList found = content.split(QRegularExpression(QStringLiteral("[^a-z]+")), Qt::SkipEmptyParts);
        const std::set<QString> words(found.begin(), found.end());
        for (const QString &w : kWords) EXPECT_EQ(words.count(w), row.go.contains(w) ? 0u : 1u) << w.toStdString();
    }
}

}  // namespace
}  // namespace quill
