// The three block tabs as the panel draws them: their sub-tabs and tree
// nodes, the accordion and MIDI across them, every combo and switch, the
// delay rows, the resets and the grids of BLOCK_3.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "PanelHarness.h"
#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "kit/core/log.h"
#include "panel/PanelStatics.h"
#include "panel/SubPanels.h"
#include "support/TestSupport.h"

using panelharness::inPanel;
using panelharness::PanelHarness;
using panelharness::Path;

namespace {

// Where a widget lives: its top-level tab, its sub-tab and, inside a sub-tab
// with tree nodes, its node (nullptr: at sub-tab level).
struct Where {
    // Label of the top-level tab under GLOBALTAB; subTabBar also uses it to pick the sub-tab bar
    // label that pathOf and show put between the tab and the sub-tab.
    const char* tab;
    // Sub-tab label, or nullptr for a widget that stands on the tab itself above the sub-tab bar
    // (kBlock3Row); then pathOf leaves out both the bar and the sub-tab, and show selects only the
    // tab.
    const char* sub;
    // Tree node label inside the sub-tab; show opens it, and pathOf puts it between the sub-tab
    // and the widget's label.
    const char* node = nullptr;
};

// Maps a top-level tab to the label of its sub-tab bar. Only BLOCK_1 and BLOCK_2 are tested by
// name; every other string gets BLOCK_3's bar, so a misspelt tab name yields BLOCK_3 IDs that
// match nothing instead of stopping the test here.
const char* subTabBar(const std::string& tab) {
    if (tab == "BLOCK_1") return "BLOCK1_subfolders";
    if (tab == "BLOCK_2") return "BLOCK_2 subfolders";
    return "BLOCK_3 subfolders";
}

// Builds the harness label path window, GLOBALTAB, tab, [sub-tab bar, sub-tab], [node], [label],
// in the order the panel pushes those IDs. Example: pathOf(kFb1Geo, "h mirror ##fb1") gives
// {kPanelTitle, GLOBALTAB, BLOCK_1, BLOCK1_subfolders, fb1 parameters, fb1 geo, h mirror ##fb1};
// with no label the path ends at the node, the sub-tab or the tab.
Path pathOf(const Where& w, const std::string& label = {}) {
    Path p = inPanel({"GLOBALTAB", w.tab});
    // The bar and the sub-tab go in together: a widget on the tab's own row has neither on its ID
    // stack.
    if (w.sub != nullptr) {
        p.push_back(subTabBar(w.tab));
        p.push_back(w.sub);
    }
    if (w.node != nullptr) p.push_back(w.node);
    // An empty label means the caller wants the container itself, as show does when it clicks a
    // node.
    if (!label.empty()) p.push_back(label);
    return p;
}

// Every text the panel renders in one frame (visible parts of labels, in
// drawing order), through Dear ImGui's own text log. The log ends when the
// panel window ends and goes to the clipboard, which is caught here.
class ShownText {
public:
    // Adds a NewFramePost hook to the panel context, so it can only be built once the harness has
    // set that context up (SetUp builds it after the harness). The hook fires every frame but logs
    // only while armed_ is set.
    explicit ShownText(GuiApp& app) : app_(app) {
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_NewFramePost;
        hook.Callback = &ShownText::onNewFrame;
        hook.UserData = this;
        hookId_ = ImGui::AddContextHook(app_.panelGui.context(), &hook);
    }
    // The panel context is made current before the hook is removed; TearDown resets this object
    // before the harness, so the context still exists here.
    ~ShownText() {
        ImGui::SetCurrentContext(app_.panelGui.context());
        ImGui::RemoveContextHook(app_.panelGui.context(), hookId_);
    }
    ShownText(const ShownText&) = delete;
    ShownText& operator=(const ShownText&) = delete;

    // Runs one frame and returns all the text it logged. The clipboard setter and its user data
    // are swapped for catchText around the frame, so the log that the hook opens and the panel
    // window closes lands in text_; both are put back afterwards, so other frames keep the
    // previous handler.
    std::string nextFrame(PanelHarness& h) {
        ImGui::SetCurrentContext(app_.panelGui.context());
        ImGuiIO& io = ImGui::GetIO();
        auto* const previousFn = io.SetClipboardTextFn;
        void* const previousData = io.ClipboardUserData;
        io.SetClipboardTextFn = &ShownText::catchText;
        io.ClipboardUserData = this;
        // catchText appends, so text from an earlier call is dropped before the frame.
        text_.clear();
        // Set before the frame so the hook, which runs inside it right after NewFrame, starts the
        // log from the first widget on.
        armed_ = true;
        h.frame();
        // Disarmed at once so frames run by other calls log nothing.
        armed_ = false;
        // The context is made current again after the frame before the clipboard fields are
        // restored, as the harness does before each of its own Dear ImGui calls.
        ImGui::SetCurrentContext(app_.panelGui.context());
        io.SetClipboardTextFn = previousFn;
        io.ClipboardUserData = previousData;
        return text_;
    }

private:
    // Runs after NewFrame of every frame of the panel context; only the frame run by nextFrame
    // starts a log.
    static void onNewFrame(ImGuiContext*, ImGuiContextHook* hook) {
        auto* self = static_cast<ShownText*>(hook->UserData);
        // Depth 0: logging must not open any tree node by itself.
        if (self->armed_) ImGui::LogToClipboard(0);
    }
    // Appends rather than assigns, so if the log is flushed more than once in a frame every piece
    // is kept, in order.
    static void catchText(void* self, const char* text) { static_cast<ShownText*>(self)->text_ += text; }

    GuiApp& app_;
    ImGuiID hookId_ = 0;
    // True only during the frame that nextFrame runs.
    bool armed_ = false;
    // Text caught from the log for the current nextFrame call.
    std::string text_;
};

// Every widget and text the block tabs draw, in drawing order, as the panel
// hands them to Dear ImGui.
struct SeenWidget {
    // Decides which of the other fields describe prints: range and format for sliders, items for
    // combos, only the label for checkboxes and buttons.
    panel::WidgetKind kind;
    std::string label;
    // Address the widget edits, compared by identity and named through FieldNames; nullptr for
    // widgets tied to no field.
    const void* target;
    // Slider range as the panel passed it, printed with %g so it matches the table's numbers.
    float min, max;
    // Slider format; "" when the panel passed none.
    std::string format;
    // Combo entries, copied so they can be compared after the frame.
    std::vector<std::string> items;
    // Width the panel asked for, checked against an eighth of the window in the grid test.
    float width;
};

// Keeps only the texts, in drawing order with their blanks, so headings and captions can be
// compared whole with EXPECT_EQ.
std::vector<std::string> textsOf(const std::vector<SeenWidget>& widgets) {
    std::vector<std::string> t;
    for (const SeenWidget& w : widgets)
        if (w.kind == panel::WidgetKind::Text) t.push_back(w.label);
    return t;
}

// Registers itself as the panel's widget watcher for its whole life and unregisters in the
// destructor, so the panel never calls it after it is gone. It is a fixture member, so it records
// every frame of a test unless cleared.
class WidgetLog : public panel::WidgetWatcher {
public:
    WidgetLog() { panel::setWidgetWatcherForTesting(this); }
    ~WidgetLog() override { panel::setWidgetWatcherForTesting(nullptr); }
    WidgetLog(const WidgetLog&) = delete;
    WidgetLog& operator=(const WidgetLog&) = delete;

    // Copies every field the panel hands over; a null format becomes "" and the items become owned
    // strings, so the record does not depend on the panel's storage after the frame.
    void drawn(const panel::DrawnWidget& w) override {
        widgets_.push_back({w.kind, w.label, w.target, w.min, w.max, w.format != nullptr ? w.format : "",
                            std::vector<std::string>(w.items.begin(), w.items.end()), w.width});
    }
    // What the next frame draws.
    std::vector<SeenWidget> nextFrame(PanelHarness& h) {
        // Cleared first so only widgets of this one frame are returned.
        widgets_.clear();
        h.frame();
        return widgets_;
    }
    // Lets a test run a frame by other means (a direct ActivateItem, shown()) and still read only
    // that frame's widgets through texts().
    void clear() { widgets_.clear(); }
    // The texts drawn since the last clear, blanks and all.
    std::vector<std::string> texts() const { return textsOf(widgets_); }

private:
    std::vector<SeenWidget> widgets_;
};

// Do `texts` appear in `shown` in this order?
::testing::AssertionResult inOrder(const std::string& shown, const std::vector<std::string>& texts) {
    // Position just past the previous match; each text is searched from there, so the texts must
    // appear in order and without overlap, and a text listed twice must appear twice. Example: in
    // "ab ab" the list {"ab", "b"} finds "ab" at 0, moves to 2 and finds "b" at 4.
    std::size_t at = 0;
    for (const std::string& t : texts) {
        const std::size_t found = shown.find(t, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << t << "\" not found in order in:\n" << shown;
        at = found + t.size();
    }
    return ::testing::AssertionSuccess();
}

// Members are built in declaration order and destroyed in reverse: the data root and console
// capture exist before the GuiApp and outlive it, and WidgetLog registers once the app exists.
struct BlockTabs : ::testing::Test {
    // Temporary data folder for the whole test, outliving the app.
    testsupport::TempDataRoot root;
    kit::ConsoleCapture console;
    GuiApp app;
    // Built in SetUp rather than as a member so it can be made after the app and destroyed in
    // TearDown before the app.
    std::unique_ptr<PanelHarness> h;
    // Needs the panel context that the harness sets up, so it is made after h and reset before it.
    std::unique_ptr<ShownText> text;
    WidgetLog widgets;

    void SetUp() override {
        // midiCC is global and outlives each test, so all knobs start at zero here and are zeroed
        // again in TearDown, keeping one test's MIDI values out of the next.
        for (float& v : midiCC) v = 0.0f;
        // The harness resets the panel statics and sets up the panel's Dear ImGui context;
        // ShownText needs that context, so it follows.
        h = std::make_unique<PanelHarness>(app);
        text = std::make_unique<ShownText>(app);
        // The first frame gives the control window its stored geometry; a second lets the layout
        // settle before a test clicks anything.
        h->frame(2);
    }
    void TearDown() override {
        // ShownText removes its hook from the context while the harness still holds it; the
        // harness then restores the previous window and clears the test hooks.
        text.reset();
        h.reset();
        for (float& v : midiCC) v = 0.0f;
    }

    // Shows the tab, the sub-tab and the node, so that its contents are drawn
    // from the next frame on.
    void show(const Where& w) {
        // selectTab runs two frames, so the sub-tab bar inside the tab has been drawn before the
        // sub-tab is selected.
        h->selectTab(inPanel({"GLOBALTAB", w.tab}));
        if (w.sub != nullptr) h->selectTab(inPanel({"GLOBALTAB", w.tab, subTabBar(w.tab), w.sub}));
        if (w.node != nullptr) {
            const Path node = pathOf(w);
            // A click toggles the node, so it is clicked only when closed; a node left open by an
            // earlier step is kept open.
            if (!h->nodeOpen(node)) h->click(node);
            // Two frames because contents appear only from the frame after the click, and the
            // accordion may close another node in between.
            h->frame(2);
        }
    }
    // Text logged by one new frame of the panel.
    std::string shown() { return text->nextFrame(*h); }
};

// ---- sub-tabs and tree nodes -------------------------------------------------

struct TabLayout {
    // Top-level tab whose sub-tab bar is checked.
    const char* tab;
    // Expected sub-tab labels in the order the bar holds them.
    std::vector<std::string> subTabs;
};

// Reads each tab's name from the bar in the bar's own order, which is the order the tabs were
// submitted.
std::vector<std::string> tabNames(const ImGuiTabBar& bar) {
    std::vector<std::string> names;
    for (const ImGuiTabItem& t : bar.Tabs) names.emplace_back(bar.GetTabName(&t));
    return names;
}

TEST_F(BlockTabs, EachTabShowsItsSubTabsInOrder) {
    const TabLayout layouts[] = {
        {"BLOCK_1", {"ch1 adjust", "ch2 mix and key", "ch2 adjust", "ch1 and ch2 lfo", "fb1 parameters", "fb1 lfo"}},
        {"BLOCK_2", {"BLOCK_2 input adjust", "BLOCK_2 input adjust lfo", "fb2 parameters", "fb2 lfo"}},
        {"BLOCK_3",
         {"B_1 parameters", "B_1 lfo", "B_2 parameters", "B_2 lfo", "matrix mixer", "final mix and key", "mix lfo"}},
    };
    for (const TabLayout& l : layouts) {
        SCOPED_TRACE(l.tab);
        // The sub-tab bar exists in TabBars only after its tab has been drawn, so the tab is
        // selected first.
        h->selectTab(inPanel({"GLOBALTAB", l.tab}));
        // The bar's ID is the hash of its label under GLOBALTAB and the tab, the same value the
        // panel's BeginTabBar pushes.
        ImGuiTabBar* bar = h->context().TabBars.GetByKey(h->id(inPanel({"GLOBALTAB", l.tab, subTabBar(l.tab)})));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(tabNames(*bar), l.subTabs);
        // Only BLOCK_3, whose seven sub-tabs need more room, asks for scrolling; the other two
        // keep the default fitting policy.
        EXPECT_EQ(bar->Flags & ImGuiTabBarFlags_FittingPolicyMask_, std::string(l.tab) == "BLOCK_3"
                                                                        ? ImGuiTabBarFlags_FittingPolicyScroll
                                                                        : ImGuiTabBarFlags_FittingPolicyDefault_);
        // Each sub-tab in turn must become the bar's selected tab when pressed.
        for (const std::string& sub : l.subTabs) {
            h->selectTab(inPanel({"GLOBALTAB", l.tab, subTabBar(l.tab), sub}));
            EXPECT_TRUE(h->tabSelected(inPanel({"GLOBALTAB", l.tab, subTabBar(l.tab)}), sub)) << sub;
        }
    }
}

struct NodeLayout {
    // Only tab and sub-tab are set; the nodes are listed below.
    Where sub;  // tab and sub-tab
    // Node labels in panel order, "##" suffixes included, since they are part of the IDs.
    std::vector<std::string> nodes;
    // Accordion number of the first node; the following nodes count up by one. Example: fb1
    // parameters starts at 3, so fb1 geo is 4 and fb1 geometrical animations is 7.
    int firstNumber;
};

// The numbers run without gap from 0 to 39: each firstNumber is the previous one plus the previous
// row's node count, e.g. 3 + 5 = 8 for fb1 lfo and 21 + 3 = 24 for B_1 lfo.
const NodeLayout kNodeLayouts[] = {
    {{"BLOCK_1", "ch1 and ch2 lfo"}, {"ch1 adjust lfo", "ch2 mix and key lfo", "ch2 adjust lfo"}, 0},
    {{"BLOCK_1", "fb1 parameters"},
     {"fb1 mix and key", "fb1 geo", "fb1 color", "fb1 filters", "fb1 geometrical animations"},
     3},
    {{"BLOCK_1", "fb1 lfo"}, {"fb1 mix and key lfo", "fb1 geo lfo 1", "fb1 geo lfo 2", "fb1 color lfo"}, 8},
    {{"BLOCK_2", "fb2 parameters"},
     {"fb2 mix and key", "fb2 geo", "fb2 color", "fb2 filters", "fb2 geometrical animations ##fb2"},
     12},
    {{"BLOCK_2", "fb2 lfo"}, {"fb2 mix and key lfo", "fb2 geo lfo 1", "fb2 geo lfo 2", "fb2 color lfo"}, 17},
    {{"BLOCK_3", "B_1 parameters"}, {"B_1 geometry", "B_1 color eq", "B_1 filters"}, 21},
    {{"BLOCK_3", "B_1 lfo"},
     {"B_1 geo lfo 1", "B_1 geo lfo 2", "B_1 color eq lfo 1", "B_1 color eq lfo 2", "B_1 color eq lfo 3"},
     24},
    {{"BLOCK_3", "B_2 parameters"}, {"B_2 geo", "B_2 color eq", "B_2 filters"}, 29},
    {{"BLOCK_3", "B_2 lfo"},
     {"B_2 geo lfo 1", "B_2 geo lfo 2", "B_2 color eq lfo 1", "B_2 color eq lfo 2", "B_2 color eq lfo 3"},
     32},
    {{"BLOCK_3", "mix lfo"}, {"matrix mixer lfo 1", "matrix mixer lfo 2", "final mix and key lfo"}, 37},
};

// Cuts the label at "##", the part Dear ImGui hides; a label without "##" comes back whole because
// find gives npos. Example: "fb2 geometrical animations ##fb2" gives "fb2 geometrical animations "
// with its trailing blank.
std::string visible(const std::string& label) {
    return label.substr(0, label.find("##"));
}

// The nodes stand in panel order under their labels, and opening one makes
// its number the accordion's open node.
TEST_F(BlockTabs, TreeNodesComeInOrderWithTheirAccordionNumbers) {
    // The first number in the layout and one more per node are checked against the panel's global
    // openTreeNode after each click.
    for (const NodeLayout& l : kNodeLayouts) {
        SCOPED_TRACE(std::string(l.sub.tab) + " / " + l.sub.sub);
        // Shows the sub-tab only (node is nullptr), so the first frame lists the node headers.
        show(l.sub);
        std::vector<std::string> headers;
        // The text log writes a tree node header as its visible label after "> ".
        for (const std::string& n : l.nodes) headers.push_back("> " + visible(n));
        EXPECT_TRUE(inOrder(shown(), headers));
        int number = l.firstNumber;
        for (const std::string& n : l.nodes) {
            const Path node = pathOf(l.sub, n);
            // Each click opens the next node; the accordion closes the one opened before it.
            h->click(node);
            EXPECT_TRUE(h->nodeOpen(node)) << n;
            // openTreeNode holds the accordion number of the node opened last.
            EXPECT_EQ(panel::openTreeNode, number) << n;
            ++number;
        }
    }
}

// Tab-level groups and the rows above the nodes, as a performer reads them.
TEST_F(BlockTabs, SubTabsShowTheirRowsAndGroupsInOrder) {
    // Where the rows are and texts that must appear in this order; they form a subsequence of the
    // frame's text, not all of it.
    struct Case {
        Where where;
        std::vector<std::string> texts;
    };
    // Texts may end with blanks (such as "input " or the padded fb2 delay time) because the log
    // copies visible labels with their blanks.
    const Case cases[] = {
        {{"BLOCK_1", "ch1 adjust"},
         {"input1", "input ", "midi/gui", "reset", "x <->", "z <->", "filters boost", "y <->", "sharp rad",
          "geo overflow clamp", "h mirror", "v mirror", "h flip", "v flip", "hue invert", "sat invert", "bri invert",
          "rgb invert", "solarize"}},
        {{"BLOCK_1", "ch2 mix and key"},
         {"input2", "input ", "key order ch1->ch2", "linear fade", "mix type", "clamp", "overflow", "key red",
          "key blue", "key threshold", "mix", "lumakey", "key mode", "key green", "key value color", "key soft"}},
        {{"BLOCK_1", "fb1 parameters"}, {"{ 1 } fb1 delay time", "[ fb1 framebuffer clear ]", "> fb1 mix and key"}},
        {{"BLOCK_2", "BLOCK_2 input adjust"},
         {"input2", "input ", "midi/gui", "x <->", "filters boost", "geo overflow clamp", "h mirror", "solarize"}},
        {{"BLOCK_2", "BLOCK_2 input adjust lfo"},
         {"midi/gui", "reset", "x <-> a", "y <-> a", "kaleid sli a", "x <-> r", "kaleid sli r"}},
        {{"BLOCK_2", "fb2 parameters"},
         {"{ 1 } fb2 delay time     ", "[ fb2 framebuffer clear ]", "> fb2 mix and key"}},
        {{"BLOCK_3", "final mix and key"},
         {"midi/gui", "reset", "linear fade", "mix type", "clamp", "overflow", "key red", "key blue", "key threshold",
          "mix", "lumakey", "key mode", "key green", "key value color", "key soft"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where.tab) + " / " + c.where.sub);
        show(c.where);
        // One frame's text after show, searched in order.
        EXPECT_TRUE(inOrder(shown(), c.texts));
    }
    // BLOCK_3's order-and-reset row stands above its sub-tabs; the final mix
    // has no key order combo of its own.
    const std::string s = shown();
    // The row's combo and reset come before the first sub-tab label, so they stand above the
    // sub-tab bar.
    EXPECT_TRUE(inOrder(s, {"{ BLOCK_1->BLOCK_2 }  final mix order", "[ reset BLOCK_3 ]", "B_1 parameters"}));
    // No "key order" text anywhere in the whole BLOCK_3 frame.
    EXPECT_EQ(s.find("key order"), std::string::npos);
}

// ---- every widget against the reviewed table --------------------------------------

// The fields the block tabs edit besides the groups' elements, by name.
struct NamedField {
    // Member name, spelled exactly as in GuiApp, used in the widget table's field column.
    const char* name;
    // Captureless function that gives the member's address in the app passed in, so one constant
    // table serves any GuiApp instance.
    const void* (*address)(const GuiApp&);
};
// #f turns the argument into its name string, and the lambda, having no captures, converts to the
// plain function pointer NamedField holds.
#define FIELD(f)                                                \
    NamedField {                                                \
#f, [](const GuiApp& a) -> const void* { return &a.f; } \
    }
// clang-format off
const NamedField kDiscreteFields[] = {
    FIELD(ch1Source), FIELD(ch2Source), FIELD(block2InputSource), FIELD(fb1DelayTime),
    FIELD(clearFb1DelayRequest), FIELD(fb2DelayTime), FIELD(clearFb2DelayRequest), FIELD(ch1GeoOverflow),
    FIELD(ch1HMirror), FIELD(ch1VMirror), FIELD(ch1HFlip), FIELD(ch1VFlip), FIELD(ch1HueInvert),
    FIELD(ch1SaturationInvert), FIELD(ch1BrightInvert), FIELD(ch1RGBInvert), FIELD(ch1Solarize),
    FIELD(ch2GeoOverflow), FIELD(ch2HMirror), FIELD(ch2VMirror), FIELD(ch2HFlip), FIELD(ch2VFlip),
    FIELD(ch2HueInvert), FIELD(ch2SaturationInvert), FIELD(ch2BrightInvert), FIELD(ch2RGBInvert),
    FIELD(ch2Solarize), FIELD(block2InputGeoOverflow), FIELD(block2InputHMirror),
    FIELD(block2InputVMirror), FIELD(block2InputHFlip), FIELD(block2InputVFlip),
    FIELD(block2InputHueInvert), FIELD(block2InputSaturationInvert), FIELD(block2InputBrightInvert),
    FIELD(block2InputRGBInvert), FIELD(block2InputSolarize), FIELD(ch2KeyOrder), FIELD(ch2MixType),
    FIELD(ch2MixOverflow), FIELD(ch2KeyMode), FIELD(fb1KeyOrder), FIELD(fb1MixType),
    FIELD(fb1MixOverflow), FIELD(fb1KeyMode), FIELD(fb2KeyOrder), FIELD(fb2MixType),
    FIELD(fb2MixOverflow), FIELD(fb2KeyMode), FIELD(fb1GeoOverflow), FIELD(fb1HMirror),
    FIELD(fb1VMirror), FIELD(fb1HFlip), FIELD(fb1VFlip), FIELD(fb1RotateMode), FIELD(fb2GeoOverflow),
    FIELD(fb2HMirror), FIELD(fb2VMirror), FIELD(fb2HFlip), FIELD(fb2VFlip), FIELD(fb2RotateMode),
    FIELD(fb1HueInvert), FIELD(fb1SaturationInvert), FIELD(fb1BrightInvert), FIELD(fb2HueInvert),
    FIELD(fb2SaturationInvert), FIELD(fb2BrightInvert), FIELD(b1Hypercube), FIELD(b1DancingLine),
    FIELD(b1Septagram), FIELD(b1LissajousBall), FIELD(b2Hypercube), FIELD(b2DancingLine),
    FIELD(b2Septagram), FIELD(b2LissajousBall), FIELD(block1GeoOverflow), FIELD(block1HMirror),
    FIELD(block1VMirror), FIELD(block1HFlip), FIELD(block1VFlip), FIELD(block1RotateMode),
    FIELD(block1ColorizeSwitch), FIELD(block1ColorizeHSB_RGB), FIELD(block2GeoOverflow),
    FIELD(block2HMirror), FIELD(block2VMirror), FIELD(block2HFlip), FIELD(block2VFlip),
    FIELD(block2RotateMode), FIELD(block2ColorizeSwitch), FIELD(block2ColorizeHSB_RGB),
    FIELD(matrixMixType), FIELD(matrixMixOverflow), FIELD(finalKeyOrder), FIELD(finalMixType),
    FIELD(finalMixOverflow), FIELD(finalKeyMode),
};
// clang-format on
#undef FIELD

// "ch1Adjust[3]", "ch1Adjust.midiGui", "ch1HMirror" ... for an address in `app`.
class FieldNames {
public:
    // Maps every address the block tabs may edit to a readable name: for each group its 16 values
    // as key[k] plus key.midiGui and key.reset, then each discrete field by member name. Example:
    // element 3 of the group keyed "ch1Adjust" is named "ch1Adjust[3]".
    explicit FieldNames(const GuiApp& app) {
        for (const GroupInfo& g : kGroups) {
            // g.member is a pointer to a ParameterGroup member of GuiApp, applied to the app given
            // here.
            const ParameterGroup& group = app.*(g.member);
            const std::string key(g.key);
            for (int k = 0; k < 16; ++k) names_[&group.values[k]] = key + "[" + std::to_string(k) + "]";
            names_[&group.midiGui] = key + ".midiGui";
            names_[&group.reset] = key + ".reset";
        }
        // Discrete fields are added after the groups; an address already present would get the
        // later name.
        for (const NamedField& f : kDiscreteFields) names_[f.address(app)] = f.name;
    }
    // nullptr gives "-", the same as a null field in the table, and an address not in the map
    // gives "(unnamed field)", so a widget tied to an unlisted field shows as a differing row.
    std::string of(const void* address) const {
        if (address == nullptr) return "-";
        const auto it = names_.find(address);
        return it != names_.end() ? it->second : "(unnamed field)";
    }

private:
    std::map<const void*, std::string> names_;
};

// %g with its default six significant digits, used for both the table's doubles and the widgets'
// floats so both print alike. Example: 0.1f widened to double prints "0.1", 120 prints "120", 1
// prints "1".
std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

// A "|" goes before an item only once something follows "[": {"a", "b"} gives "[a|b]", an empty
// list "[]".
std::string itemList(const std::vector<std::string>& items) {
    std::string s = "[";
    for (const std::string& i : items) s += (s.size() > 1 ? "|" : "") + i;
    return s + "]";
}

// One line per widget, the same for the table's rows and the drawn widgets:
// kind, label in quotes (blanks count), field, then range and format or items.
std::string describe(const std::string& kind, const std::string& label, const std::string& field) {
    return kind + " \"" + label + "\" " + field;
}
// Drawn widget to the same one-line form as a table row, so the two lists compare as strings.
std::string describe(const SeenWidget& w, const FieldNames& names) {
    using panel::WidgetKind;
    const std::string field = names.of(w.target);
    switch (w.kind) {
        case WidgetKind::Slider:
        case WidgetKind::IntSlider:
            // Range as min..max, then the format, e.g. slider "x" f 0..1 %.3f.
            return describe(w.kind == WidgetKind::Slider ? "slider" : "int slider", w.label, field) + " " +
                   number(w.min) + ".." + number(w.max) + " " + w.format;
        case WidgetKind::Checkbox:
            return describe("checkbox", w.label, field);
        case WidgetKind::Combo:
            return describe("combo", w.label, field) + " " + itemList(w.items);
        case WidgetKind::Button:
            return describe("button", w.label, field);
        case WidgetKind::Text:
            // Texts leave the switch and are written as text "label"; describeWidgets never passes
            // them here.
            break;
    }
    // Also reached by any kind the switch does not list.
    return "text \"" + w.label + "\"";
}
// A table row is a JSON array: kind, label, field name or null, then min, max and format for
// sliders, or the item list for combos.
std::string describe(const nlohmann::json& row) {
    const std::string kind = row.at(0);
    // A null field prints as "-", matching FieldNames::of(nullptr).
    const std::string field = row.at(2).is_null() ? "-" : row.at(2).get<std::string>();
    std::string s = describe(kind, row.at(1), field);
    if (kind == "slider" || kind == "int slider")
        s += " " + number(row.at(3).get<double>()) + ".." + number(row.at(4).get<double>()) + " " +
             row.at(5).get<std::string>();
    if (kind == "combo") s += " " + itemList(row.at(3).get<std::vector<std::string>>());
    return s;
}

// Concatenates rows in the order given: tab header, sub-tab widgets, then the open node's widgets,
// the order one frame draws them.
std::vector<std::string> describeRows(std::initializer_list<const nlohmann::json*> lists) {
    std::vector<std::string> rows;
    for (const nlohmann::json* list : lists)
        for (const nlohmann::json& row : *list) rows.push_back(describe(row));
    return rows;
}

// Leaves texts out, so only controls are compared against the table.
std::vector<std::string> describeWidgets(const std::vector<SeenWidget>& drawn, const FieldNames& names) {
    std::vector<std::string> rows;
    for (const SeenWidget& w : drawn)
        if (w.kind != panel::WidgetKind::Text) rows.push_back(describe(w, names));
    return rows;
}

// Row by row, naming every row that differs.
::testing::AssertionResult sameRows(const std::vector<std::string>& expected, const std::vector<std::string>& drawn) {
    // Equal lists pass with no message; otherwise each differing index is printed with both sides.
    if (expected == drawn) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << expected.size() << " widgets in the table, " << drawn.size() << " drawn\n";
    // The longer length is walked, so extra rows on either side show against "(none)". One
    // inserted or missing widget shifts every later row, so all of them are listed.
    const std::size_t n = std::max(expected.size(), drawn.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string e = i < expected.size() ? expected[i] : "(none)";
        const std::string d = i < drawn.size() ? drawn[i] : "(none)";
        if (e != d) failure << "  row " << i << ": table " << e << "\n         drawn " << d << "\n";
    }
    return failure;
}

// The reviewed table of every widget the block tabs draw, by tab, sub-tab and
// tree node, in drawing order. It is kept by hand, apart from the panel's own
// tables, so that a slip in either one shows here.
nlohmann::json readWidgetTable() {
    // PANEL_FIXTURES is a directory path given to the build. A missing file leaves the stream
    // empty, and parsing empty input throws, which fails the test.
    std::ifstream in(PANEL_FIXTURES "/block_tab_widgets.json");
    return nlohmann::json::parse(in);
}

// Each sub-tab is shown and, where it holds tree nodes, each node is opened in
// turn; what one frame then draws must be the table's rows: the tab's own row,
// the sub-tab's rows, the open node's contents.
TEST_F(BlockTabs, EveryWidgetIsDrawnAsTheReviewedTableSays) {
    // Table shape: "tabs" holds tab, header and subTabs; each sub-tab holds subTab, widgets and
    // nodes; each node holds node, widgets and number.
    const nlohmann::json table = readWidgetTable();
    const FieldNames names(app);
    // Every group is among those checked: its midi/gui switch was drawn.
    std::set<const void*> targetsDrawn;
    // Shows the place, runs one frame and compares what it drew with the expected rows.
    auto check = [&](const Where& where, const std::vector<std::string>& expected) {
        // where.sub is never null here, since every checked place comes from a sub-tab in the
        // table.
        SCOPED_TRACE(std::string(where.tab) + " / " + where.sub + " / " + (where.node != nullptr ? where.node : ""));
        show(where);
        const std::vector<SeenWidget> drawn = widgets.nextFrame(*h);
        EXPECT_TRUE(sameRows(expected, describeWidgets(drawn, names)));
        // Texts and buttons add their targets too, including nullptr; only the groups' midiGui
        // addresses are looked up later.
        for (const SeenWidget& w : drawn) targetsDrawn.insert(w.target);
    };
    for (const nlohmann::json& tab : table.at("tabs")) {
        const std::string tabLabel = tab.at("tab");
        for (const nlohmann::json& sub : tab.at("subTabs")) {
            const std::string subLabel = sub.at("subTab");
            const nlohmann::json& nodes = sub.at("nodes");
            // A sub-tab with no nodes is checked once: the tab's header rows plus its own widgets.
            if (nodes.empty()) {
                // Where keeps only pointers; tabLabel and subLabel outlive each check call inside
                // this loop, so they stay valid.
                check({tabLabel.c_str(), subLabel.c_str()}, describeRows({&tab.at("header"), &sub.at("widgets")}));
                continue;
            }
            // Nodes are opened one at a time; opening one closes the last, so each frame draws one
            // node's contents.
            for (const nlohmann::json& node : nodes) {
                const std::string nodeLabel = node.at("node");
                check({tabLabel.c_str(), subLabel.c_str(), nodeLabel.c_str()},
                      describeRows({&tab.at("header"), &sub.at("widgets"), &node.at("widgets")}));
                // After show, the accordion number must be the node's number from the table.
                EXPECT_EQ(panel::openTreeNode, node.at("number").get<int>()) << nodeLabel;
            }
        }
    }
    // A group whose midiGui switch was never drawn has no sub-panel in the table, so this checks
    // all kGroupCount groups are covered.
    for (int g = 0; g < kGroupCount; ++g) EXPECT_TRUE(targetsDrawn.contains(&app.group(g).midiGui)) << "group " << g;
}

// ---- accordion and MIDI over the real tables -------------------------------------

// Raises every group's reset, runs a frame (or a click), and returns the
// groups whose sub-panel was drawn in it (their reset was consumed).
std::vector<int> drawnIn(GuiApp& app, const std::function<void()>& frame) {
    // A sub-panel lowers its group's reset flag when it draws it, so groups still flagged after
    // the frame were not drawn.
    for (int g = 0; g < kGroupCount; ++g) app.group(g).reset = true;
    frame();
    std::vector<int> drawn;
    for (int g = 0; g < kGroupCount; ++g) {
        // Flags are lowered again for every group, so the next call starts from a clean state.
        if (!app.group(g).reset) drawn.push_back(g);
        app.group(g).reset = false;
    }
    return drawn;
}

using Groups = std::vector<int>;
// Group indices, the same ones the header-row test lists: 6 fb1 mix and key, 7 fb1 geo, 18 fb2
// color, 24 B_1 geometry, 34 B_2 filters.
constexpr int kFb1MixAndKey = 6, kFb1Geo1 = 7, kBlock1Geo = 24, kBlock2Filters = 34, kFb2Color1 = 18;

TEST_F(BlockTabs, OpeningANodeClosesTheOneOpenBefore) {
    const Where mix{"BLOCK_1", "fb1 parameters", "fb1 mix and key"};
    const Where geo{"BLOCK_1", "fb1 parameters", "fb1 geo"};
    show(mix);
    // With its node open, the sub-tab draws only the fb1 mix and key group.
    EXPECT_EQ(drawnIn(app, [&] { h->frame(); }), Groups{kFb1MixAndKey});

    // The later node opens: no contents in the frame of the click, the earlier
    // one closes in the next frame.
    EXPECT_EQ(drawnIn(app, [&] { h->click(pathOf(geo)); }), Groups{kFb1MixAndKey});
    EXPECT_EQ(drawnIn(app, [&] { h->frame(); }), Groups{kFb1Geo1});
    // Only the later node stays open after that second frame.
    EXPECT_FALSE(h->nodeOpen(pathOf(mix)));

    // The earlier node opens: the later one closes in the same frame.
    EXPECT_EQ(drawnIn(app, [&] { h->click(pathOf(mix)); }), Groups{});
    EXPECT_FALSE(h->nodeOpen(pathOf(geo)));
    // From the next frame on only the reopened node draws.
    EXPECT_EQ(drawnIn(app, [&] { h->frame(); }), Groups{kFb1MixAndKey});
}

TEST_F(BlockTabs, ANodeOutOfSightClosesWhenItsHeaderIsNextDrawn) {
    const Where geometry{"BLOCK_3", "B_1 parameters", "B_1 geometry"};
    const Where filters{"BLOCK_3", "B_2 parameters", "B_2 filters"};
    const Where color{"BLOCK_2", "fb2 parameters", "fb2 color"};
    show(geometry);
    // B_1 geometry (accordion number 21) opens and draws group 24.
    EXPECT_EQ(drawnIn(app, [&] { h->frame(); }), Groups{kBlock1Geo});

    // Another sub-tab of the same tab.
    show({"BLOCK_3", "B_2 parameters"});
    // Opening B_2 filters (number 29 + 2 = 31) draws nothing in the click frame.
    EXPECT_EQ(drawnIn(app, [&] { h->click(pathOf(filters)); }), Groups{}) << "contents from the next frame";
    EXPECT_EQ(drawnIn(app, [&] { h->frame(); }), Groups{kBlock2Filters});
    // B_1 geometry's header is out of sight, so its number 21 waits in treeNodeToClose.
    EXPECT_EQ(panel::treeNodeToClose, 21);
    show({"BLOCK_3", "B_1 parameters"});
    // Drawing its header again closes it and clears the pending number to -1; B_2 filters stays
    // the open node.
    EXPECT_FALSE(h->nodeOpen(pathOf(geometry)));
    EXPECT_EQ(panel::treeNodeToClose, -1);
    EXPECT_EQ(panel::openTreeNode, 31);

    // Another tab.
    show({"BLOCK_2", "fb2 parameters"});
    EXPECT_EQ(drawnIn(app, [&] { h->click(pathOf(color)); }), Groups{});
    // fb2 color is 12 + 2 = 14 and draws group 18 from the next frame.
    EXPECT_EQ(drawnIn(app, [&] { h->frame(); }), Groups{kFb2Color1});
    // B_2 filters, number 31, sits on BLOCK_3, which is not drawn, so it stays pending.
    EXPECT_EQ(panel::treeNodeToClose, 31) << "B_2 filters waits for its tab";
    show({"BLOCK_3", "B_2 parameters"});
    EXPECT_FALSE(h->nodeOpen(pathOf(filters)));
    EXPECT_EQ(panel::treeNodeToClose, -1);
    // The pending close is done, and fb2 color, number 14, remains the open node.
    EXPECT_EQ(panel::openTreeNode, 14);
}

// With every group on MIDI, the knobs reach the one group drawn in a frame:
// the open node's, or the one at sub-tab level.
TEST_F(BlockTabs, MidiReachesOnlyTheGroupDrawn) {
    // Every group listens to MIDI and starts at 0.3, close to the knobs' 0.31.
    for (int g = 0; g < kGroupCount; ++g) {
        app.group(g).midiGui = true;
        for (float& v : app.group(g).values) v = 0.3f;
    }
    for (float& v : midiCC) v = 0.31f;
    // Clears latch[0] of every group, runs one frame and returns the groups that latched in it,
    // i.e. those processed by MIDI in that frame.
    auto latchedInNextFrame = [&] {
        for (int g = 0; g < kGroupCount; ++g) app.group(g).latch[0] = false;
        h->frame();
        Groups latched;
        for (int g = 0; g < kGroupCount; ++g)
            if (app.group(g).latch[0]) latched.push_back(g);
        return latched;
    };
    struct Step {
        // A place to show and the one group expected to latch there: the open node's group, or the
        // sub-tab's own group.
        Where where;
        int group;
    };
    // Group numbers as in the header-row test, e.g. 25 B_1 color eq, 40 matrix mixer, 4 ch2 mix
    // and key lfo.
    const Step steps[] = {
        {{"BLOCK_3", "B_1 parameters", "B_1 color eq"}, 25},
        {{"BLOCK_3", "matrix mixer"}, 40},
        {{"BLOCK_3", "final mix and key"}, 41},
        {{"BLOCK_2", "BLOCK_2 input adjust lfo"}, 15},
        {{"BLOCK_3", "mix lfo", "matrix mixer lfo 1"}, 42},
        {{"BLOCK_3", "B_2 lfo", "B_2 color eq lfo 3"}, 39},
        {{"BLOCK_1", "ch1 and ch2 lfo", "ch2 mix and key lfo"}, 4},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.where.tab) + " / " + s.where.sub);
        show(s.where);
        EXPECT_EQ(latchedInNextFrame(), Groups{s.group});
    }
    // A hidden group keeps its flags and its value; the drawn one follows.
    app.group(25).latch[0] = true;
    // The knobs move to -0.5 while ch2 mix and key lfo, group 4, is the one shown.
    for (float& v : midiCC) v = -0.5f;
    h->frame();
    // The drawn group takes the new knob value.
    EXPECT_FLOAT_EQ(app.group(4).values[0], -0.5f);
    // Group 25 keeps 0.31, the knob value it took when it was drawn in the first step.
    EXPECT_FLOAT_EQ(app.group(25).values[0], 0.31f) << "as its knob stood when it was last drawn";
    EXPECT_TRUE(app.group(25).latch[0]);
}

// ---- every combo and switch writes its field ---------------------------------------

const Where kCh1Adjust{"BLOCK_1", "ch1 adjust"};
// Top-level sub-tabs such as this one hold their group's widgets with no tree node.
const Where kCh2Mix{"BLOCK_1", "ch2 mix and key"};
const Where kCh2Adjust{"BLOCK_1", "ch2 adjust"};
const Where kFb1Mix{"BLOCK_1", "fb1 parameters", "fb1 mix and key"};
const Where kFb1Geo{"BLOCK_1", "fb1 parameters", "fb1 geo"};
const Where kFb1Color{"BLOCK_1", "fb1 parameters", "fb1 color"};
const Where kFb1Animations{"BLOCK_1", "fb1 parameters", "fb1 geometrical animations"};
const Where kB2Input{"BLOCK_2", "BLOCK_2 input adjust"};
const Where kFb2Mix{"BLOCK_2", "fb2 parameters", "fb2 mix and key"};
const Where kFb2Geo{"BLOCK_2", "fb2 parameters", "fb2 geo"};
const Where kFb2Color{"BLOCK_2", "fb2 parameters", "fb2 color"};
// The node label carries "##fb2", so the path must use the full label to get the panel's ID.
const Where kFb2Animations{"BLOCK_2", "fb2 parameters", "fb2 geometrical animations ##fb2"};
const Where kB1Geometry{"BLOCK_3", "B_1 parameters", "B_1 geometry"};
const Where kB1ColorEq{"BLOCK_3", "B_1 parameters", "B_1 color eq"};
const Where kB2Geo{"BLOCK_3", "B_2 parameters", "B_2 geo"};
const Where kB2ColorEq{"BLOCK_3", "B_2 parameters", "B_2 color eq"};
const Where kMatrix{"BLOCK_3", "matrix mixer"};
const Where kFinal{"BLOCK_3", "final mix and key"};
// BLOCK_3's own row above its sub-tabs: no sub-tab, no node.
const Where kBlock3Row{"BLOCK_3", nullptr};

struct ComboCase {
    // Place of the combo.
    Where where;
    // Full combo label with its "##" part and blanks, hashed into the combo's ID.
    const char* label;
    // Member the combo writes; the picked index must land in it.
    int GuiApp::*field;
    // Entry to pick and the value the field must then hold.
    int index;
    // The entry's text; the popup entry's ID is that text hashed under PushID(index), so a wrong
    // text means no entry is pressed.
    const char* item;
};

TEST_F(BlockTabs, EachComboWritesItsField) {
    const ComboCase cases[] = {
        {kCh1Adjust, "input ##ch1", &GuiApp::ch1Source, 2, "BLOCK_2_output"},
        {kCh1Adjust, "##ch1 geo overflow", &GuiApp::ch1GeoOverflow, 2, "geo overflow mirror"},
        {kCh2Mix, "input ##ch2", &GuiApp::ch2Source, 2, "BLOCK_2_output"},
        {kCh2Adjust, "input ##ch2", &GuiApp::ch2Source, 0, "input1"},
        {kCh2Mix, "key order ##ch2 ", &GuiApp::ch2KeyOrder, 1, "key order ch2->ch1"},
        {kCh2Mix, "mix type ##ch2 ", &GuiApp::ch2MixType, 4, "dodge"},
        {kCh2Mix, "overflow ##ch2Mix", &GuiApp::ch2MixOverflow, 2, "foldover"},
        {kCh2Mix, "key mode ##ch2", &GuiApp::ch2KeyMode, 1, "chromakey"},
        {kCh2Adjust, "##ch2 geo overflow", &GuiApp::ch2GeoOverflow, 1, "geo overflow toroid"},
        {kFb1Mix, "key order ##fb1 ", &GuiApp::fb1KeyOrder, 1, "key order fb1->ch1"},
        {kFb1Mix, "mix type ##fb1 ", &GuiApp::fb1MixType, 3, "multiplicitive"},
        {kFb1Mix, "overflow ##fb1Mix", &GuiApp::fb1MixOverflow, 1, "wrap"},
        {kFb1Mix, "key mode ##fb1", &GuiApp::fb1KeyMode, 1, "chromakey"},
        {kFb1Geo, "fb1 geo overflow", &GuiApp::fb1GeoOverflow, 2, "mirror"},
        {kB2Input, "input ##block2Input", &GuiApp::block2InputSource, 0, "BLOCK_1"},
        {kB2Input, "input ##block2Input", &GuiApp::block2InputSource, 1, "input1"},
        {kB2Input, "##block2Input geo overflow", &GuiApp::block2InputGeoOverflow, 2, "geo overflow mirror"},
        {kFb2Mix, "key order ##fb2 ", &GuiApp::fb2KeyOrder, 1, "key order fb2->ch1"},
        {kFb2Mix, "mix type ##fb2 ", &GuiApp::fb2MixType, 2, "difference"},
        {kFb2Mix, "overflow ##fb2Mix", &GuiApp::fb2MixOverflow, 2, "foldover"},
        {kFb2Mix, "key mode ##fb2", &GuiApp::fb2KeyMode, 1, "chromakey"},
        {kFb2Geo, "fb2 geo overflow", &GuiApp::fb2GeoOverflow, 1, "toroid"},
        {kB1Geometry, "block1 geo overflow", &GuiApp::block1GeoOverflow, 2, "mirror"},
        {kB2Geo, "block2 geo overflow", &GuiApp::block2GeoOverflow, 1, "toroid"},
        {kMatrix, "type ", &GuiApp::matrixMixType, 4, "dodge"},
        {kMatrix, "overflow", &GuiApp::matrixMixOverflow, 2, "foldover"},
        {kFinal, "mix type ##final ", &GuiApp::finalMixType, 1, "additive"},
        {kFinal, "overflow ##finalMix", &GuiApp::finalMixOverflow, 2, "foldover"},
        {kFinal, "key mode ##final", &GuiApp::finalKeyMode, 1, "chromakey"},
        {kBlock3Row, " final mix order", &GuiApp::finalKeyOrder, 1, "BLOCK_2->BLOCK_1"},
    };
    for (const ComboCase& c : cases) {
        SCOPED_TRACE(std::string(c.where.tab) + " / " + c.label + " / " + c.item);
        show(c.where);
        // Opens the combo and picks the entry in the next frame; depth 0 because these combos are
        // in the panel window, not inside a popup.
        h->selectCombo(pathOf(c.where, c.label), c.index, c.item);
        EXPECT_EQ(app.*(c.field), c.index);
        // Picking an entry must close the combo's popup.
        EXPECT_FALSE(h->anyPopupOpen());
    }
}

struct SwitchCase {
    Where where;
    const char* label;
    // Member the checkbox or button toggles.
    bool GuiApp::*field;
};

TEST_F(BlockTabs, EachSwitchWritesItsField) {
    const SwitchCase cases[] = {
        {kCh1Adjust, "h mirror ##ch1", &GuiApp::ch1HMirror},
        {kCh1Adjust, "v mirror ##ch1", &GuiApp::ch1VMirror},
        {kCh1Adjust, "h flip ##ch1", &GuiApp::ch1HFlip},
        {kCh1Adjust, "v flip ##ch1", &GuiApp::ch1VFlip},
        {kCh1Adjust, "hue invert ##ch1", &GuiApp::ch1HueInvert},
        {kCh1Adjust, "sat invert ##ch1", &GuiApp::ch1SaturationInvert},
        {kCh1Adjust, "bri invert ##ch1", &GuiApp::ch1BrightInvert},
        {kCh1Adjust, "rgb invert ##ch1", &GuiApp::ch1RGBInvert},
        {kCh1Adjust, "solarize ##ch1", &GuiApp::ch1Solarize},
        {kCh2Adjust, "h mirror ##ch2", &GuiApp::ch2HMirror},
        {kCh2Adjust, "v mirror ##ch2", &GuiApp::ch2VMirror},
        {kCh2Adjust, "h flip ##ch2", &GuiApp::ch2HFlip},
        {kCh2Adjust, "v flip ##ch2", &GuiApp::ch2VFlip},
        {kCh2Adjust, "hue invert ##ch2", &GuiApp::ch2HueInvert},
        {kCh2Adjust, "sat invert ##ch2", &GuiApp::ch2SaturationInvert},
        {kCh2Adjust, "bri invert ##ch2", &GuiApp::ch2BrightInvert},
        {kCh2Adjust, "rgb invert ##ch2", &GuiApp::ch2RGBInvert},
        {kCh2Adjust, "solarize ##ch2", &GuiApp::ch2Solarize},
        {kFb1Geo, "h mirror ##fb1", &GuiApp::fb1HMirror},
        {kFb1Geo, "v mirror ##fb1", &GuiApp::fb1VMirror},
        {kFb1Geo, "h flip ##fb1", &GuiApp::fb1HFlip},
        {kFb1Geo, "v flip ##fb1", &GuiApp::fb1VFlip},
        {kFb1Geo, "rotate mode ##fb1", &GuiApp::fb1RotateMode},
        {kFb1Color, "fb1 bri invert  ", &GuiApp::fb1BrightInvert},
        {kFb1Color, "fb1 sat invert  ", &GuiApp::fb1SaturationInvert},
        {kFb1Color, "fb1 hue invert  ", &GuiApp::fb1HueInvert},
        {kFb1Animations, "hypercube ##fb1", &GuiApp::b1Hypercube},
        {kFb1Animations, "dancing line ##fb1", &GuiApp::b1DancingLine},
        {kFb1Animations, "septagram ##fb1", &GuiApp::b1Septagram},
        {kFb1Animations, "lissajous ball ##fb1", &GuiApp::b1LissajousBall},
        {kB2Input, "h mirror ##block2Input", &GuiApp::block2InputHMirror},
        {kB2Input, "v mirror ##block2Input", &GuiApp::block2InputVMirror},
        {kB2Input, "h flip ##block2Input", &GuiApp::block2InputHFlip},
        {kB2Input, "v flip ##block2Input", &GuiApp::block2InputVFlip},
        {kB2Input, "hue invert ##block2Input", &GuiApp::block2InputHueInvert},
        {kB2Input, "sat invert ##block2Input", &GuiApp::block2InputSaturationInvert},
        {kB2Input, "bri invert ##block2Input", &GuiApp::block2InputBrightInvert},
        {kB2Input, "rgb invert ##block2Input", &GuiApp::block2InputRGBInvert},
        {kB2Input, "solarize ##block2Input", &GuiApp::block2InputSolarize},
        {kFb2Geo, "h mirror ##fb2", &GuiApp::fb2HMirror},
        {kFb2Geo, "v mirror ##fb2", &GuiApp::fb2VMirror},
        {kFb2Geo, "h flip ##fb2", &GuiApp::fb2HFlip},
        {kFb2Geo, "v flip ##fb2", &GuiApp::fb2VFlip},
        {kFb2Geo, "rotate mode ##fb2", &GuiApp::fb2RotateMode},
        {kFb2Color, "fb2 bri invert  ", &GuiApp::fb2BrightInvert},
        {kFb2Color, "fb2 sat invert  ", &GuiApp::fb2SaturationInvert},
        {kFb2Color, "fb2 hue invert  ", &GuiApp::fb2HueInvert},
        {kFb2Animations, "hypercube ##fb2", &GuiApp::b2Hypercube},
        {kFb2Animations, "dancing line ##fb2", &GuiApp::b2DancingLine},
        {kFb2Animations, "septagram ##fb2", &GuiApp::b2Septagram},
        {kFb2Animations, "lissajous ball ##fb2", &GuiApp::b2LissajousBall},
        {kB1Geometry, "h mirror ##block1", &GuiApp::block1HMirror},
        {kB1Geometry, "v mirror ##block1", &GuiApp::block1VMirror},
        {kB1Geometry, "h flip ##block1", &GuiApp::block1HFlip},
        {kB1Geometry, "v flip ##block1", &GuiApp::block1VFlip},
        {kB1Geometry, "rotate mode ##block1", &GuiApp::block1RotateMode},
        {kB1ColorEq, "on/off              ##block1Colorize", &GuiApp::block1ColorizeSwitch},
        {kB1ColorEq, "hsb/rgb             ##block1Colorize", &GuiApp::block1ColorizeHSB_RGB},
        {kB2Geo, "h mirror ##block2", &GuiApp::block2HMirror},
        {kB2Geo, "v mirror ##block2", &GuiApp::block2VMirror},
        {kB2Geo, "h flip ##block2", &GuiApp::block2HFlip},
        {kB2Geo, "v flip ##block2", &GuiApp::block2VFlip},
        {kB2Geo, "rotate mode ##block2", &GuiApp::block2RotateMode},
        {kB2ColorEq, "on/off              ##block2Colorize", &GuiApp::block2ColorizeSwitch},
        {kB2ColorEq, "hsb/rgb             ##block2Colorize", &GuiApp::block2ColorizeHSB_RGB},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(std::string(c.where.tab) + " / " + c.label);
        show(c.where);
        // Every listed switch must start off in a fresh app; ASSERT stops the test at the first
        // that does not.
        ASSERT_FALSE(app.*(c.field));
        // Two clicks, on then off, so each case leaves its switch as it found it.
        h->click(pathOf(c.where, c.label));
        EXPECT_TRUE(app.*(c.field));
        h->click(pathOf(c.where, c.label));
        EXPECT_FALSE(app.*(c.field));
    }
}

// Every group's header row: midi/gui and reset, by label, on its own group.
TEST_F(BlockTabs, EachGroupHeaderRowWorksOnItsGroup) {
    // Place, the exact labels of the group's midi/gui switch and reset button, and the group index
    // they must act on.
    struct HeaderCase {
        Where where;
        const char* midiGui;
        const char* reset;
        int group;
    };
    const HeaderCase cases[] = {
        {kCh1Adjust, "midi/gui ##ch1Adjust", "reset ##ch1Adjust", 0},
        {kCh2Mix, "midi/gui ##ch2", "reset ##ch2", 1},
        {kCh2Adjust, "midi/gui ##ch2Adjust", "reset ##ch2Adjust", 2},
        {{"BLOCK_1", "ch1 and ch2 lfo", "ch1 adjust lfo"}, "midi/gui ##ch1AdjustLfo", "reset ##ch1AdjustLfo", 3},
        {{"BLOCK_1", "ch1 and ch2 lfo", "ch2 mix and key lfo"},
         "midi/gui ##ch2MixAndKeyLfo",
         "reset ##ch2MixAndKeyLfo",
         4},
        {{"BLOCK_1", "ch1 and ch2 lfo", "ch2 adjust lfo"}, "midi/gui ##ch2AdjustLfo", "reset ##ch2AdjustLfo", 5},
        {kFb1Mix, "midi/gui ##fb1", "reset ##fb1", 6},
        {kFb1Geo, "midi/gui ##fb1", "reset ##fb1", 7},
        {kFb1Color, "midi/gui ##fb1color1", "reset ##fb1color1", 8},
        {{"BLOCK_1", "fb1 parameters", "fb1 filters"}, "midi/gui ##fb1filters ", "reset ##fb1filters ", 9},
        {{"BLOCK_1", "fb1 lfo", "fb1 mix and key lfo"}, "midi/gui  ##fb1mixandkeylfo", "reset ##fb1mixandkeylfo", 10},
        {{"BLOCK_1", "fb1 lfo", "fb1 geo lfo 1"}, "midi/gui  ##fb1Geo1Lfo1lfo", "reset ##fb1Geo1Lfo1lfo", 11},
        {{"BLOCK_1", "fb1 lfo", "fb1 geo lfo 2"}, "midi/gui  ##fb1Geo1Lfo2", "reset ##fb1Geo1Lfo2", 12},
        {{"BLOCK_1", "fb1 lfo", "fb1 color lfo"},
         "midi/gui                 ##fb1Color1Lfo1",
         "reset        ##fb1Color1Lfo1",
         13},
        {kB2Input, "midi/gui ##block2InputAdjust", "reset ##block2InputAdjust", 14},
        {{"BLOCK_2", "BLOCK_2 input adjust lfo"},
         "midi/gui ##block2InputAdjustLfo",
         "reset ##block2InputAdjustLfo",
         15},
        {kFb2Mix, "midi/gui ##fb2", "reset ##fb2", 16},
        {kFb2Geo, "midi/gui ##fb2", "reset ##fb2", 17},
        {kFb2Color, "midi/gui ##fb2color1", "reset ##fb2color1", 18},
        {{"BLOCK_2", "fb2 parameters", "fb2 filters"}, "midi/gui ##fb2filters ", "reset ##fb2filters ", 19},
        {{"BLOCK_2", "fb2 lfo", "fb2 mix and key lfo"}, "midi/gui  ##fb2mixandkeylfo", "reset ##fb2mixandkeylfo", 20},
        {{"BLOCK_2", "fb2 lfo", "fb2 geo lfo 1"}, "midi/gui  ##fb2Geo1Lfo1lfo", "reset ##fb2Geo1Lfo1lfo", 21},
        {{"BLOCK_2", "fb2 lfo", "fb2 geo lfo 2"}, "midi/gui  ##fb2Geo1Lfo2", "reset ##fb2Geo1Lfo2", 22},
        {{"BLOCK_2", "fb2 lfo", "fb2 color lfo"},
         "midi/gui                 ##fb2Color1Lfo1",
         "reset        ##fb2Color1Lfo1",
         23},
        {kB1Geometry, "midi/gui ##block1", "reset ##block1", 24},
        {kB1ColorEq, "midi/gui            ##block1Colorize", "reset                ##block1Colorize", 25},
        {{"BLOCK_3", "B_1 parameters", "B_1 filters"},
         "midi/gui                               ##block1filters ",
         "reset ##block1filters ",
         26},
        {{"BLOCK_3", "B_1 lfo", "B_1 geo lfo 1"},
         "midi/gui                 ##block1Geo1Lfo1",
         "reset        ##block1Geo1Lfo1",
         27},
        {{"BLOCK_3", "B_1 lfo", "B_1 geo lfo 2"}, "midi/gui  ##block1Geo1Lfo2", "reset ##block1Geo1Lfo2", 28},
        {{"BLOCK_3", "B_1 lfo", "B_1 color eq lfo 1"},
         "midi/gui             ##block1ColorizeLfo1",
         "reset               ##block1ColorizeLfo1",
         29},
        {{"BLOCK_3", "B_1 lfo", "B_1 color eq lfo 2"},
         "midi/gui             ##block1ColorizeLfo2",
         "reset               ##block1ColorizeLfo2",
         30},
        {{"BLOCK_3", "B_1 lfo", "B_1 color eq lfo 3"},
         "midi/gui             ##block1ColorizeLfo3",
         "reset               ##block1ColorizeLfo3",
         31},
        {kB2Geo, "midi/gui ##block2", "reset ##block2", 32},
        {kB2ColorEq, "midi/gui            ##block2Colorize", "reset                ##block2Colorize", 33},
        {{"BLOCK_3", "B_2 parameters", "B_2 filters"},
         "midi/gui                               ##block2filters ",
         "reset ##block2filters ",
         34},
        {{"BLOCK_3", "B_2 lfo", "B_2 geo lfo 1"},
         "midi/gui                 ##block2Geo1Lfo1",
         "reset        ##block2Geo1Lfo1",
         35},
        {{"BLOCK_3", "B_2 lfo", "B_2 geo lfo 2"}, "midi/gui  ##block2Geo1Lfo2", "reset ##block2Geo1Lfo2", 36},
        {{"BLOCK_3", "B_2 lfo", "B_2 color eq lfo 1"},
         "midi/gui             ##block2ColorizeLfo1",
         "reset               ##block2ColorizeLfo1",
         37},
        {{"BLOCK_3", "B_2 lfo", "B_2 color eq lfo 2"},
         "midi/gui             ##block2ColorizeLfo2",
         "reset               ##block2ColorizeLfo2",
         38},
        {{"BLOCK_3", "B_2 lfo", "B_2 color eq lfo 3"},
         "midi/gui             ##block2ColorizeLfo3",
         "reset               ##block2ColorizeLfo3",
         39},
        {kMatrix, "midi/gui                              ##matrixMix", "reset        ##matrixMix", 40},
        {kFinal, "midi/gui ##final", "reset ##final", 41},
        {{"BLOCK_3", "mix lfo", "matrix mixer lfo 1"}, "midi/gui ##matrixMixLfo1", "reset  ##matrixMixLfo1", 42},
        {{"BLOCK_3", "mix lfo", "matrix mixer lfo 2"}, "midi/gui ##matrixMixLfo2", "reset ##matrixMixLfo2", 43},
        {{"BLOCK_3", "mix lfo", "final mix and key lfo"},
         "midi/gui  ##finalmixandkeylfo",
         "reset ##finalmixandkeylfo",
         44},
    };
    // Marks each group index the table reaches; the last check needs every one of the kGroupCount
    // entries set.
    std::vector<bool> seen(kGroupCount, false);
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(std::string(c.where.tab) + " / " + c.midiGui);
        seen[static_cast<std::size_t>(c.group)] = true;
        show(c.where);
        ParameterGroup& g = app.group(c.group);
        // Two clicks: MIDI on, then back to GUI control.
        h->click(pathOf(c.where, c.midiGui));
        EXPECT_TRUE(g.midiGui);
        h->click(pathOf(c.where, c.midiGui));
        EXPECT_FALSE(g.midiGui);
        // Values are raised to 0.5 so the reset has something to clear.
        for (float& v : g.values) v = 0.5f;
        h->click(pathOf(c.where, c.reset));
        // First and last of the 16 values must be back at 0.
        EXPECT_EQ(g.values[0], 0.0f);
        EXPECT_EQ(g.values[15], 0.0f);
        // The reset flag is lowered again within the same frame.
        EXPECT_FALSE(g.reset);
    }
    // Counts groups no case reached; any would be a group without a checked header row.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0) << "every group has a sub-panel";
}

// ---- delay rows ------------------------------------------------------------------

struct DelayCase {
    Where where;
    // Label of the delay slider, trailing blanks included, as part of its ID.
    const char* slider;
    // Label of the clear button that raises the request.
    const char* clear;
    // Member the slider writes.
    int GuiApp::*delayTime;
    // Member the clear button raises for one frame.
    bool GuiApp::*request;
};

// fb2's slider label is padded with blanks, so its path must be padded the same.
const DelayCase kDelayRows[] = {
    {{"BLOCK_1", "fb1 parameters"},
     "fb1 delay time",
     "fb1 framebuffer clear",
     &GuiApp::fb1DelayTime,
     &GuiApp::clearFb1DelayRequest},
    {{"BLOCK_2", "fb2 parameters"},
     "fb2 delay time     ",
     "fb2 framebuffer clear",
     &GuiApp::fb2DelayTime,
     &GuiApp::clearFb2DelayRequest},
};

TEST_F(BlockTabs, ClearButtonsRaiseTheirRequestForExactlyOneFrame) {
    for (const DelayCase& c : kDelayRows) {
        SCOPED_TRACE(c.clear);
        show(c.where);
        // The click frame raises the request.
        h->click(pathOf(c.where, c.clear));
        EXPECT_TRUE(app.*(c.request));
        // The next frame lowers it again.
        h->frame();
        EXPECT_FALSE(app.*(c.request));
        app.*(c.request) = true;  // whatever raised it, the row lowers it
        h->frame();
        EXPECT_FALSE(app.*(c.request));
    }
    // fb1's request is still low after fb2's row has been worked.
    EXPECT_FALSE(app.clearFb1DelayRequest);
}

// Typed values (ctrl+click on the slider) stay within the ring's 1..120.
TEST_F(BlockTabs, DelayTimeSlidersStayWithinTheRing) {
    // Typed text and the value the field must end with: within 1..120 a value is kept, above it
    // becomes 120, at or below 0 it becomes 1.
    const std::pair<const char*, int> typed[] = {{"57", 57}, {"500", 120}, {"0", 1}, {"-3", 1}, {"120", 120}};
    for (const DelayCase& c : kDelayRows) {
        show(c.where);
        for (const auto& [text, expected] : typed) {
            SCOPED_TRACE(std::string(c.slider) + " <- " + text);
            // Focuses the slider's text box, types over its selected text and ends the editing,
            // the way a ctrl+click entry is done.
            h->type(pathOf(c.where, c.slider), text);
            EXPECT_EQ(app.*(c.delayTime), expected);
        }
    }
    // "120" is typed last, so both rows end at 120.
    EXPECT_EQ(app.fb1DelayTime, 120);
    EXPECT_EQ(app.fb2DelayTime, 120);
}

// ---- BLOCK_3's own row, grids and resets --------------------------------------------

TEST_F(BlockTabs, ResetBlock3ResetsPass3AndTheFinalOrder) {
    // Any B_1 parameters view shows BLOCK_3's own row, where the reset button stands.
    show({"BLOCK_3", "B_1 parameters"});
    // Every group's values are raised so it shows which groups the reset clears.
    for (int g = 0; g < kGroupCount; ++g)
        for (float& v : app.group(g).values) v = 0.5f;
    app.finalKeyOrder = 1;
    app.matrixMixType = 3;
    app.block2ColorizeSwitch = true;
    app.block1HMirror = true;
    app.fb1HMirror = true;
    // The button's label has no "##" part and is on the tab's own row, so its path skips the
    // sub-tab bar.
    h->click(inPanel({"GLOBALTAB", "BLOCK_3", "reset BLOCK_3"}));
    for (int g = 0; g < kGroupCount; ++g)
        EXPECT_EQ(app.group(g).values[3], g >= kBlock1Geo ? 0.0f : 0.5f) << "group " << g;
    EXPECT_EQ(app.finalKeyOrder, 0);
    EXPECT_EQ(app.matrixMixType, 0);
    EXPECT_FALSE(app.block2ColorizeSwitch);
    EXPECT_FALSE(app.block1HMirror);
    EXPECT_TRUE(app.fb1HMirror) << "blocks 1 and 2 keep theirs";
    // With the order back at 0 the row shows the BLOCK_1->BLOCK_2 entry again.
    EXPECT_TRUE(inOrder(shown(), {"{ BLOCK_1->BLOCK_2 }  final mix order"}));
}

// The channel headings follow the stage's hsb/rgb switch in the equaliser and
// its three oscillator nodes, each block its own. Headings and captions are
// compared whole: their trailing blanks are part of them.
const std::vector<std::string> kHsbHeadings = {"hue                    ", "sat                    ",
                                               "bri                    "};
// Headings when the switch is on; kRgbHeadingsWide differs from these only in the padding blanks.
const std::vector<std::string> kRgbHeadings = {"red                    ", "green                  ",
                                               "blue                   "};
const std::vector<std::string> kRgbHeadingsWide = {"red                     ", "green                   ",
                                                   "blue                    "};

// Takes the first list by value and appends the second, leaving the caller's lists untouched.
std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST_F(BlockTabs, ColourEqHeadingsFollowTheirBlocksSwitch) {
    struct Case {
        Where where;
        // Which padding of the rgb headings the node uses.
        const std::vector<std::string>* rgbHeadings;
        // Captions drawn after the three headings, in drawing order.
        std::vector<std::string> captions;
    };
    for (int block : {1, 2}) {
        // The same four places are checked for B_1 and then for B_2.
        const std::string b = block == 1 ? "B_1" : "B_2";
        const std::string params = b + " parameters", lfo = b + " lfo";
        // Where keeps only pointers into these strings, so they must live through every use of
        // cases in this loop step.
        const std::string eq = b + " color eq", lfo1 = eq + " lfo 1", lfo2 = eq + " lfo 2", lfo3 = eq + " lfo 3";
        // The captions of the second and third oscillator nodes name their own bands.
        const Case cases[] = {
            {{"BLOCK_3", params.c_str(), eq.c_str()},
             &kRgbHeadings,
             {"band 1", "band 2", "band 3", "band 4", "band 5"}},
            {{"BLOCK_3", lfo.c_str(), lfo1.c_str()}, &kRgbHeadings, {"band 1 a", "band 1 r", "band 2 a", "band 2 r"}},
            {{"BLOCK_3", lfo.c_str(), lfo2.c_str()},
             &kRgbHeadingsWide,
             {"band 3 a", "band 3 r", "band 4 a", "band 4 r"}},
            {{"BLOCK_3", lfo.c_str(), lfo3.c_str()}, &kRgbHeadingsWide, {"band 5 a", "band 5 r"}},
        };
        // The block's own switch, set with the other block's switch always the opposite, so a node
        // that reads the wrong block's switch shows the wrong headings.
        bool& own = block == 1 ? app.block1ColorizeHSB_RGB : app.block2ColorizeHSB_RGB;
        bool& other = block == 1 ? app.block2ColorizeHSB_RGB : app.block1ColorizeHSB_RGB;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.where.node);
            show(c.where);
            own = false;
            other = true;
            // Own switch off: hsb headings, whatever the other block holds.
            EXPECT_EQ(textsOf(widgets.nextFrame(*h)), joined(kHsbHeadings, c.captions));
            own = true;
            other = false;
            // Own switch on: the node's rgb headings.
            EXPECT_EQ(textsOf(widgets.nextFrame(*h)), joined(*c.rgbHeadings, c.captions));
        }
        // Leaves this block's switch off, as a fresh app has it, before the other block is tested.
        own = false;
    }
}

TEST_F(BlockTabs, TickingHsbRgbRelabelsTheEqualiserInTheSameFrame) {
    show(kB2ColorEq);
    // Element 14 gets a value whose shown text the log check below finds after the ticked switch.
    app.block2Colorize.values[14] = 0.25f;
    // Clears the log so texts() covers only the frame run inside the lambda.
    widgets.clear();
    // ActivateItem is called directly instead of click, so the frame of the press is the one whose
    // text is logged.
    const std::string s = [&] {
        ImGui::SetCurrentContext(&h->context());
        ImGui::ActivateItem(h->id(pathOf(kB2ColorEq, "hsb/rgb             ##block2Colorize")));
        return shown();
    }();
    // The press ticks the switch in that same frame.
    EXPECT_TRUE(app.block2ColorizeHSB_RGB);
    // The headings are already rgb in that frame, not one frame later.
    EXPECT_EQ(widgets.texts(), joined(kRgbHeadings, {"band 1", "band 2", "band 3", "band 4", "band 5"}));
    // "[x]" is how the text log writes a ticked checkbox; the element 14 value follows it in the
    // same frame.
    EXPECT_TRUE(inOrder(s, {"[x] hsb/rgb", "{ 0.250 }"}));
}

TEST_F(BlockTabs, ColourEqResetClearsItsSwitchesButNotItsOscillators) {
    show(kB1ColorEq);
    app.block1ColorizeSwitch = app.block1ColorizeHSB_RGB = true;
    for (float& v : app.block1Colorize.values) v = 0.5f;
    app.block1ColorizeLfo1.values[0] = app.block1ColorizeLfo2.values[0] = app.block1ColorizeLfo3.values[0] = 0.5f;
    // Resets the color eq group through its own reset button.
    h->click(pathOf(kB1ColorEq, "reset                ##block1Colorize"));
    EXPECT_FALSE(app.block1ColorizeSwitch);
    EXPECT_FALSE(app.block1ColorizeHSB_RGB);
    // Elements 0 to 14 are cleared, along with both switches.
    for (int k = 0; k < 15; ++k) EXPECT_EQ(app.block1Colorize.values[k], 0.0f);
    EXPECT_FALSE(app.block1Colorize.reset);
    // The three oscillator groups are separate and keep their values.
    EXPECT_EQ(app.block1ColorizeLfo1.values[0], 0.5f);
    EXPECT_EQ(app.block1ColorizeLfo2.values[0], 0.5f);
    EXPECT_EQ(app.block1ColorizeLfo3.values[0], 0.5f);
    widgets.clear();
    // "[ ]" is how the log writes an unticked checkbox.
    EXPECT_TRUE(inOrder(shown(), {"[ ] on/off", "[ ] hsb/rgb"}));
    // With the hsb/rgb switch cleared the headings go back to hsb.
    EXPECT_EQ(widgets.texts(), joined(kHsbHeadings, {"band 1", "band 2", "band 3", "band 4", "band 5"}));
}

// Addresses of the float sliders in drawing order, to show a caption change does not rebind any
// slider.
std::vector<const void*> sliderTargets(const std::vector<SeenWidget>& drawn) {
    std::vector<const void*> targets;
    for (const SeenWidget& w : drawn)
        if (w.kind == panel::WidgetKind::Slider) targets.push_back(w.target);
    return targets;
}

// Block captions follow the final mix order; the sliders keep their elements.
// Any other order names no block.
TEST_F(BlockTabs, MatrixCaptionsFollowTheFinalMixOrder) {
    struct Case {
        Where where;
        // Texts for final mix order 0, order 1, and any other value.
        std::vector<std::string> order0, order1, other;
    };
    // Order 0 names block_2 at the top and block_1 on the rows, order 1 swaps them, other values
    // leave those captions empty.
    const Case cases[] = {
        {kMatrix,
         {"block_2 - >", "red ", "green ", "blue ", "block_1 red ", "block_1 green ", "block_1 blue "},
         {"block_1 - >", "red ", "green ", "blue ", "block_2 red ", "block_2 green ", "block_2 blue "},
         {"", "red ", "green ", "blue ", "", "", ""}},
        {{"BLOCK_3", "mix lfo", "matrix mixer lfo 1"},
         {"block_2  ->", "red ", "green", "blue", "block_1 red a", "block_1 red r", "block_1  green  a",
          "block_1  green  r"},
         {"block_1  ->", "red ", "green", "blue", "block_2 red a", "block_2 red r", "block_2  green  a",
          "block_2  green  r"},
         {"", "red ", "green", "blue", "", "", "", ""}},
        {{"BLOCK_3", "mix lfo", "matrix mixer lfo 2"},
         {"block_2", "red", "green ", "blue", "block_1 blue  a", "block_1 blue  r"},
         {"block_1", "red", "green ", "blue", "block_2 blue  a", "block_2 blue  r"},
         {"", "red", "green ", "blue", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where.node != nullptr ? c.where.node : c.where.sub);
        show(c.where);
        // Group index of the place: 40 for the matrix mixer, 42 and 43 for its two oscillator
        // nodes.
        const int g = c.where.node == nullptr ? 40 : std::string(c.where.node) == "matrix mixer lfo 1" ? 42 : 43;
        // Marked to check that relabelling leaves the group's values alone.
        app.group(g).values[0] = 0.1f;
        app.finalKeyOrder = 0;
        const std::vector<SeenWidget> order0 = widgets.nextFrame(*h);
        EXPECT_EQ(textsOf(order0), c.order0);
        app.finalKeyOrder = 1;
        const std::vector<SeenWidget> order1 = widgets.nextFrame(*h);
        EXPECT_EQ(textsOf(order1), c.order1);
        // The same elements are bound under either order; only the captions change.
        EXPECT_EQ(sliderTargets(order1), sliderTargets(order0));
        app.finalKeyOrder = 2;
        const std::vector<SeenWidget> other = widgets.nextFrame(*h);
        EXPECT_EQ(textsOf(other), c.other);
        EXPECT_EQ(sliderTargets(other), sliderTargets(order0));
        EXPECT_FLOAT_EQ(app.group(g).values[0], 0.1f);
        // Drawing with order 2 does not rewrite the stored order.
        EXPECT_EQ(app.finalKeyOrder, 2);
    }
}

// Every grid slider, and the matrix mixer's combos, are an eighth of the
// control window's width wide, whatever the columns around them; the width
// follows the window.
TEST_F(BlockTabs, GridsAreAnEighthOfTheWindowWide) {
    struct Case {
        Where where;
        // How many hidden-label sliders the place draws.
        int gridSliders;
    };
    const Case cases[] = {
        {kB1ColorEq, 15},
        {kB2ColorEq, 15},
        {{"BLOCK_3", "B_1 lfo", "B_1 color eq lfo 1"}, 12},
        {{"BLOCK_3", "B_1 lfo", "B_1 color eq lfo 2"}, 12},
        {{"BLOCK_3", "B_1 lfo", "B_1 color eq lfo 3"}, 6},
        {{"BLOCK_3", "B_2 lfo", "B_2 color eq lfo 1"}, 12},
        {{"BLOCK_3", "B_2 lfo", "B_2 color eq lfo 2"}, 12},
        {{"BLOCK_3", "B_2 lfo", "B_2 color eq lfo 3"}, 6},
        {kMatrix, 9},
        {{"BLOCK_3", "mix lfo", "matrix mixer lfo 1"}, 12},
        {{"BLOCK_3", "mix lfo", "matrix mixer lfo 2"}, 6},
    };
    // Both wide enough for all seven sub-tabs to stand in view.
    for (int width : {1280, 1600}) {
        // Changes the recording window's width; the panel reads it for the next frames.
        h->window().setWindowShape(width, 6000);
        // One eighth of the window: 160 at 1280 and 200 at 1600.
        const float gridWidth = static_cast<float>(width) * 0.125f;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.where.node != nullptr ? c.where.node : c.where.sub) + " at " +
                         std::to_string(width));
            show(c.where);
            int sliders = 0;
            for (const SeenWidget& w : widgets.nextFrame(*h)) {
                // Grid sliders are the float sliders with a hidden ("##"-only) label.
                const bool gridSlider = w.kind == panel::WidgetKind::Slider && w.label.starts_with("##");
                // Combos count only at sub-tab level, i.e. the matrix mixer's own; BLOCK_3's final
                // mix order combo on the tab row is left out.
                const bool matrixCombo =
                    c.where.node == nullptr && w.kind == panel::WidgetKind::Combo && w.label != " final mix order";
                if (!gridSlider && !matrixCombo) continue;
                EXPECT_FLOAT_EQ(w.width, gridWidth) << w.label;
                if (gridSlider) ++sliders;
            }
            // Counting also guards against a grid drawn with fewer sliders than expected.
            EXPECT_EQ(sliders, c.gridSliders);
        }
    }
}

TEST_F(BlockTabs, MatrixResetAlsoResetsItsModesButTheFinalResetKeepsItsCombos) {
    show(kMatrix);
    app.matrixMixType = 4;
    app.matrixMixOverflow = 2;
    app.matrixMix.values[8] = 0.5f;
    // The matrix reset clears its values and also its mix type and overflow combos.
    h->click(pathOf(kMatrix, "reset        ##matrixMix"));
    EXPECT_EQ(app.matrixMixType, 0);
    EXPECT_EQ(app.matrixMixOverflow, 0);
    EXPECT_EQ(app.matrixMix.values[8], 0.0f);

    show(kFinal);
    app.finalMixType = 4;
    app.finalMixOverflow = 2;
    app.finalKeyMode = 1;
    app.finalKeyOrder = 1;
    app.finalMixAndKey.values[5] = 0.5f;
    // The final mix reset clears its values but leaves mix type, overflow, key mode and key order
    // as they were.
    h->click(pathOf(kFinal, "reset ##final"));
    EXPECT_EQ(app.finalMixAndKey.values[5], 0.0f);
    EXPECT_EQ(app.finalMixType, 4);
    EXPECT_EQ(app.finalMixOverflow, 2);
    EXPECT_EQ(app.finalKeyMode, 1);
    EXPECT_EQ(app.finalKeyOrder, 1);
}

// ---- values from a file that lie outside their widgets -------------------------------

struct OutOfRangeCase {
    Where where;
    // Member set to a value no combo entry has, as if read from a file.
    int GuiApp::*field;
    int value;
    // Closed combo text: the placeholder with the number in braces, then the visible label.
    std::string preview;  // what the closed combo shows
};

TEST_F(BlockTabs, OutOfRangeChoicesShowAPlaceholderAndStayStored) {
    const OutOfRangeCase cases[] = {
        {kCh1Adjust, &GuiApp::ch1Source, 3, "{ out of range (3) } input "},
        {kCh2Mix, &GuiApp::ch2Source, -1, "{ out of range (-1) } input "},
        {kCh1Adjust, &GuiApp::ch1GeoOverflow, 7, "{ out of range (7) }"},
        {kCh2Mix, &GuiApp::ch2KeyOrder, 2, "{ out of range (2) } key order "},
        {kCh2Mix, &GuiApp::ch2KeyMode, 9, "{ out of range (9) } key mode"},
        {kFb1Mix, &GuiApp::fb1MixType, 5, "{ out of range (5) } mix type "},
        {kFb1Geo, &GuiApp::fb1GeoOverflow, -2147483647 - 1, "{ out of range (-2147483648) } fb1 geo overflow"},
        {kB2Input, &GuiApp::block2InputSource, 3, "{ out of range (3) } input "},
        {kFb2Mix, &GuiApp::fb2MixOverflow, 3, "{ out of range (3) } overflow "},
        {kB1Geometry, &GuiApp::block1GeoOverflow, 3, "{ out of range (3) } block1 geo overflow"},
        {kMatrix, &GuiApp::matrixMixType, 2147483647, "{ out of range (2147483647) } type "},
        {kFinal, &GuiApp::finalMixOverflow, -5, "{ out of range (-5) } overflow "},
        {kBlock3Row, &GuiApp::finalKeyOrder, 2, "{ out of range (2) }  final mix order"},
    };
    for (const OutOfRangeCase& c : cases) {
        SCOPED_TRACE(c.preview);
        show(c.where);
        app.*(c.field) = c.value;
        // The placeholder appears in the frame's text.
        EXPECT_TRUE(inOrder(shown(), {c.preview}));
        // Three more frames must not clamp or replace the stored value.
        h->frame(3);
        EXPECT_EQ(app.*(c.field), c.value);
        // Back to 0 so the next case on the same sub-tab starts from a valid choice.
        app.*(c.field) = 0;
    }
}

// Lumakey on elements 2 and 3 must not touch an out-of-range mode, and a
// delay time from a file is shown as it is until the slider is moved.
TEST_F(BlockTabs, OutOfRangeDelayTimesAndKeyModesAreKept) {
    show({"BLOCK_1", "fb1 parameters", "fb1 mix and key"});
    // 500 lies above the slider's 1..120 range.
    app.fb1DelayTime = 500;
    // A key mode no combo entry has.
    app.fb1KeyMode = 4;
    app.fb1MixAndKey.values[1] = 0.2f;
    app.fb1MixAndKey.values[2] = 0.7f;
    // The slider shows 500 as stored, and the combo shows its placeholder.
    EXPECT_TRUE(inOrder(shown(), {"{ 500 } fb1 delay time", "{ out of range (4) } key mode"}));
    h->frame(3);
    EXPECT_EQ(app.fb1DelayTime, 500);
    EXPECT_EQ(app.fb1KeyMode, 4);
    // Element 2 keeps 0.7 after three frames with the out-of-range key mode.
    EXPECT_FLOAT_EQ(app.fb1MixAndKey.values[2], 0.7f) << "no lumakey for a mode that is not lumakey";
}

TEST(ComboPreview, NamesTheItemOrAPlaceholder) {
    const char* const items[] = {"a", "b"};
    // 48 chars hold the longest placeholder, "out of range (-2147483648)", with room to spare.
    char buffer[48];
    EXPECT_STREQ(panel::comboPreview(items, 0, buffer), "a");
    EXPECT_STREQ(panel::comboPreview(items, 1, buffer), "b");
    // Any index past the last entry gives the placeholder with that index.
    EXPECT_STREQ(panel::comboPreview(items, 2, buffer), "out of range (2)");
    EXPECT_STREQ(panel::comboPreview(items, -1, buffer), "out of range (-1)");
    // An empty item list gives the placeholder even for index 0.
    EXPECT_STREQ(panel::comboPreview({}, 0, buffer), "out of range (0)");
}

}  // namespace
