// Group sub-panels and the accordion, drawn through GuiApp::draw with block
// tab tables of the tests' own.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "PanelHarness.h"
#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "kit/core/log.h"
#include "panel/PanelStatics.h"
#include "panel/SubPanels.h"
#include "support/TestSupport.h"

using panel::EntryKind;
using panel::GroupPanelSpec;
using panel::PanelKind;
using panelharness::inPanel;
using panelharness::PanelHarness;
using panelharness::Path;

namespace {

// ---- tables ------------------------------------------------------------

GroupPanelSpec lfoPanel(int group, const char* suffix) {
    // Builds an LFO sub-panel spec for one group. Every label ends in "##" plus the suffix, so the
    // panels of different nodes get distinct widget ids while showing the same text. One slider
    // label is made for each element the group table marks as used.
    GroupPanelSpec s;
    s.kind = PanelKind::Lfo;
    s.group = group;
    // Stable storage for the labels below: a deque keeps its strings in place
    // as it grows, where a vector would move them (and their short texts).
    static std::deque<std::string> labels;
    // The deque is static and never cleared, so the label pointers stored in the spec stay valid
    // for the whole test program, including for the file-scope specs below.
    labels.push_back(std::string("midi/gui ##") + suffix);
    s.midiGuiLabel = labels.back().c_str();
    labels.push_back(std::string("reset ##") + suffix);
    s.resetLabel = labels.back().c_str();
    for (int k = 0; k < kGroups[static_cast<std::size_t>(group)].used; ++k) {
        labels.push_back("e" + std::to_string(k) + " ##" + suffix);
        s.sliders[static_cast<std::size_t>(k)] = labels.back().c_str();
    }
    return s;
}

// Two tabs: "T1" with nodes 0 "A" (group 3), 1 "B" (group 4), 2 "C" (group 5)
// in one sub-tab; "T2" with a tab-level group (15) in one sub-tab and node 3
// "D" (group 10) in another.
const GroupPanelSpec kA = lfoPanel(3, "A");
const GroupPanelSpec kB = lfoPanel(4, "B");
const GroupPanelSpec kC = lfoPanel(5, "C");
const GroupPanelSpec kD = lfoPanel(10, "D");
const GroupPanelSpec kTabLevel = lfoPanel(15, "top");

// Entries of T1's single sub-tab: nodes 0 to 2 in order, which is the order the accordion tests
// mean by earlier and later.
const panel::SubTabEntry kT1Entries[] = {
    {.kind = EntryKind::TreeNode, .label = "A", .node = 0, .panel = &kA},
    {.kind = EntryKind::TreeNode, .label = "B", .node = 1, .panel = &kB},
    {.kind = EntryKind::TreeNode, .label = "C", .node = 2, .panel = &kC},
};
// A tab-level entry has no label or node number; its panel is drawn whenever its sub-tab is shown,
// not inside a collapsible header.
const panel::SubTabEntry kT2TopEntries[] = {{.kind = EntryKind::TabLevelPanel, .panel = &kTabLevel}};
const panel::SubTabEntry kT2NodeEntries[] = {{.kind = EntryKind::TreeNode, .label = "D", .node = 3, .panel = &kD}};
const panel::SubTabSpec kT1Subs[] = {{"s1", kT1Entries}};
const panel::SubTabSpec kT2Subs[] = {{"top", kT2TopEntries}, {"s2", kT2NodeEntries}};
const panel::BlockTabSpec kT1{
    .label = "T1", .block = 1, .colors = panel::kBlock1Colors, .subTabBarId = "bar1", .subTabs = kT1Subs};
const panel::BlockTabSpec kT2{
    .label = "T2", .block = 2, .colors = panel::kBlock2Colors, .subTabBarId = "bar2", .subTabs = kT2Subs};
// Three tab slots, the last left null; each fixture installs the set in place of the app's own
// tabs through setBlockTabsForTesting.
const panel::BlockTabSet kAccordionTabs{{&kT1, &kT2, nullptr}};

// Builds the path from the global tab bar through a block tab, its sub-tab bar and its sub-tab,
// down to a node header's label.
Path node(const char* tab, const char* bar, const char* sub, const char* label) {
    return inPanel({"GLOBALTAB", tab, bar, sub, label});
}
const Path kNodeA = node("T1", "bar1", "s1", "A");
const Path kNodeB = node("T1", "bar1", "s1", "B");
const Path kNodeC = node("T1", "bar1", "s1", "C");
const Path kNodeD = node("T2", "bar2", "s2", "D");

struct Accordion : ::testing::Test {
    testsupport::TempDataRoot root;
    kit::ConsoleCapture console;
    GuiApp app;
    std::unique_ptr<PanelHarness> h;
    void SetUp() override {
        // midiCC is a global, so it is zeroed first to keep a knob value from an earlier test out
        // of take-over.
        for (float& v : midiCC) v = 0.0f;
        h = std::make_unique<PanelHarness>(app);
        // The tests' tables are installed before the two settling frames, so those frames already
        // draw T1 with no node open.
        panel::setBlockTabsForTesting(&kAccordionTabs);
        h->frame(2);
    }
    // Raises every group's reset; returns the groups whose sub-panel was drawn
    // in the next frame (their reset was consumed).
    std::vector<int> drawnNextFrame(bool click = false, const Path& what = {}) {
        for (int g = 0; g < kGroupCount; ++g) app.group(g).reset = true;
        if (click)
            h->click(what);
        else
            h->frame();
        std::vector<int> drawn;
        for (int g = 0; g < kGroupCount; ++g) {
            // A group whose flag was consumed during the frame had its sub-panel drawn. Clearing
            // every flag afterwards keeps an unconsumed reset from acting in a later frame.
            if (!app.group(g).reset) drawn.push_back(g);
            app.group(g).reset = false;
        }
        return drawn;
    }
};

using Groups = std::vector<int>;

TEST_F(Accordion, ANewlyOpenedNodeShowsItsContentsFromTheNextFrame) {
    // The header opens in the click's frame, but its group 3 is not drawn until the next frame;
    // openTreeNode records node 0 at once.
    EXPECT_EQ(drawnNextFrame(true, kNodeA), Groups{}) << "open header, no contents in the opening frame";
    EXPECT_TRUE(h->nodeOpen(kNodeA));
    EXPECT_EQ(panel::openTreeNode, 0);
    EXPECT_EQ(drawnNextFrame(), Groups{3});
}

TEST_F(Accordion, OpeningALaterNodeClosesTheEarlierOneInTheNextFrame) {
    h->click(kNodeA);
    h->frame();
    // Node B opens while A is still drawn in this frame. A's close is only queued in
    // treeNodeToClose (0) and carried out in the next frame, where group 4 is drawn and the queue
    // goes back to -1.
    EXPECT_EQ(drawnNextFrame(true, kNodeB), Groups{3}) << "A is drawn before B opens; B shows no contents yet";
    EXPECT_TRUE(h->nodeOpen(kNodeA));
    EXPECT_TRUE(h->nodeOpen(kNodeB));
    EXPECT_EQ(panel::treeNodeToClose, 0);
    EXPECT_EQ(drawnNextFrame(), Groups{4});
    EXPECT_FALSE(h->nodeOpen(kNodeA));
    EXPECT_EQ(panel::treeNodeToClose, -1);
}

TEST_F(Accordion, OpeningAnEarlierNodeClosesTheLaterOneInTheSameFrame) {
    h->click(kNodeC);
    h->frame();
    // With C (node 2) open, clicking the earlier node A closes C within the same frame, so nothing
    // is drawn and no close is left pending.
    EXPECT_EQ(drawnNextFrame(true, kNodeA), Groups{});
    EXPECT_FALSE(h->nodeOpen(kNodeC));
    EXPECT_EQ(panel::treeNodeToClose, -1);
    EXPECT_EQ(drawnNextFrame(), Groups{3});
}

TEST_F(Accordion, ClosingByHandAndReopeningShowsTheContentsAtOnce) {
    h->click(kNodeB);
    EXPECT_EQ(drawnNextFrame(), Groups{4});
    // Clicking the open header closes it, but openTreeNode keeps 1. Reopening B therefore counts
    // as the same node, and its group 4 is drawn in the reopening frame, unlike a newly opened
    // node.
    EXPECT_EQ(drawnNextFrame(true, kNodeB), Groups{}) << "closed by hand";
    EXPECT_EQ(panel::openTreeNode, 1) << "the open node is remembered";
    EXPECT_EQ(drawnNextFrame(true, kNodeB), Groups{4}) << "reopened: contents in the same frame";
}

TEST_F(Accordion, APendingCloseInAHiddenTabWaitsUntilThatTabIsShown) {
    h->selectTab(inPanel({"GLOBALTAB", "T2"}));
    h->selectTab(inPanel({"GLOBALTAB", "T2", "bar2", "s2"}));
    h->click(kNodeD);
    EXPECT_EQ(drawnNextFrame(), Groups{10});

    h->selectTab(inPanel({"GLOBALTAB", "T1"}));
    h->click(kNodeA);
    // D sits in T2, which is hidden now, so its close is queued as node 3 while A is drawn.
    EXPECT_EQ(panel::treeNodeToClose, 3);
    EXPECT_EQ(drawnNextFrame(), Groups{3});
    EXPECT_TRUE(h->nodeOpen(kNodeD)) << "its tab is hidden, so its header was not drawn";

    h->selectTab(inPanel({"GLOBALTAB", "T2"}));
    // Showing T2 draws D's header, which carries out the queued close; the queue empties and A
    // (node 0) stays the open node.
    EXPECT_FALSE(h->nodeOpen(kNodeD));
    EXPECT_EQ(panel::treeNodeToClose, -1);
    EXPECT_EQ(panel::openTreeNode, 0);
}

TEST_F(Accordion, AReplacedPendingCloseLeavesTheHiddenNodeOpenAndItCountsAsNewlyOpened) {
    h->selectTab(inPanel({"GLOBALTAB", "T2"}));
    h->selectTab(inPanel({"GLOBALTAB", "T2", "bar2", "s2"}));
    h->click(kNodeD);
    h->frame();
    h->selectTab(inPanel({"GLOBALTAB", "T1"}));
    h->click(kNodeA);  // pending close: D
    h->click(kNodeB);  // pending close replaced: A
    EXPECT_EQ(panel::treeNodeToClose, 0);
    h->frame();  // A closes
    EXPECT_EQ(panel::treeNodeToClose, -1);
    EXPECT_EQ(panel::openTreeNode, 1);

    // Back in T2: D still shows an open header and takes over from B.
    h->click(inPanel({"GLOBALTAB", "T2"}));
    EXPECT_EQ(drawnNextFrame(), Groups{}) << "D is treated as newly opened";
    EXPECT_TRUE(h->nodeOpen(kNodeD));
    EXPECT_EQ(panel::openTreeNode, 3);
    // D was never closed, so when it is drawn again it is taken as newly opened. openTreeNode
    // becomes 3, B's close is queued as node 1, and group 10 shows one frame later.
    EXPECT_EQ(panel::treeNodeToClose, 1);
    EXPECT_EQ(drawnNextFrame(), Groups{10});
    h->selectTab(inPanel({"GLOBALTAB", "T1"}));
    // B's queued close is carried out once T1 is shown again.
    EXPECT_FALSE(h->nodeOpen(kNodeB));
}

TEST_F(Accordion, TabLevelGroupsAreDrawnWheneverTheirSubTabIsShown) {
    // Node A stays open in the now hidden T1; only the tab-level group 15 of T2's first sub-tab is
    // drawn.
    h->click(kNodeA);
    h->selectTab(inPanel({"GLOBALTAB", "T2"}));
    EXPECT_EQ(drawnNextFrame(), Groups{15});
}

// MIDI reaches at most one group per frame: the one sub-panel drawn.
TEST_F(Accordion, AtMostOneGroupIsTakenOverByMidiPerFrame) {
    // Every group has midi/gui on and element 0 at 0.5, and knob 0 stands at 0.5 too, so any drawn
    // group would latch element 0. The latch count per frame therefore counts the drawn groups
    // that took MIDI.
    for (int g = 0; g < kGroupCount; ++g) {
        app.group(g).midiGui = true;
        app.group(g).values[0] = 0.5f;
    }
    midiCC[0] = 0.5f;
    // Clicks that open and close nodes and switch tabs; each is followed by two plain frames, and
    // all three frames are checked.
    const Path clicks[] = {kNodeA, kNodeB, kNodeC, inPanel({"GLOBALTAB", "T2"}), kNodeA};
    for (const Path& p : clicks) {
        for (int f = 0; f < 3; ++f) {
            if (f == 0)
                h->click(p);
            else
                h->frame();
            int latched = 0;
            for (int g = 0; g < kGroupCount; ++g) {
                latched += app.group(g).latch[0] ? 1 : 0;
                app.group(g).latch[0] = false;
            }
            EXPECT_LE(latched, 1);
        }
    }
    // midiCC is global, so it is put back to 0 for later tests.
    midiCC[0] = 0.0f;
}

// ---- one sub-panel of each kind ------------------------------------------

const char* const kKeyOrderItems[] = {"key order ch1->fb1", "key order fb1->ch1"};

// Builds one sub-panel spec per kind with fixed group numbers; any kind not listed, Lfo included,
// uses group 10. The switch rows split each switch list: 4 + 5 = 9 for Adjust, 5 + 0 for Geo and 3
// + 0 for Color, matching each list's length.
GroupPanelSpec kindPanel(PanelKind kind) {
    GroupPanelSpec s;
    s.kind = kind;
    s.midiGuiLabel = "midi/gui ##k";
    s.resetLabel = "reset ##k";
    switch (kind) {
        case PanelKind::Adjust:
            s.group = 0;  // ch1Adjust
            s.geoOverflow = {"##ch1 geo overflow", &GuiApp::ch1GeoOverflow, {}};
            s.switches = {{{"h mirror ##ch1", &GuiApp::ch1HMirror},
                           {"v mirror ##ch1", &GuiApp::ch1VMirror},
                           {"h flip ##ch1", &GuiApp::ch1HFlip},
                           {"v flip ##ch1", &GuiApp::ch1VFlip},
                           {"hue invert ##ch1", &GuiApp::ch1HueInvert},
                           {"sat invert ##ch1", &GuiApp::ch1SaturationInvert},
                           {"bri invert ##ch1", &GuiApp::ch1BrightInvert},
                           {"rgb invert ##ch1", &GuiApp::ch1RGBInvert},
                           {"solarize ##ch1", &GuiApp::ch1Solarize}}};
            s.switchRows = {4, 5};
            break;
        case PanelKind::MixAndKey:
            s.group = 6;  // fb1MixAndKey
            s.keyOrder = {"key order ##fb1 ", &GuiApp::fb1KeyOrder, kKeyOrderItems};
            s.mixType = {"mix type ##fb1 ", &GuiApp::fb1MixType, {}};
            s.mixOverflow = {"overflow ##fb1Mix", &GuiApp::fb1MixOverflow, {}};
            s.keyMode = {"key mode ##fb1", &GuiApp::fb1KeyMode, {}};
            break;
        case PanelKind::Geo:
            s.group = 7;  // fb1Geo1
            s.geoOverflow = {"fb1 geo overflow", &GuiApp::fb1GeoOverflow, {}};
            s.switches = {{{"h mirror ##fb1", &GuiApp::fb1HMirror},
                           {"v mirror ##fb1", &GuiApp::fb1VMirror},
                           {"h flip ##fb1", &GuiApp::fb1HFlip},
                           {"v flip ##fb1", &GuiApp::fb1VFlip},
                           {"rotate mode ##fb1", &GuiApp::fb1RotateMode}}};
            s.switchRows = {5, 0};
            break;
        case PanelKind::Color:
            s.group = 8;  // fb1Color1
            s.unitRangeElement = 10;
            s.switches = {{{"fb1 bri invert  ", &GuiApp::fb1BrightInvert},
                           {"fb1 sat invert  ", &GuiApp::fb1SaturationInvert},
                           {"fb1 hue invert  ", &GuiApp::fb1HueInvert}}};
            s.switchRows = {3, 0};
            break;
        case PanelKind::Filters:
            s.group = 9;
            break;
        default:
            s.group = 10;
            break;
    }
    // Slider labels come from one static table of 16, so a group's used count must be at most 16
    // for this indexing to stay in range.
    for (int k = 0; k < kGroups[static_cast<std::size_t>(s.group)].used; ++k) {
        static const char* const labels[16] = {"s0", "s1", "s2",  "s3",  "s4",  "s5",  "s6",  "s7",
                                               "s8", "s9", "s10", "s11", "s12", "s13", "s14", "s15"};
        s.sliders[static_cast<std::size_t>(k)] = labels[k];
    }
    return s;
}

// Fixture with room for one tab holding one tab-level panel. The spec, entry, sub-tab and tab are
// members because the installed set reaches them through pointers, so they must outlive every
// frame drawn with it.
struct SubPanels : ::testing::Test {
    testsupport::TempDataRoot root;
    kit::ConsoleCapture console;
    GuiApp app;
    GroupPanelSpec spec;
    panel::SubTabEntry entry[1];
    panel::SubTabSpec sub[1];
    panel::BlockTabSpec tab;
    panel::BlockTabSet set{};
    std::unique_ptr<PanelHarness> h;

    // Copies the spec first, so the entry points at the fixture's own copy. It then rebuilds the
    // tab, zeroes the global knobs, drops the old harness before making a new one, installs the
    // set and draws two settling frames; calling it again replaces the previous panel.
    void show(const GroupPanelSpec& s) {
        spec = s;
        entry[0] = {.kind = EntryKind::TabLevelPanel, .panel = &spec};
        sub[0] = {"k", entry};
        tab = {.label = "K", .block = 1, .colors = panel::kBlock1Colors, .subTabBarId = "kbar", .subTabs = sub};
        set = {{&tab, nullptr, nullptr}};
        for (float& v : midiCC) v = 0.0f;
        h.reset();
        h = std::make_unique<PanelHarness>(app);
        panel::setBlockTabsForTesting(&set);
        h->frame(2);
    }
    Path reset() const { return inPanel({"GLOBALTAB", "K", "kbar", "k", "reset ##k"}); }
    Path midiGui() const { return inPanel({"GLOBALTAB", "K", "kbar", "k", "midi/gui ##k"}); }
    void TearDown() override {
        // Zeroes the global knob values so none leaks into the next test.
        for (float& v : midiCC) v = 0.0f;
    }
};

// One case per panel kind: the switches a reset must clear, the overflow combo to check (null for
// none) and its value after the reset.
struct ResetCase {
    PanelKind kind;
    std::vector<bool GuiApp::*> cleared;
    int GuiApp::*overflow;
    int overflowAfter;  // -1: kept
};

TEST_F(SubPanels, AResetClearsTheGroupAndTheSwitchesOfItsKind) {
    const std::vector<ResetCase> cases = {
        {PanelKind::Adjust,
         {&GuiApp::ch1HMirror, &GuiApp::ch1VMirror, &GuiApp::ch1HFlip, &GuiApp::ch1VFlip, &GuiApp::ch1HueInvert,
          &GuiApp::ch1SaturationInvert, &GuiApp::ch1BrightInvert, &GuiApp::ch1RGBInvert, &GuiApp::ch1Solarize},
         &GuiApp::ch1GeoOverflow,
         -1},
        {PanelKind::Geo,
         {&GuiApp::fb1HMirror, &GuiApp::fb1VMirror, &GuiApp::fb1HFlip, &GuiApp::fb1VFlip, &GuiApp::fb1RotateMode},
         &GuiApp::fb1GeoOverflow,
         0},
        {PanelKind::Color,
         {&GuiApp::fb1BrightInvert, &GuiApp::fb1SaturationInvert, &GuiApp::fb1HueInvert},
         nullptr,
         -1},
        {PanelKind::MixAndKey, {}, nullptr, -1},
        {PanelKind::Filters, {}, nullptr, -1},
        {PanelKind::Lfo, {}, nullptr, -1},
    };
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        show(kindPanel(c.kind));
        ParameterGroup& g = app.group(spec.group);
        for (int k = 0; k < 16; ++k) {
            g.values[k] = 0.25f;
            g.latch[k] = true;
        }
        // Only the listed switches are raised. The mix-and-key combos, both overflows and
        // fb2HMirror get values that a reset must not touch unless the kind says so.
        for (auto f : c.cleared) app.*f = true;
        app.fb1KeyOrder = app.fb1MixType = app.fb1MixOverflow = 1;
        app.fb1KeyMode = 1;
        app.ch1GeoOverflow = 2;
        app.fb1GeoOverflow = 2;
        // fb2HMirror belongs to no panel shown here, so it stands for a switch outside the reset's
        // kind; the assignment's value, true, is kept to compare with.
        const bool otherSwitch = app.fb2HMirror = true;

        h->click(reset());
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(g.values[k], 0.0f);
            EXPECT_FALSE(g.latch[k]);
        }
        EXPECT_FALSE(g.reset) << "one-shot: never seen ticked after its frame";
        for (auto f : c.cleared) EXPECT_FALSE(app.*f);
        if (c.overflow != nullptr) {
            // With an overflow given, -1 means the set value 2 is kept: Adjust keeps
            // ch1GeoOverflow at 2, while Geo puts fb1GeoOverflow back to 0.
            EXPECT_EQ(app.*(c.overflow), c.overflowAfter < 0 ? 2 : c.overflowAfter);
        }
        EXPECT_EQ(app.fb1KeyOrder, 1) << "mix-and-key combos keep their values";
        EXPECT_EQ(app.fb1MixType, 1);
        EXPECT_EQ(app.fb1MixOverflow, 1);
        EXPECT_EQ(app.fb1KeyMode, 1);
        EXPECT_EQ(app.fb2HMirror, otherSwitch);
    }
}

// Reset, then take-over, then sliders: a reset with midi/gui on latches again
// at once every knob that stands near 0.
TEST_F(SubPanels, TakeOverComesAfterTheResetInTheSameFrame) {
    show(kindPanel(PanelKind::Lfo));
    ParameterGroup& g = app.group(spec.group);
    g.midiGui = true;
    for (int k = 0; k < 16; ++k) {
        g.values[k] = 0.7f;
        g.latch[k] = true;
    }
    midiCC[0] = 0.02f;  // within the threshold of 0
    midiCC[1] = 0.9f;   // far from 0
    // The reset sets every value to 0, and take-over then runs in the same frame. Knob 0 at 0.02
    // latches element 0, which takes 0.02; knob 1 at 0.9 is far from 0, so element 1 stays
    // unlatched at 0.
    h->click(reset());
    EXPECT_TRUE(g.latch[0]);
    EXPECT_FLOAT_EQ(g.values[0], 0.02f);
    EXPECT_FALSE(g.latch[1]);
    EXPECT_EQ(g.values[1], 0.0f);

    // Latched elements follow their knob while the sub-panel is drawn.
    midiCC[0] = -0.4f;
    h->frame();
    EXPECT_FLOAT_EQ(g.values[0], -0.4f);

    // Unticking midi/gui clears the flags in that frame.
    h->click(midiGui());
    EXPECT_FALSE(g.midiGui);
    for (int k = 0; k < 16; ++k) EXPECT_FALSE(g.latch[k]);
}

struct LumakeyCase {
    int group;
    int GuiApp::*keyMode;
};

TEST_F(SubPanels, LumakeyMakesKeyGreenAndBlueFollowKeyRed) {
    // Mix-and-key groups paired with their key-mode fields: the ch2, fb1, fb2 and final ones.
    const LumakeyCase cases[] = {
        {1, &GuiApp::ch2KeyMode}, {6, &GuiApp::fb1KeyMode}, {16, &GuiApp::fb2KeyMode}, {41, &GuiApp::finalKeyMode}};
    for (const LumakeyCase& c : cases) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE("group " + std::to_string(c.group) + " key mode " + std::to_string(mode));
            GroupPanelSpec s = kindPanel(PanelKind::MixAndKey);
            s.group = c.group;
            s.keyMode = {"key mode ##x", c.keyMode, {}};
            show(s);
            ParameterGroup& g = app.group(c.group);
            app.*(c.keyMode) = mode;
            g.values[1] = 0.3f;
            g.values[2] = -0.6f;
            g.values[3] = 0.9f;
            h->frame();
            // Key mode 0, labelled lumakey in the combo, copies element 1 into elements 2 and 3,
            // so 0.3, -0.6, 0.9 all end at 0.3. Mode 1 leaves them as set, and element 1 itself
            // never changes.
            EXPECT_FLOAT_EQ(g.values[2], mode == 0 ? 0.3f : -0.6f);
            EXPECT_FLOAT_EQ(g.values[3], mode == 0 ? 0.3f : 0.9f);
            EXPECT_FLOAT_EQ(g.values[1], 0.3f);
        }
    }
}

TEST_F(SubPanels, KeyModeComboSwitchesTheRuleInTheSameFrame) {
    show(kindPanel(PanelKind::MixAndKey));
    ParameterGroup& g = app.group(6);
    app.fb1KeyMode = 1;
    g.values[1] = 0.5f;
    g.values[2] = 0.1f;
    // Mode 1 leaves element 2 at 0.1. Choosing lumakey in the combo applies the copy in that same
    // frame, so element 2 reads 0.5 right after.
    h->frame();
    EXPECT_FLOAT_EQ(g.values[2], 0.1f);
    h->selectCombo(inPanel({"GLOBALTAB", "K", "kbar", "k", "key mode ##fb1"}), 0, "lumakey");
    EXPECT_EQ(app.fb1KeyMode, 0);
    EXPECT_FLOAT_EQ(g.values[2], 0.5f);
}

TEST_F(SubPanels, ASwitchRowCheckboxEditsItsField) {
    show(kindPanel(PanelKind::Geo));
    // rotate mode is the last switch of the Geo panel's single row of five.
    h->click(inPanel({"GLOBALTAB", "K", "kbar", "k", "rotate mode ##fb1"}));
    EXPECT_TRUE(app.fb1RotateMode);
    // Item 1 of the overflow combo, labelled "toroid", writes 1 into the field.
    h->selectCombo(inPanel({"GLOBALTAB", "K", "kbar", "k", "fb1 geo overflow"}), 1, "toroid");
    EXPECT_EQ(app.fb1GeoOverflow, 1);
}

}  // namespace
