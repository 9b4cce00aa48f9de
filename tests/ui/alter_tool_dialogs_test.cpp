/*
 * Tests the small alter-tool dialogs offscreen: the stop-list reset and add-word dialogs alone,
 * through their static modal calls and through the editor hooks; the relative-to-absolute dialog's
 * preview, refusal and conversion; and the combo list sizing. A modal call is answered by
 * whenShown, which must be called just before it. whenShown queues a zero-delay timer, and that
 * timer fires inside the dialog's own event loop and acts on the visible dialog.
 */
#include "ScriptedMessages.h"
#include "KeyInput.h"
#include "alter/ui/ComboResize.h"
#include "alter/ui/RelToAbsDialog.h"
#include "alter/ui/StopListDialogs.h"
#include "settings/Globals.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quill;

namespace {

using RecordingPort = test::OkMessagePort;

// Runs `act` on the modal dialog once it shows.
template <typename Act>
void whenShown(Act act) {
    // A zero timer fires only when events next run, which is inside the modal dialog's exec. It
    // acts on the first visible top-level dialog it finds.
    QTimer::singleShot(0, [act] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible()) return act(d);
    });
}

}  // namespace

TEST(AlterToolDialogs, ResetChoosesAListOrNothing) {
    {
        ResetStopListDialog d;
        EXPECT_EQ(d.windowTitle(), "Reset Stop List");
        // The first option is checked on opening; option 1 gives 188 words.
        EXPECT_TRUE(d.option(0)->isChecked());
        EXPECT_EQ(d.option(2)->text(), "Large Stop List - 506 Words");
        d.option(1)->setChecked(true);
        EXPECT_EQ(d.model().chosenWords().size(), 188);
    }
    whenShown([](QDialog *d) { static_cast<ResetStopListDialog *>(d)->option(2)->setChecked(true), d->accept(); });
    // choose() returns the chosen list, 510 words for option 2. Rejecting returns no value, not an
    // empty list.
    EXPECT_EQ(ResetStopListDialog::choose(nullptr).value_or(QStringList()).size(), 510);
    whenShown([](QDialog *d) { d->reject(); });
    EXPECT_FALSE(ResetStopListDialog::choose(nullptr).has_value());
}

TEST(AlterToolDialogs, AddStopWordEnablesOkForAnyTextAndTrims) {
    AddStopWordDialog d;
    EXPECT_EQ(d.windowTitle(), "Add Stop Word");
    EXPECT_FALSE(d.okButton()->isEnabled());
    // Even a lone space enables OK. Trimming happens only on accept, as the box then reads "stop".
    d.wordBox()->setText(" ");
    EXPECT_TRUE(d.okButton()->isEnabled());
    d.wordBox()->setText("  stop  ");
    d.accept();
    EXPECT_EQ(d.wordBox()->text(), "stop");

    whenShown([](QDialog *d) { static_cast<AddStopWordDialog *>(d)->wordBox()->setText(" the "), d->accept(); });
    EXPECT_EQ(AddStopWordDialog::ask(nullptr), QString("the"));
    whenShown([](QDialog *d) { d->reject(); });
    // Rejecting gives nullopt, while an accepted " the " comes back trimmed to "the".
    EXPECT_EQ(AddStopWordDialog::ask(nullptr), std::nullopt);
}

TEST(AlterToolDialogs, EditorHooksAddAndReset) {
    alter::StopListEditor list;
    list.load({"b", "a"});
    whenShown([](QDialog *d) { static_cast<AddStopWordDialog *>(d)->wordBox()->setText(" c "), d->accept(); });
    ShowAddStopWord(nullptr, list);
    whenShown([](QDialog *d) { static_cast<AddStopWordDialog *>(d)->wordBox()->setText("a"), d->accept(); });
    ShowAddStopWord(nullptr, list);
    // Adding " c " and then "a" again leaves three sorted entries: words are trimmed, and a word
    // already present is not added twice.
    EXPECT_EQ(list.entries(), QStringList({"a", "b", "c"}));
    whenShown([](QDialog *d) { d->reject(); });
    ShowResetStopList(nullptr, list);
    EXPECT_EQ(list.entries().size(), 3);
    whenShown([](QDialog *d) { d->accept(); });  // the small list is chosen when it opens
    ShowResetStopList(nullptr, list);
    // Accepting untouched takes the first option, the small list, which replaces the three entries
    // with 88 words.
    EXPECT_EQ(list.entries().size(), 88);
    EXPECT_TRUE(list.entries().contains("come"));
}

TEST(AlterToolDialogs, RelToAbsPreviewsAndConverts) {
    resetGlobals();
    auto port = std::make_shared<RecordingPort>();
    g().ports.messages = port;
    IndexTable t;
    t.append({"k1", "a.html", "", "", ""});
    t.append({"k2", "http://site/b.html", "", "", ""});
    RelToAbsDialog d(t);
    // The prefix opens selected. The preview lists only the relative URL, so the absolute second
    // page is left out.
    EXPECT_EQ(d.prefixBox()->selectedText(), "http://");
    ASSERT_EQ(d.preview()->count(), 1);
    EXPECT_EQ(d.preview()->item(0)->text(), "http://a.html");
    // Enter on the box as it opens: "http://" alone is refused, and the dialog stays with it selected.
    d.show();
    // Return on the bare prefix is refused with a message. The table stays unchanged, and the
    // prefix is selected again for typing over.
    test::pressKey(d.prefixBox(), Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(t.page(1)[IndexTable::Url], "a.html");
    ASSERT_EQ(port->texts().size(), 1);
    EXPECT_TRUE(port->texts()[0].startsWith("\"http://\" is only the beginning of an address"));
    EXPECT_EQ(d.prefixBox()->selectedText(), "http://");
    // The recorded messages are cleared, so the last check sees only the conversion report.
    port->shown.clear();
    d.prefixBox()->setText("https://x/");
    // The preview follows each edit of the prefix.
    EXPECT_EQ(d.preview()->item(0)->text(), "https://x/a.html");
    d.accept();
    EXPECT_EQ(t.page(1)[IndexTable::Url], "https://x/a.html");
    EXPECT_EQ(t.page(2)[IndexTable::Url], "http://site/b.html");
    EXPECT_EQ(port->texts(), QStringList{"1 link(s) were converted."});
}

TEST(AlterToolDialogs, ToolListShowsEveryTool) {
    // 14 pixels per row: 13 × 14 = 182 and 16 × 14 = 224.
    EXPECT_EQ(comboResize::ComboListHeight(13), 182);
    EXPECT_EQ(comboResize::ComboListHeight(16), 224);
    QComboBox combo;
    for (int i = 1; i <= 12; ++i) combo.addItem(QString("Tool %1").arg(i));
    const int width = combo.width();
    // After resizing, all twelve tools show without scrolling, and the closed combo keeps its
    // width.
    comboResize::ResizeComboList(&combo);
    EXPECT_EQ(combo.maxVisibleItems(), 12);
    EXPECT_EQ(combo.width(), width);
    EXPECT_GE(combo.view()->minimumHeight(), 12 * combo.view()->sizeHintForRow(0));
}
