// Colour codes, the colour code dialog, the font formatting dialog and the background dialog.
#include "dialogs/BackgroundFormatModel.h"
#include "dialogs/FontFormatModel.h"
#include "generator/JsBuilder.h"
#include "DialogFakes.h"

#include <gtest/gtest.h>

using namespace quill;

// ColorCodeToValue reads "#RRGGBB" into a value with the byte order reversed, 0xBBGGRR, so red
// lands in the low byte: "#123456" gives 0x563412 and "#FF8000" gives 0x0080FF. ColorValueToCode
// goes the other way and returns the six digits without the '#'.
TEST(ColorCodes, CodeAndValueConvertBothWays) {
    const struct {
        QString code;
        std::uint32_t value;
    } cases[] = {
        {"#FF0000", 0x0000FF}, {"#0000FF", 0xFF0000}, {"#00FF00", 0x00FF00},
        {"#123456", 0x563412}, {"#FF8000", 0x0080FF}, {"#000000", 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ColorCodeToValue(c.code), c.value) << c.code.toStdString();
        // The '#' is added back before comparing. The comparison is case-sensitive against
        // upper-case entries such as "#FF8000", so ColorValueToCode must produce upper-case hex
        // letters.
        EXPECT_EQ(QLatin1Char('#') + ColorValueToCode(c.value), c.code);
    }
    // The '#' is optional and hex letters are read in either case, so "abcdef" and "#ABCDEF" give
    // the same value.
    EXPECT_EQ(ColorCodeToValue(QStringLiteral("abcdef")), ColorCodeToValue(QStringLiteral("#ABCDEF")));
    // Only the last six characters are read, so a prefix such as "Color=" is skipped. "12ab56"
    // reversed byte by byte gives 0x56AB12.
    EXPECT_EQ(ColorCodeToValue(QStringLiteral("Color=#12ab56")), 0x56AB12u);  // the last six count
    // Each of these gives an empty optional. "#12345G" has a non-hex G, "#FFF" has fewer than six
    // characters, and "" is empty. In "#-12345" and "# 12345" a sign or a blank falls within the
    // last six characters.
    for (const char *bad : {"#12345G", "#FFF", "", "#-12345", "# 12345"})
        EXPECT_FALSE(ColorCodeToValue(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(ColorCodeDialog, StartsFromTheSlotFiltersKeysAndAnswersSixDigitsOrCancel) {
    // The starting text drops the '#' but keeps the case it was given. "abcdef" stays lower-case
    // because FilterKey applies only to typed keys.
    ColorCodeModel fromCode(QStringLiteral("#abcdef"));
    EXPECT_EQ(fromCode.text(), "abcdef");
    // exchange holds "(cancel)" from construction until ok() replaces it. A caller that closes the
    // dialog any other way therefore reads a cancel.
    EXPECT_EQ(fromCode.exchange, "(cancel)");  // until OK
    // Neither "(default)" nor the empty string parses as a code, so both start the box at
    // "000000".
    for (const char *none : {"(default)", ""}) EXPECT_EQ(ColorCodeModel(QString::fromLatin1(none)).text(), "000000");

    // FilterKey upper-cases hex letters and passes digits and backspace (character 8) through
    // unchanged. It returns a null QChar for any other key, so the key is dropped.
    EXPECT_EQ(ColorCodeModel::FilterKey(QLatin1Char('a')), QLatin1Char('A'));
    EXPECT_EQ(ColorCodeModel::FilterKey(QLatin1Char('F')), QLatin1Char('F'));
    EXPECT_EQ(ColorCodeModel::FilterKey(QLatin1Char('7')), QLatin1Char('7'));
    EXPECT_EQ(ColorCodeModel::FilterKey(QChar(8)), QChar(8));
    for (char c : {'g', '.', ' ', '#'}) EXPECT_TRUE(ColorCodeModel::FilterKey(QLatin1Char(c)).isNull()) << c;

    // Five characters leave OK off and six turn it on.
    fromCode.setText(QStringLiteral("ABCDE"));
    EXPECT_FALSE(fromCode.okEnabled());
    fromCode.setText(QStringLiteral("ABCDE1"));
    EXPECT_TRUE(fromCode.okEnabled());
    // ok() copies the six digits, without '#', into exchange, where the caller reads them.
    fromCode.ok();
    EXPECT_EQ(fromCode.exchange, "ABCDE1");
}

namespace {

// Builds a FontChoice in field order: face, point size, bold, italic.
FontChoice font(const char *face, double points, bool bold, bool italic) {
    return FontChoice{QString::fromLatin1(face), points, bold, italic};
}

using FontEnv = dlgtest::DialogEnv;

}  // namespace

// Sizes up to 8 points give HTML size 1, 9–10 give 2, 11–12 give 3, 13–16 give 4, 17–22 give 5,
// 23–29 give 6, and 30 or more give 7. The fractional cases mark the edges: 8.5 already gives 2,
// while 29.5 still gives 6.
TEST(FontDialog, PointSizesFallIntoHtmlSizes) {
    const std::pair<double, int> cases[] = {{6, 1},  {8, 1},  {9, 2},  {10, 2}, {11, 3}, {12, 3}, {13, 4},
                                            {16, 4}, {17, 5}, {22, 5}, {23, 6}, {29, 6}, {30, 7}, {72, 7},
                                            {8.5, 2}, {29.5, 6}};
    for (auto [points, size] : cases) EXPECT_EQ(FontFormatModel::HtmlSizeOfPoints(points), size) << points;
}

TEST(FontDialog, ChangeAllWithFontAndColourWritesRowsOneToEightOnly) {
    FontEnv env;
    // The flag is cleared first so the assertion after ok() shows that ok() set it.
    g().flags.engineStale = false;
    // The fake font and colour dialogs return these answers when specifyFont() and specifyColor()
    // open them.
    env.fonts->answer = font("Arial", 12, true, false);
    env.colors->answer = 0xFF0000;  // blue
    // The constructor takes the selected row numbers. With nothing stored for them, the option
    // starts as Preset.
    FontFormatModel dlg({1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(dlg.option(), FontFormatModel::Preset);
    dlg.selectOption(FontFormatModel::Specify);
    // Specify with neither a font nor a colour chosen leaves OK off.
    EXPECT_FALSE(dlg.okEnabled());
    dlg.specifyFont();
    dlg.specifyColor();
    // 0xFF0000 shows as "#0000FF" because of the reversed byte order. The tip appears only once a
    // colour has been picked.
    EXPECT_EQ(dlg.colorLabel.caption, "#0000FF");
    EXPECT_EQ(dlg.colorLabel.tip, "#0000FF - Click to set Hex color value");
    EXPECT_TRUE(dlg.okEnabled());
    dlg.ok();
    for (int r = 1; r <= 8; ++r) {
        EXPECT_EQ(g().formatting.row(r).setting, "Specify");
        // 12 points become Size=3. Of the two style flags only Bold is true, so the style word is
        // "Bold". The colour part follows the font part after a single blank.
        EXPECT_EQ(g().formatting.row(r).details, "Font=Arial,Bold,Size=3 Color=#0000FF");
    }
    // Row 9, the background row, is outside the rows the font dialog writes under Specify, so it
    // keeps its Preset setting.
    EXPECT_EQ(g().formatting.row(9).setting, "Preset");
    // ok() marks the engine stale and refreshes the menu exactly once.
    EXPECT_TRUE(g().flags.engineStale);
    EXPECT_EQ(env.menuRefreshes, 1);
}

// Under None and Preset, ok() clears the details and writes row 9 as well. Under Style, the
// details are the class name exactly as typed, blanks included, and row 9 is left alone.
TEST(FontDialog, OptionsWriteTheirSettingAndDetailsToEverySelectedRow) {
    const struct {
        FontFormatModel::Option option;
        QString setting, details;
        bool row9Written;
    } cases[] = {
        {FontFormatModel::None, "None", "", true},
        {FontFormatModel::Preset, "Preset", "", true},
        {FontFormatModel::Style, "Style", " results ", false},
    };
    for (const auto &c : cases) {
        FontEnv env;
        // The selected rows are given Specify values first, so that the overwriting done by ok()
        // is visible.
        g().formatting.row(2) = {"Description Text", "Specify", "Color=#00FF00"};
        g().formatting.row(9) = {"Background", "Specify", "Color=#FFFFFF"};
        // The selection is unordered on purpose. Row 1 is not selected and must keep its Preset
        // setting.
        FontFormatModel dlg({9, 2, 5});
        dlg.selectOption(c.option);
        // The class name is set after the option is chosen. Only the Style case uses it.
        dlg.className = QStringLiteral(" results ");
        dlg.ok();
        for (int r : {2, 5}) {
            EXPECT_EQ(g().formatting.row(r).setting, c.setting);
            EXPECT_EQ(g().formatting.row(r).details, c.details);
        }
        EXPECT_EQ(g().formatting.row(1).setting, "Preset");  // not selected
        EXPECT_EQ(g().formatting.row(9).setting, c.row9Written ? c.setting : QStringLiteral("Specify"));
    }
}

// The selection lists 6 before 3, yet the dialog loads row 3's values: row 6 is set to None, and
// that option is never expected.
TEST(FontDialog, LoadReadsTheFirstSelectedRowAndOkWritesItBack) {
    const struct {
        QString setting, details;
        FontFormatModel::Option option;
        QString font, color;
    } cases[] = {
        {"Specify", "Color=#00FF00", FontFormatModel::Specify, "", "#00FF00"},
        {"Specify", "Font=Tahoma,Italic,Size=2 Color=#FF0000", FontFormatModel::Specify, "Tahoma,Italic,Size=2", "#FF0000"},
        {"Specify", "Font=Times New Roman,Regular,Size=3", FontFormatModel::Specify, "Times New Roman,Regular,Size=3", ""},
        {"Style", "headline", FontFormatModel::Style, "", ""},
        {"preset", "Color=#0000ff", FontFormatModel::Specify, "", "#0000ff"},  // case differs: Specify
    };
    for (const auto &c : cases) {
        FontEnv env;
        g().formatting.row(3).setting = c.setting;
        g().formatting.row(3).details = c.details;
        g().formatting.row(6).setting = QStringLiteral("None");
        FontFormatModel dlg({6, 3});
        EXPECT_EQ(dlg.option(), c.option) << c.details.toStdString();
        EXPECT_EQ(dlg.fontLabel, c.font);
        EXPECT_EQ(dlg.colorLabel.caption, c.color);
        // Loading never sets the tip. Only choosing a colour does.
        EXPECT_TRUE(dlg.colorLabel.tip.isEmpty());
        if (!c.color.isEmpty()) {
            // The swatch holds the parsed value of the caption, in the same reversed byte order.
            EXPECT_EQ(dlg.colorLabel.swatch, ColorCodeToValue(c.color));
        }
        // With nothing edited, ok() writes the loaded details back unchanged. Row 6 therefore ends
        // up with row 3's details.
        dlg.ok();
        EXPECT_EQ(g().formatting.row(3).details, c.details);
        EXPECT_EQ(g().formatting.row(6).details, c.details);
    }
}

TEST(FontDialog, OkNeedsAClassForStyleAndAPartForSpecify) {
    FontEnv env;
    g().formatting.row(1) = {"Title Link", "Specify", ""};
    FontFormatModel dlg({1});
    // Specify with empty details loads with no font and no colour, so OK starts off.
    EXPECT_EQ(dlg.option(), FontFormatModel::Specify);
    EXPECT_FALSE(dlg.okEnabled());
    dlg.selectOption(FontFormatModel::Style);
    // Under Style the class box is enabled and the Specify controls are disabled. OK then needs a
    // class name.
    EXPECT_TRUE(dlg.classEnabled());
    EXPECT_FALSE(dlg.specifyEnabled());
    EXPECT_FALSE(dlg.okEnabled());
    dlg.className = QStringLiteral(" ");
    // A single blank is enough to enable OK. The name is not trimmed.
    EXPECT_TRUE(dlg.okEnabled());
    env.colors->answer = 0x0000FF;
    dlg.selectOption(FontFormatModel::Specify);
    dlg.specifyColor();
    dlg.ok();
    // 0x0000FF becomes "#FF0000" through the byte reversal. With no font chosen, the details hold
    // only the colour part, with no leading blank.
    EXPECT_EQ(g().formatting.row(1).details, "Color=#FF0000");
}

TEST(FontDialog, TheFontDialogStartsFromTheRememberedFont) {
    FontEnv env;
    {
        // lastFont() is static state. A font chosen in one dialog becomes the starting point of
        // the next, even if that dialog is closed without ok().
        FontFormatModel first({1});
        first.selectOption(FontFormatModel::Specify);
        env.fonts->answer = font("Verdana", 11, false, true);
        first.specifyFont();
        EXPECT_EQ(first.fontLabel, "Verdana,Italic,Size=3");
    }  // cancelled: the font is remembered all the same
    ASSERT_EQ(env.fonts->starts.size(), 1);
    EXPECT_EQ(env.fonts->starts[0].face, "Arial");
    // With nothing remembered yet, the font dialog starts from Arial at 10 points.
    EXPECT_EQ(env.fonts->starts[0].pointSize, 10);

    FontFormatModel second({4});
    env.fonts->answer.reset();  // cancelled font dialog: nothing changes
    second.specifyFont();
    EXPECT_TRUE(second.fontLabel.isEmpty());
    ASSERT_EQ(env.fonts->starts.size(), 2);
    EXPECT_EQ(env.fonts->starts[1].face, "Verdana");
    // The start comes back as 12 points although 11 were chosen. Both fall into HTML size 3, and
    // 12 is what the next dialog receives.
    EXPECT_EQ(env.fonts->starts[1].pointSize, 12);
    EXPECT_TRUE(env.fonts->starts[1].italic);
    EXPECT_FALSE(env.fonts->starts[1].bold);

    // A face-less answer is ignored entirely: the label stays empty and lastFont() still holds
    // Verdana.
    env.fonts->answer = font("", 12, false, false);  // an empty face changes nothing
    second.specifyFont();
    EXPECT_TRUE(second.fontLabel.isEmpty());
    EXPECT_EQ(FontFormatModel::lastFont().face, "Verdana");
}

// The font dialog lists families with their foundry in brackets and the toolkit's generic names;
// the page names the family as browsers know it, and the next dialog opens on the family chosen.
TEST(FontDialog, TheFamilyChosenIsWrittenAsBrowsersNameIt) {
    const struct {
        const char *family, *label, *face, *nextStart;
    } cases[] = {
        {"Nimbus Sans [urw]", "Nimbus Sans,Bold,Size=3", "Nimbus Sans", "Nimbus Sans"},
        {"P052 [urw]", "P052,Bold,Size=3", "P052", "P052"},
        {"Sans Serif", "sans-serif,Bold,Size=3", "sans-serif", "Sans Serif"},
        {"Serif", "serif,Bold,Size=3", "serif", "Serif"},
        {"Monospace", "monospace,Bold,Size=3", "monospace", "Monospace"},
        {"DejaVu Sans Mono", "DejaVu Sans Mono,Bold,Size=3", "DejaVu Sans Mono", "DejaVu Sans Mono"},
        {"Times New Roman", "Times New Roman,Bold,Size=3", "Times New Roman", "Times New Roman"},
    };
    for (const auto &c : cases) {
        FontEnv env;
        // lastFont() is reset so that each case opens the font dialog from the same default.
        FontFormatModel::lastFont() = {};
        env.fonts->answer = font(c.family, 12, true, false);
        FontFormatModel dlg({1});
        dlg.selectOption(FontFormatModel::Specify);
        dlg.specifyFont();
        EXPECT_EQ(dlg.fontLabel, c.label) << c.family;
        dlg.ok();
        // PageContext builds page output from the program state. fontTag(1) renders row 1's
        // details as a font tag followed by a bold tag, because Bold is set.
        script::PageContext ctx(g());
        EXPECT_EQ(ctx.fontTag(1), QStringLiteral("<font face=\"%1\" size=\"3\"><b>").arg(QLatin1String(c.face)))
            << c.family;
        dlg.specifyFont();
        // The first start comes from the first specifyFont() call and the second from this one.
        // The second start uses the toolkit's family name, not the browser name written to the
        // page.
        ASSERT_EQ(env.fonts->starts.size(), 2);
        EXPECT_EQ(env.fonts->starts[1].face, c.nextStart) << c.family;
    }
}

TEST(FontDialog, ColourLabelClickUsesTheCodeDialogAndItsCancel) {
    FontEnv env;
    g().formatting.row(1) = {"Title Link", "Specify", "Color=#112233"};
    QString answer = QStringLiteral("(cancel)");
    QStringList given;
    // The callable receives the current caption and answers like the colour code dialog's
    // exchange. "(cancel)" leaves the label as it is, and six digits replace it.
    FontFormatModel dlg({1}, [&](const QString &in) {
        given << in;
        return answer;
    });
    dlg.colorLabelClick();
    EXPECT_EQ(given, QStringList{"#112233"});
    EXPECT_EQ(dlg.colorLabel.caption, "#112233");
    // A cancelled code dialog sets no tip.
    EXPECT_TRUE(dlg.colorLabel.tip.isEmpty());
    answer = QStringLiteral("ABCDEF");
    dlg.colorLabelClick();
    EXPECT_EQ(dlg.colorLabel.caption, "#ABCDEF");
    // "ABCDEF" reversed byte by byte gives the swatch value 0xEFCDAB.
    EXPECT_EQ(dlg.colorLabel.swatch, 0xEFCDABu);
    EXPECT_EQ(dlg.colorLabel.tip, "#ABCDEF - Click to set Hex color value");
    // A cancelled colour dialog, and one that cannot start from a damaged caption, change nothing.
    env.colors->answer.reset();
    // A reset answer makes the fake colour dialog report a cancel. This call is the only start
    // counted below.
    dlg.specifyColor();
    dlg.colorLabel.caption = QStringLiteral("#XYZ123");
    env.colors->answer = 0;
    // The caption no longer parses, so specifyColor() opens no dialog at all: the start count
    // stays at 1 and the caption is kept.
    dlg.specifyColor();
    EXPECT_EQ(env.colors->starts.size(), 1);
    EXPECT_EQ(dlg.colorLabel.caption, "#XYZ123");
}

// ---- Background ----

namespace {

// Writes the background row's setting and details directly, bypassing the dialog.
void setRow9(const char *setting, const char *details) {
    g().formatting.row(9).setting = QString::fromLatin1(setting);
    g().formatting.row(9).details = QString::fromLatin1(details);
}

}  // namespace

// Row 9 details have the form "Image=path[,Watermark][,Color=#code]" and are split at commas. A
// comma inside the path therefore cuts it short: "Image=a,b.gif" loads "a". Style loads as
// Specify. None loads with Specify off and is written back as Preset with empty details.
TEST(BackgroundDialog, LoadReadsRowNineAndOkWritesTheSameBack) {
    const struct {
        const char *setting, *details;
        bool specify, imageTicked;
        QString image;
        bool watermark, colorTicked;
        QString color;
        const char *writtenSetting, *written;
    } cases[] = {
        {"None", "", false, false, "", false, false, "", "Preset", ""},
        {"Specify", "Color=#00FF00", true, false, "", false, true, "#00FF00", "Specify", "Color=#00FF00"},
        {"Specify", "Image=img/bg.gif,Watermark,Color=#FFFFFF", true, true, "img/bg.gif", true, true, "#FFFFFF",
         "Specify", "Image=img/bg.gif,Watermark,Color=#FFFFFF"},
        {"Style", "Image=a,b.gif", true, true, "a", false, false, "", "Specify", "Image=a"},
        {"Specify", "Image=", true, false, "", false, false, "", nullptr, nullptr},  // OK stays off
    };
    for (const auto &c : cases) {
        dlgtest::DialogEnv env;
        setRow9(c.setting, c.details);
        BackgroundFormatModel dlg;
        SCOPED_TRACE(c.details);
        EXPECT_EQ(dlg.specify, c.specify);
        EXPECT_EQ(dlg.specifyControlsEnabled(), c.specify);
        EXPECT_EQ(dlg.imageTicked, c.imageTicked);
        EXPECT_EQ(dlg.image(), c.image);
        EXPECT_EQ(dlg.watermark, c.watermark);
        EXPECT_EQ(dlg.colorTicked, c.colorTicked);
        EXPECT_EQ(dlg.colorLabel.caption, c.color);
        // The written columns are null exactly in the case where OK must stay off.
        EXPECT_EQ(dlg.okEnabled(), c.written != nullptr);
        if (!c.written) continue;
        dlg.ok();
        EXPECT_EQ(g().formatting.row(9).setting, c.writtenSetting);
        EXPECT_EQ(g().formatting.row(9).details, c.written);
    }
}

// The image part appears only when its box is ticked, with the path as given even when empty.
// Watermark appears only together with the image part. The colour part appears only when ticked,
// with the code as given even when empty, and an unticked colour drops its code. Parts are joined
// by commas.
TEST(BackgroundDialog, DetailsAreBuiltFromTheTickedParts) {
    const struct {
        bool image;
        const char *path;
        bool watermark, color;
        const char *code, *details;
    } cases[] = {
        {true, "bg.gif", false, false, "#000000", "Image=bg.gif"},
        {true, "bg.gif", true, false, "", "Image=bg.gif,Watermark"},
        {true, "bg.gif", false, true, "#FF0000", "Image=bg.gif,Color=#FF0000"},
        {true, "bg.gif", true, true, "#FF0000", "Image=bg.gif,Watermark,Color=#FF0000"},
        {false, "bg.gif", true, true, "#FF0000", "Color=#FF0000"},
        {true, "", false, true, "#FF0000", "Image=,Color=#FF0000"},
        {true, "bg.gif", false, true, "", "Image=bg.gif,Color="},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BackgroundFormatModel::BuildDetails(c.image, QString::fromLatin1(c.path), c.watermark, c.color,
                                                      QString::fromLatin1(c.code)),
                  c.details);
}

// A chosen file is made relative only in whole-site mode with relative links, and only when it
// lies under the start address's folder. That test is case-sensitive, so "/srv/Site" is not under
// "/srv/site". Windows paths keep their backslashes: "C:\site\img\bg.gif" becomes "img\bg.gif".
TEST(BackgroundDialog, BrowseMakesFilesUnderTheStartFolderRelative) {
    const struct {
        IndexMethod method;
        bool relative;
        const char *start, *chosen, *box, *kept;
    } cases[] = {
        {IndexMethod::WholeSite, true, "/srv/site/index.html", "/srv/site/img/bg.gif", "img/bg.gif", "/srv/site/img/bg.gif"},
        {IndexMethod::WholeSite, true, "/srv/site/index.html", "/pics/bg.gif", "/pics/bg.gif", ""},
        {IndexMethod::WholeSite, true, "/srv/site/index.html", "/srv/Site/img/bg.gif", "/srv/Site/img/bg.gif", ""},
        {IndexMethod::WholeSite, true, "http://example.com/", "/pics/bg.gif", "/pics/bg.gif", "/pics/bg.gif"},
        {IndexMethod::WholeSite, true, "C:\\site\\index.html", "C:\\site\\img\\bg.gif", "img\\bg.gif", "C:\\site\\img\\bg.gif"},
        {IndexMethod::WholeSite, true, "example.com", "/pics/bg.gif", "/pics/bg.gif", "/pics/bg.gif"},
        {IndexMethod::WholeSite, false, "/srv/site/index.html", "/srv/site/bg.gif", "/srv/site/bg.gif", ""},
        {IndexMethod::IndividualPages, true, "/srv/site/index.html", "/srv/site/bg.gif", "/srv/site/bg.gif", ""},
    };
    for (const auto &c : cases) {
        dlgtest::DialogEnv env;
        g().wizard.method = c.method;
        g().wizard.useRelativeLinks = c.relative;
        g().wizard.startAddress = QString::fromLatin1(c.start);
        // backgroundImagePath is preset so each case shows whether browse() replaced it. It
        // receives the full chosen path when the path was made relative, or when the start address
        // is a web address or a bare host name. In every other case shown it is emptied.
        g().backgroundImagePath = QStringLiteral("stale");
        setRow9("Specify", "Color=#FFFFFF");
        env.files->open = QStringList{QString::fromLatin1(c.chosen)};
        BackgroundFormatModel dlg;
        dlg.browse();
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(dlg.image(), c.box);
        EXPECT_TRUE(dlg.imageTicked);
        EXPECT_EQ(g().backgroundImagePath, c.kept);
        // The filter string alternates descriptions and pattern lists, all separated by '|'.
        EXPECT_EQ(env.files->filters().value(0),
                  "Images *.jpg *.jpeg *.gif *.png|*.jpg;*.jpeg;*.gif;*.png|All Files|*.*");
    }
}

TEST(BackgroundDialog, CancelledChoicesChangeNothingAndCancelKeepsRowNine) {
    dlgtest::DialogEnv env;
    setRow9("Preset", "");
    g().backgroundImagePath = QStringLiteral("/kept.gif");
    int asked = 0;
    // The callable answers the internet-address prompt: "cancel" the first time, then a web
    // address.
    BackgroundFormatModel dlg([&] { return ++asked == 1 ? QStringLiteral("cancel") : QStringLiteral("http://x/bg.png"); });
    dlg.specify = true;
    EXPECT_FALSE(dlg.okEnabled());
    dlg.browse();  // the open dialog cancelled
    dlg.internetAddress();
    dlg.chooseColor();  // the colour dialog cancelled
    // None of the three cancelled choices ticked anything or touched the remembered path, and none
    // showed a message.
    EXPECT_TRUE(dlg.image().isEmpty());
    EXPECT_FALSE(dlg.colorTicked);
    EXPECT_EQ(g().backgroundImagePath, "/kept.gif");
    EXPECT_TRUE(env.messages->shown.isEmpty());

    dlg.internetAddress();
    EXPECT_EQ(dlg.image(), "http://x/bg.png");
    EXPECT_TRUE(dlg.imageTicked);
    EXPECT_TRUE(g().backgroundImagePath.isEmpty());  // set at the choice, even if then cancelled
    env.colors->answer = 0x00FF00;
    dlg.chooseColor();
    EXPECT_TRUE(dlg.colorTicked);
    EXPECT_EQ(dlg.colorLabel.caption, "#00FF00");
    // Emptying the image also unticks its box.
    dlg.setImage(QString());
    EXPECT_FALSE(dlg.imageTicked);
    dlg.watermark = true;  // without the image part: nothing
    // The colour part alone is enough to enable OK.
    EXPECT_TRUE(dlg.okEnabled());
    EXPECT_EQ(g().formatting.row(9).setting, "Preset");  // nothing written before OK
    dlg.ok();
    // With the image unticked, BuildDetails drops the watermark, leaving only the colour part.
    EXPECT_EQ(g().formatting.row(9).details, "Color=#00FF00");
}

TEST(BackgroundDialog, ColourLabelClickDoesNotTickTheColourBox) {
    dlgtest::DialogEnv env;
    setRow9("Specify", "Image=bg.gif,Color=#FFFFFF");
    // The empty first argument leaves the address prompt unset. The code callable answers "C0C0C0"
    // only when it is given "#FFFFFF".
    BackgroundFormatModel dlg({}, [](const QString &in) { return in == "#FFFFFF" ? QStringLiteral("C0C0C0") : QString(); });
    dlg.colorTicked = false;
    dlg.colorLabelClick();
    EXPECT_EQ(dlg.colorLabel.caption, "#C0C0C0");
    EXPECT_EQ(dlg.colorLabel.tip, "#C0C0C0 - Click to set Hex color value");
    // The caption and tip change, but the colour box stays as it was. ok() would therefore leave
    // the colour out of the details.
    EXPECT_FALSE(dlg.colorTicked);
}
