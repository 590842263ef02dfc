// The parameter label table: every label, the placeholders and the spares.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MidiTestSupport.h"
#include "app/GroupTable.h"

namespace {

// Group key and the labels of its assignable elements, in group order.
const std::vector<std::pair<std::string, std::vector<std::string>>> kExpected = {
    {"ch1Adjust", {"ch1 x <->", "ch1 y <->", "ch1 z <->", "ch1 rotate <->", "ch1 hue ^^", "ch1 sat ^^", "ch1 bri ^^", "ch1 posterize", "ch1 kaleido", "ch1 kaleido slice", "ch1 blur", "ch1 blur rad", "ch1 sharp", "ch1 sharp rad", "ch1 filters boost"}},
    {"ch2MixAndKey", {"ch2 mix", "ch2 key red", "ch2 key green", "ch2 key blue", "ch2 key threshold", "ch2 key soft"}},
    {"ch2Adjust", {"ch2 x <->", "ch2 y <->", "ch2 z <->", "ch2 rotate <->", "ch2 hue ^^", "ch2 sat ^^", "ch2 bri ^^", "ch2 posterize", "ch2 kaleido", "ch2 kaleido slice", "ch2 blur", "ch2 blur rad", "ch2 sharp", "ch2 sharp rad", "ch2 filters boost"}},
    {"ch1AdjustLfo", {"ch1 x <-> a", "ch1 x <-> r", "ch1 y <-> a", "ch1 y <-> r", "ch1 z <-> a", "ch1 z <-> r", "ch1 rotate <-> a", "ch1 rotate <-> r", "ch1 hue ^^ a", "ch1 hue ^^ r", "ch1 sat ^^ a", "ch1 sat ^^ r", "ch1 bri ^^ a", "ch1 bri ^^ r", "ch1 kaleid sli a", "ch1 kaleid sli r"}},
    {"ch2MixAndKeyLfo", {"ch2 mix a", "ch2 mix r", "ch2 key thresh a", "ch2 key thresh r", "ch2 key soft a", "ch2 key soft r"}},
    {"ch2AdjustLfo", {"ch2 x <-> a", "ch2 x <-> r", "ch2 y <-> a", "ch2 y <-> r", "ch2 z <-> a", "ch2 z <-> r", "ch2 rotate <-> a", "ch2 rotate <-> r", "ch2 hue ^^ a", "ch2 hue ^^ r", "ch2 sat ^^ a", "ch2 sat ^^ r", "ch2 bri ^^ a", "ch2 bri ^^ r", "ch2 kaleid sli a", "ch2 kaleid sli r"}},
    {"fb1MixAndKey", {"fb1 mix", "fb1 key red", "fb1 key green", "fb1 key blue", "fb1 key threshold", "fb1 key soft"}},
    {"fb1Geo1", {"fb1 x <->", "fb1 y <->", "fb1 z <->", "fb1 rotate <->", "fb1 x stretch", "fb1 y stretch", "fb1 x shear", "fb1 y shear", "fb1 kaleid amt", "fb1 kaleid slice"}},
    {"fb1Color1", {"fb1 hue ++", "fb1 sat ++", "fb1 bri ++", "fb1 hue **", "fb1 sat **", "fb1 bri **", "fb1 hue ^^", "fb1 sat ^^", "fb1 bri ^^", "fb1 hue shaper", "fb1 posterize"}},
    {"fb1Filters", {"fb1 blur amt", "fb1 blur rad", "fb1 sharp amt", "fb1 sharp rad", "fb1 temp 1 amt", "fb1 temp 1 q", "fb1 temp 2 amt", "fb1 temp 2 q", "fb1 filters boost"}},
    {"fb1MixAndKeyLfo", {"fb1 mix a", "fb1 mix r", "fb1 ky thresh a", "fb1 ky thresh r", "fb1 ky soft a", "fb1 ky soft r"}},
    {"fb1Geo1Lfo1", {"fb1 x <-> a", "fb1 x <-> r", "fb1 y <-> a", "fb1 y <-> r", "fb1 z <-> a", "fb1 z <-> r", "fb1 rotate <-> a", "fb1 rotate <-> r"}},
    {"fb1Geo1Lfo2", {"fb1 x stretch a", "fb1 x stretch r", "fb1 y stretch a", "fb1 y stretch r", "fb1 x shear a", "fb1 x shear r", "fb1 y shear a", "fb1 y shear r", "fb1 kaleid sl a", "fb1 kaleid sl r"}},
    {"fb1Color1Lfo1", {"fb1 hue ** a", "fb1 hue ** r", "fb1 sat ** a", "fb1 sat ** r", "fb1 bri ** a", "fb1 bri ** r"}},
    {"block2InputAdjust", {"b2 input x <->", "b2 input y <->", "b2 input z <->", "b2 input rotate <->", "b2 input hue ^^", "b2 input sat ^^", "b2 input bri ^^", "b2 input posterize", "b2 input kaleido", "b2 input kaleido slice", "b2 input blur", "b2 input blur rad", "b2 input sharp", "b2 input sharp rad", "b2 input filters boost"}},
    {"block2InputAdjustLfo", {"b2 input x <-> a", "b2 input x <-> r", "b2 input y <-> a", "b2 input y <-> r", "b2 input z <-> a", "b2 input z <-> r", "b2 input rotate <-> a", "b2 input rotate <-> r", "b2 input hue ^^ a", "b2 input hue ^^ r", "b2 input sat ^^ a", "b2 input sat ^^ r", "b2 input bri ^^ a", "b2 input bri ^^ r", "b2 input kaleid sli a", "b2 input kaleid sli r"}},
    {"fb2MixAndKey", {"fb2 mix", "fb2 key red", "fb2 key green", "fb2 key blue", "fb2 key threshold", "fb2 key soft"}},
    {"fb2Geo1", {"fb2 x <->", "fb2 y <->", "fb2 z <->", "fb2 rotate <->", "fb2 x stretch", "fb2 y stretch", "fb2 x shear", "fb2 y shear", "fb2 kaleid amt", "fb2 kaleid slice"}},
    {"fb2Color1", {"fb2 hue ++", "fb2 sat ++", "fb2 bri ++", "fb2 hue **", "fb2 sat **", "fb2 bri **", "fb2 hue ^^", "fb2 sat ^^", "fb2 bri ^^", "fb2 hue shaper", "fb2 posterize"}},
    {"fb2Filters", {"fb2 blur amt", "fb2 blur rad", "fb2 sharp amt", "fb2 sharp rad", "fb2 temp 1 amt", "fb2 temp 1 q", "fb2 temp 2 amt", "fb2 temp 2 q", "fb2 filters boost"}},
    {"fb2MixAndKeyLfo", {"fb2 mix a", "fb2 mix r", "fb2 ky thresh a", "fb2 ky thresh r", "fb2 ky soft a", "fb2 ky soft r"}},
    {"fb2Geo1Lfo1", {"fb2 x <-> a", "fb2 x <-> r", "fb2 y <-> a", "fb2 y <-> r", "fb2 z <-> a", "fb2 z <-> r", "fb2 rotate <-> a", "fb2 rotate <-> r"}},
    {"fb2Geo1Lfo2", {"fb2 x stretch a", "fb2 x stretch r", "fb2 y stretch a", "fb2 y stretch r", "fb2 x shear a", "fb2 x shear r", "fb2 y shear a", "fb2 y shear r", "fb2 kaleid sl a", "fb2 kaleid sl r"}},
    {"fb2Color1Lfo1", {"fb2 hue ** a", "fb2 hue ** r", "fb2 sat ** a", "fb2 sat ** r", "fb2 bri ** a", "fb2 bri ** r"}},
    {"block1Geo", {"b1 x <->", "b1 y <->", "b1 z <->", "b1 rotate <->", "b1 x stretch", "b1 y stretch", "b1 x shear", "b1 y shear", "b1 kaleid amt", "b1 kaleid sli"}},
    {"block1Colorize", {"b1 band 1 hue/red", "b1 band 1 sat/green", "b1 band 1 bri/blue", "b1 band 2 hue/red", "b1 band 2 sat/green", "b1 band 2 bri/blue", "b1 band 3 hue/red", "b1 band 3 sat/green", "b1 band 3 bri/blue", "b1 band 4 hue/red", "b1 band 4 sat/green", "b1 band 4 bri/blue", "b1 band 5 hue/red", "b1 band 5 sat/green", "b1 band 5 bri/blue"}},
    {"block1Filters", {"b1 blur amt", "b1 blur rad", "b1 sharp amt", "b1 sharp rad", "b1 filt boost"}},
    {"block1Geo1Lfo1", {"b1 x <-> a", "b1 x <-> r", "b1 y <-> a", "b1 y <-> r", "b1 z <-> a", "b1 z <-> r", "b1 rotate <-> a", "b1 rotate <-> r"}},
    {"block1Geo1Lfo2", {"b1 x stretch a", "b1 x stretch r", "b1 y stretch a", "b1 y stretch r", "b1 x shear a", "b1 x shear r", "b1 y shear a", "b1 y shear r", "b1 kaleid sl a", "b1 kaleid sl r"}},
    {"block1ColorizeLfo1", {"b1 band 1 hue/red a", "b1 band 1 sat/green a", "b1 band 1 bri/blue a", "b1 band 1 hue/red r", "b1 band 1 sat/green r", "b1 band 1 bri/blue r", "b1 band 2 hue/red a", "b1 band 2 sat/green a", "b1 band 2 bri/blue a", "b1 band 2 hue/red r", "b1 band 2 sat/green r", "b1 band 2 bri/blue r"}},
    {"block1ColorizeLfo2", {"b1 band 3 hue/red a", "b1 band 3 sat/green a", "b1 band 3 bri/blue a", "b1 band 3 hue/red r", "b1 band 3 sat/green r", "b1 band 3 bri/blue r", "b1 band 4 hue/red a", "b1 band 4 sat/green a", "b1 band 4 bri/blue a", "b1 band 4 hue/red r", "b1 band 4 sat/green r", "b1 band 4 bri/blue r"}},
    {"block1ColorizeLfo3", {"b1 band 5 hue/red a", "b1 band 5 sat/green a", "b1 band 5 bri/blue a", "b1 band 5 hue/red r", "b1 band 5 sat/green r", "b1 band 5 bri/blue r"}},
    {"block2Geo", {"b2 x <->", "b2 y <->", "b2 z <->", "b2 rotate <->", "b2 x stretch", "b2 y stretch", "b2 x shear", "b2 y shear", "b2 kaleid amt", "b2 kaleid sli"}},
    {"block2Colorize", {"b2 band 1 hue/red", "b2 band 1 sat/green", "b2 band 1 bri/blue", "b2 band 2 hue/red", "b2 band 2 sat/green", "b2 band 2 bri/blue", "b2 band 3 hue/red", "b2 band 3 sat/green", "b2 band 3 bri/blue", "b2 band 4 hue/red", "b2 band 4 sat/green", "b2 band 4 bri/blue", "b2 band 5 hue/red", "b2 band 5 sat/green", "b2 band 5 bri/blue"}},
    {"block2Filters", {"b2 blur amt", "b2 blur rad", "b2 sharp amt", "b2 sharp rad", "b2 filt boost"}},
    {"block2Geo1Lfo1", {"b2 x <-> a", "b2 x <-> r", "b2 y <-> a", "b2 y <-> r", "b2 z <-> a", "b2 z <-> r", "b2 rotate <-> a", "b2 rotate <-> r"}},
    {"block2Geo1Lfo2", {"b2 x stretch a", "b2 x stretch r", "b2 y stretch a", "b2 y stretch r", "b2 x shear a", "b2 x shear r", "b2 y shear a", "b2 y shear r", "b2 kaleid sl a", "b2 kaleid sl r"}},
    {"block2ColorizeLfo1", {"b2 band 1 hue/red a", "b2 band 1 sat/green a", "b2 band 1 bri/blue a", "b2 band 1 hue/red r", "b2 band 1 sat/green r", "b2 band 1 bri/blue r", "b2 band 2 hue/red a", "b2 band 2 sat/green a", "b2 band 2 bri/blue a", "b2 band 2 hue/red r", "b2 band 2 sat/green r", "b2 band 2 bri/blue r"}},
    {"block2ColorizeLfo2", {"b2 band 3 hue/red a", "b2 band 3 sat/green a", "b2 band 3 bri/blue a", "b2 band 3 hue/red r", "b2 band 3 sat/green r", "b2 band 3 bri/blue r", "b2 band 4 hue/red a", "b2 band 4 sat/green a", "b2 band 4 bri/blue a", "b2 band 4 hue/red r", "b2 band 4 sat/green r", "b2 band 4 bri/blue r"}},
    {"block2ColorizeLfo3", {"b2 band 5 hue/red a", "b2 band 5 sat/green a", "b2 band 5 bri/blue a", "b2 band 5 hue/red r", "b2 band 5 sat/green r", "b2 band 5 bri/blue r"}},
    {"matrixMix", {"matrix b1 r -> b2 r", "matrix b1 r -> b2 g", "matrix b1 r -> b2 b", "matrix b1 g -> b2 r", "matrix b1 g -> b2 g", "matrix b1 g -> b2 b", "matrix b1 b -> b2 r", "matrix b1 b -> b2 g", "matrix b1 b -> b2 b"}},
    {"finalMixAndKey", {"final mix", "final key red", "final key green", "final key blue", "final key threshold", "final key soft"}},
    {"matrixMixLfo1", {"matrix b1 r -> b2 r a", "matrix b1 r -> b2 g a", "matrix b1 r -> b2 b a", "matrix b1 r -> b2 r r", "matrix b1 r -> b2 g r", "matrix b1 r -> b2 b r", "matrix b1 g -> b2 r a", "matrix b1 g -> b2 g a", "matrix b1 g -> b2 b a", "matrix b1 g -> b2 r r", "matrix b1 g -> b2 g r", "matrix b1 g -> b2 b r"}},
    {"matrixMixLfo2", {"matrix b1 b -> b2 r a", "matrix b1 b -> b2 g a", "matrix b1 b -> b2 b a", "matrix b1 b -> b2 r r", "matrix b1 b -> b2 g r", "matrix b1 b -> b2 b r"}},
    {"finalMixAndKeyLfo", {"final mix a", "final mix r", "final ky thresh a", "final ky thresh r", "final ky soft a", "final ky soft r"}},
};

TEST(ParameterLabels, TableAfterStartUpFill) {
    GuiApp app;
    // Before the fill only the two delay-time labels are set.
    ASSERT_EQ(app.parameterLabels.size(), 45u * 16u + 2u);
    for (int g = 0; g < 45; ++g)
        for (int k = 0; k < 16; ++k) EXPECT_TRUE(app.parameterLabel(g, k).empty());
    EXPECT_EQ(app.delayTimeLabel(1), "fb1 delay time");
    EXPECT_EQ(app.delayTimeLabel(2), "fb2 delay time");

    app.fillParameterLabels();
    ASSERT_EQ(kExpected.size(), 45u);
    // The delay-time labels start in the set, so no group label may equal either of them.
    std::set<std::string> seen = {"fb1 delay time", "fb2 delay time"};
    int total = 0;
    for (int g = 0; g < 45; ++g) {
        const auto& [key, labels] = kExpected[static_cast<std::size_t>(g)];
        SCOPED_TRACE(key);
        // Group g of the expected table must be group g of kGroups; the labels are checked in that
        // order.
        EXPECT_EQ(kGroups[static_cast<std::size_t>(g)].key, key);
        // The number of labels equals the group's assignable count; positions at or past it are
        // spares.
        EXPECT_EQ(static_cast<int>(labels.size()), GuiApp::macroGroupCounts[g]);
        // These three groups have 15 labels, and only in them does the spare element 15 read
        // "null".
        const bool adjust = key == "ch1Adjust" || key == "ch2Adjust" || key == "block2InputAdjust";
        for (int k = 0; k < 16; ++k) {
            const std::string& got = app.parameterLabel(g, k);
            // parameterLabel(g, k) must read entry g·16 + k; for example g = 2, k = 3 is entry 35.
            EXPECT_EQ(got, app.parameterLabels[static_cast<std::size_t>(g * 16 + k)]);
            if (k < static_cast<int>(labels.size())) {
                EXPECT_EQ(got, labels[static_cast<std::size_t>(k)]) << "element " << k;
                // No '#' may remain, so every placeholder was filled in.
                EXPECT_EQ(got.find('#'), std::string::npos);
                // insert fails on a repeat, so each label is unique across all groups and the
                // delay-time labels.
                EXPECT_TRUE(seen.insert(got).second) << "duplicate " << got;
                ++total;
            } else if (k == 15 && adjust) {
                EXPECT_EQ(got, "null");
            } else {
                // Every other spare element stays empty after the fill.
                EXPECT_EQ(got, "") << "element " << k;
            }
        }
    }
    // 432 assignable labels in all, each checked once above.
    EXPECT_EQ(total, 432);
    // The fill leaves the two delay-time labels as they were.
    EXPECT_EQ(app.delayTimeLabel(1), "fb1 delay time");
    EXPECT_EQ(app.delayTimeLabel(2), "fb2 delay time");
    // Outside the table: an empty text, never a read out of range.
    EXPECT_EQ(app.parameterLabel(45, 0), "");
    EXPECT_EQ(app.parameterLabel(-1, 0), "");
    EXPECT_EQ(app.parameterLabel(0, 16), "");
    EXPECT_EQ(app.delayTimeLabel(3), "");
}

}  // namespace
