// A macro's target popup, driven through the panel: its menus, the clearing
// rule of the group sub-menus, the delay-time radios, "dunzo", and that one
// macro's popup never touches another macro's selectors.
#include <gtest/gtest.h>

#include <string>

#include "MacroStripHelpers.h"
#include "midi/MacroSlots.h"

using macrostrip::inMenu;
using macrostrip::inPanel;
using macrostrip::inPopup;
using macrostrip::MacroStripFixture;

namespace {

struct MacroPopup : MacroStripFixture {
    // Every other macro's row holds a recognisable pattern.
    void fillOtherRows(int except) {
        for (int m = 0; m < kMacroCount; ++m)
            if (m != except)
                for (int s = 0; s < kMacroSlotCount; ++s) app.selectMacro[m][s] = (m * 7 + s) % 5;
    }
    void expectOtherRowsKept(int except) {
        for (int m = 0; m < kMacroCount; ++m) {
            if (m == except) continue;
            for (int s = 0; s < kMacroSlotCount; ++s) {
                ASSERT_EQ(app.selectMacro[m][s], (m * 7 + s) % 5) << "macro " << m << " slot " << s;
            }
        }
    }
    int targetsOf(int m) const {
        int n = 0;
        for (int s : app.selectMacro[m]) n += s != 0;
        return n;
    }
};

// Opening a group sub-menu that does not hold the macro's current target clears that target at
// once, with no click. Opening the category menus alone must leave it alone.
TEST_F(MacroPopup, BrowsingAnotherGroupDropsTheTargetWithoutAClick) {
    fillOtherRows(3);
    app.selectMacro[3][0] = 4;  // ch1Adjust element 3
    openStrip();
    openMenus(3, {"b1", "inputs"});
    EXPECT_EQ(app.selectMacro[3][0], 4) << "category menus write nothing";
    // "ch2 mix and key" is a different group from the stored ch1Adjust target, so its selector
    // slot 0 drops from 4 to 0 here.
    openMenus(3, {"b1", "inputs", "ch2 mix and key"});
    EXPECT_EQ(app.selectMacro[3][0], 0);
    EXPECT_EQ(targetsOf(3), 0);
    // "dunzo" is clicked at menu depth 1, inside b1, rather than in the popup itself. It must
    // still close the popup and every menu stacked above it.
    h.click(inMenu(1, "dunzo"));
    EXPECT_FALSE(h.anyPopupOpen()) << "dunzo inside b1 closes the popup and its menus";
    EXPECT_EQ(targetsOf(3), 0);
    expectOtherRowsKept(3);
}

TEST_F(MacroPopup, OpeningTheTargetsOwnGroupKeepsIt) {
    app.selectMacro[3][0] = 4;
    openStrip();
    openMenus(3, {"b1", "inputs", "ch1 adjust"});
    // Two more frames show that the kept target lasts past the frame in which the sub-menu opened.
    h.frame(2);
    EXPECT_EQ(app.selectMacro[3][0], 4);
    EXPECT_EQ(targetsOf(3), 1);
}

TEST_F(MacroPopup, ARadioSelectsAnElementAndNoneLeavesNoTarget) {
    fillOtherRows(0);
    app.selectMacro[0][kFb1DelaySlot] = 1;
    // Macro 0 starts with two targets: the fb1 delay time and an element of group 40. Opening
    // group 41's sub-menu clears both, so the count drops to zero before any click.
    app.selectMacro[0][macroSelectorSlot(40)] = 2;
    openStrip();
    openMenus(0, {"b3", "final mixes", "final mix and key"});
    EXPECT_EQ(targetsOf(0), 0) << "the open sub-menu cleared the delay time and the other group";
    h.click(inMenu(3, "final key threshold"));
    // "final key threshold" writes 5 into group 41's slot, and the binder later writes into
    // finalMixAndKey.values[4]. A selector holds the element index plus one, with 0 meaning no
    // target.
    EXPECT_EQ(app.selectMacro[0][macroSelectorSlot(41)], 5);
    EXPECT_EQ(targetsOf(0), 1);
    EXPECT_TRUE(h.popupOpen(inPanel({"select ##macro0"}))) << "a radio leaves the popup open";

    // The binders pick it up from the next frame on.
    app.macroData[0] = 0.4f;
    h.frame();
    EXPECT_FLOAT_EQ(app.finalMixAndKey.values[4], 0.4f);
    EXPECT_EQ(app.macroLabels[0], "final key threshold");

    h.click(inMenu(3, "none"));
    EXPECT_EQ(targetsOf(0), 0);
    // This "dunzo" is the popup's own button (inPopup) and not one inside a menu, yet it also
    // closes everything.
    h.click(inPopup(0, "dunzo"));
    EXPECT_FALSE(h.anyPopupOpen());
    // "none" clears the selector but not macroLabels[0], so the caption still reads the old
    // target.
    EXPECT_EQ(app.macroLabels[0], "final key threshold") << "the caption outlives the target";
    expectOtherRowsKept(0);
}

// The delay-time radios sit in the fb1 and fb2 menus, not in group sub-menus. They set only their
// own slot, so a macro can drive a delay time and a group element together until a group sub-menu
// clears both.
TEST_F(MacroPopup, DelayTimeRadiosWriteOnlyTheirSelectorUntilAGroupSubMenuOpens) {
    fillOtherRows(7);
    app.selectMacro[7][macroSelectorSlot(17)] = 3;  // fb2Geo1 element 2
    openStrip();
    openMenus(7, {"b1", "fb1"});
    h.click(inMenu(2, "fb1 delay time"));
    EXPECT_EQ(app.selectMacro[7][kFb1DelaySlot], 1);
    EXPECT_EQ(app.selectMacro[7][macroSelectorSlot(17)], 3) << "both are driven";
    h.frame();
    EXPECT_EQ(app.macroLabels[7], "fb1 delay time") << "its binder drives the delay time from the next frame";

    openMenus(7, {"b2", "fb2"});
    h.click(inMenu(2, "fb2 delay time"));
    EXPECT_EQ(app.selectMacro[7][kFb2DelaySlot], 1);
    h.click(inMenu(2, "none"));
    EXPECT_EQ(app.selectMacro[7][kFb2DelaySlot], 0);
    // Clearing fb2's delay selector with "none" leaves fb1's delay selector at 1.
    EXPECT_EQ(app.selectMacro[7][kFb1DelaySlot], 1);

    openMenus(7, {"b3", "block1", "block1 geo"});
    // Opening block1 geo clears the two delay selectors and the fb2Geo1 target set at the start.
    EXPECT_EQ(targetsOf(7), 0) << "a group sub-menu clears both delay times and the fb2Geo1 target";
    expectOtherRowsKept(7);
}

// Each case names the menu path to a group sub-menu and that group's index. Clicking its last
// label must store the group's element count, and clicking its first label must store 1.
TEST_F(MacroPopup, EveryGroupSubMenuOffersNoneAndItsLabelsOnItsSlot) {
    struct Case {
        std::initializer_list<std::string> menus;
        int group;
    };
    const Case cases[] = {
        {{"b1", "inputs", "ch1 adjust lfo"}, 3},         {{"b1", "fb1", "fb1 color lfo"}, 13},
        {{"b2", "b2 input", "block2 input adjust"}, 14}, {{"b2", "fb2", "fb2 geo lfo2"}, 22},
        {{"b3", "block1", "block1 Filters"}, 26},        {{"b3", "block2", "block2 colorize lfo 3"}, 39},
        {{"b3", "final mixes", "matrix mix lfo 1"}, 42},
    };
    openStrip();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // Macro 11's popup is reopened for each case after the previous case's "dunzo" closed it.
        openMenus(11, c.menus);
        const int slot = macroSelectorSlot(c.group);
        const int count = app.macroGroupCounts[c.group];
        h.click(inMenu(3, app.parameterLabel(c.group, count - 1)));
        // The last label is element count-1, so its stored value is count, under the same plus-one
        // rule.
        EXPECT_EQ(app.selectMacro[11][slot], count);
        h.click(inMenu(3, app.parameterLabel(c.group, 0)));
        EXPECT_EQ(app.selectMacro[11][slot], 1);
        // Switching between radios within one group keeps exactly one target.
        EXPECT_EQ(targetsOf(11), 1);
        h.click(inPopup(11, "dunzo"));
    }
}

// In the ch1 adjust radio grid, "none" takes a row of its own. The 15 element radios follow two
// per row, so values 1 and 2 share a row, then 3 and 4, up to 15.
TEST_F(MacroPopup, RadiosStandTwoToARowAfterNoneAlone) {
    openStrip();
    openMenus(2, {"b1", "inputs", "ch1 adjust"});
    ImRect r[16];
    r[0] = pressAndMeasure(inMenu(3, "none"));
    // Each radio is clicked in turn, so the selector ends on the last one, element value 15.
    for (int i = 1; i <= 15; ++i) r[i] = pressAndMeasure(inMenu(3, app.parameterLabel(0, i - 1)));
    EXPECT_EQ(app.selectMacro[2][0], 15);
    EXPECT_LT(r[0].Max.y, r[1].Min.y) << "none alone on the first row";
    for (int i = 1; i <= 15; i += 2) {
        SCOPED_TRACE(i);
        if (i + 1 <= 15) {
            EXPECT_FLOAT_EQ(r[i + 1].Min.y, r[i].Min.y);
            // Within a row, the right radio begins exactly 30 pixels after the left one ends.
            EXPECT_FLOAT_EQ(r[i + 1].Min.x - r[i].Max.x, 30.0f);
        }
        if (i >= 3) {
            // From the second pair on, each row's first radio starts below the previous row's
            // second radio. One pixel of overlap is tolerated.
            EXPECT_GT(r[i].Min.y, r[i - 1].Max.y - 1.0f);
        }
    }
    // With 15 radios, the pairs run (1,2) through (13,14), leaving 15 alone in the left column.
    EXPECT_FLOAT_EQ(r[15].Min.x, r[1].Min.x) << "element value 15 alone on the last row";
}

// A stored selector that matches no radio is shown as "stored: N" and survives drawing. It is
// replaced only when a real radio is clicked.
TEST_F(MacroPopup, StoredValuesNoRadioShowsAreNamedAndKept) {
    app.selectMacro[5][macroSelectorSlot(1)] = 9;  // ch2MixAndKey has 6
    app.selectMacro[6][kFb1DelaySlot] = 7;
    app.selectMacro[8][0] = 40;
    openStrip();
    openMenus(5, {"b1", "inputs", "ch2 mix and key"});
    std::string texts = drawnTexts();
    EXPECT_NE(texts.find("stored: 9"), std::string::npos) << texts;
    EXPECT_EQ(app.selectMacro[5][macroSelectorSlot(1)], 9);
    h.click(inPopup(5, "dunzo"));

    openMenus(6, {"b1", "fb1"});
    texts = drawnTexts();
    EXPECT_NE(texts.find("stored: 7"), std::string::npos) << texts;
    EXPECT_EQ(app.selectMacro[6][kFb1DelaySlot], 7);
    // With macroData[6] still 0, the delay share is (0 + 1) * 0.5 = 0.5, even though the selector
    // is 7 rather than 1.
    EXPECT_FLOAT_EQ(app.fb1DelayTimeMacroValue, 0.5f) << "any positive delay selector is the delay time";
    h.click(inPopup(6, "dunzo"));

    openMenus(8, {"b1", "inputs", "ch1 adjust"});
    texts = drawnTexts();
    EXPECT_NE(texts.find("stored: 40"), std::string::npos) << texts;
    EXPECT_EQ(app.selectMacro[8][0], 40);
    // Clicking "ch1 blur" replaces the out-of-range 40 with 11. After that, no "stored:" text is
    // drawn.
    h.click(inMenu(3, "ch1 blur"));
    EXPECT_EQ(app.selectMacro[8][0], 11);
    texts = drawnTexts();
    EXPECT_EQ(texts.find("stored:"), std::string::npos) << texts;
}

TEST_F(MacroPopup, ReopeningStartsWithEveryMenuClosed) {
    openStrip();
    openMenus(4, {"b2", "fb2", "fb2 color"});
    h.click(inMenu(1, "dunzo"));
    EXPECT_FALSE(h.anyPopupOpen());
    h.click(inPanel({"select ##macro4"}));
    EXPECT_TRUE(h.popupOpen(inPanel({"select ##macro4"})));
    // After reopening, only the popup itself is on ImGui's popup stack, so none of the earlier
    // menus came back.
    EXPECT_EQ(h.context().OpenPopupStack.Size, 1) << "no menu open";
}

}  // namespace
