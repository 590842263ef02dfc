// The merge's element rules and the documents it builds, without files.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/GroupTable.h"
#include "app/GuiApp.h"
#include "midi/MacroSlots.h"
#include "storage/PresetDocument.h"
#include "storage/PresetMerge.h"
#include "storage/PresetSchema.h"

using nlohmann::json;

namespace {

// ---------------------------------------------------------------------------
// One element at a time
// ---------------------------------------------------------------------------

enum class Rule { Continuous, Integer, Switch };

// One row of the element table: the rule under test, the two source elements handed to it, and the
// merged value it should return. A row expecting failure also names the source, 1 or 2, that the
// problem record must blame.
struct ElementCase {
    const char* what;
    Rule rule;
    json first, second;  // discarded: the element is missing
    json expected;       // discarded: the merge fails
    // Compared only for rows expecting failure. A failing row that leaves this at 0 would demand
    // that the problem blame no source.
    int failingSource = 0;
};

// Turns the discarded marker into a null pointer, which is how a missing element reaches the three
// merge functions. It then calls the one the row's rule selects, with problem as the record they
// fill on failure.
std::optional<json> apply(const ElementCase& c, storage::MergeProblem& problem) {
    const json* a = c.first.is_discarded() ? nullptr : &c.first;
    const json* b = c.second.is_discarded() ? nullptr : &c.second;
    switch (c.rule) {
        case Rule::Continuous:
            return storage::mergeContinuous(a, b, problem);
        case Rule::Integer:
            return storage::mergeInteger(a, b, problem);
        case Rule::Switch:
            return storage::mergeSwitch(a, b, problem);
    }
    // Every enumerator returns inside the switch. This return is reached only by a value outside
    // the enum, and it gives no result, the same outcome as a failed merge.
    return std::nullopt;
}

// kMissing and kFails are the same discarded value under two names. In the first or second column
// it means an absent element; in the expected column it means the merge must fail.
const json kMissing = json(json::value_t::discarded);
const json kFails = json(json::value_t::discarded);

// Adds in single precision and only then widens to double, so the expectation matches a float sum
// bit for bit. For example, 0.1f + 0.2f widened is not the double 0.3, and an exact comparison
// against 0.3 would fail.
double floatSum(float a, float b) {
    return static_cast<double>(a + b);
}

// Traced rows: 3 + -2.5 gives 0.5 because only the sum is limited, not the inputs. 1e300 becomes
// the largest float, about 3.4e38, so 1e300 + 0.5 is limited to 1. 3.5e38 also exceeds the float
// range, so -1e300 + 3.5e38 is -max + max = 0. Integer rows compare truncated values and copy the
// winner unchanged: 1.9 against 1 ties at 1, so the second's 1 is copied. In 2 against 2.5, the
// 2.5 wins the tie as the second.
const ElementCase kElementCases[] = {
    // Continuous: float sum, limited to -1..1 after the addition.
    {"0.75 + 0.5 is limited to 1", Rule::Continuous, 0.75, 0.5, 1.0},
    {"-0.75 + -0.5 is limited to -1", Rule::Continuous, -0.75, -0.5, -1.0},
    {"0.5 + 0.5 is exactly 1 and stays", Rule::Continuous, 0.5, 0.5, 1.0},
    {"-1 + 0 stays -1", Rule::Continuous, -1.0, 0.0, -1.0},
    {"values outside -1..1 are added as stored", Rule::Continuous, 3.0, -2.5, 0.5},
    {"3 + 0 is limited to 1", Rule::Continuous, 3.0, 0.0, 1.0},
    {"0.1 + 0.2 is the single-precision sum", Rule::Continuous, 0.1, 0.2, floatSum(0.1f, 0.2f)},
    {"integers 0 and 1 give the float 1.0", Rule::Continuous, 0, 1, 1.0},
    {"true counts as 1", Rule::Continuous, true, -0.5, 0.5},
    {"a string is of the wrong type", Rule::Continuous, "0.5", 0.5, kFails, 1},
    {"a missing second element fails", Rule::Continuous, 0.5, kMissing, kFails, 2},
    {"a missing first element fails", Rule::Continuous, kMissing, 0.5, kFails, 1},
    {"null is of the wrong type", Rule::Continuous, 0.5, nullptr, kFails, 2},
    {"a number beyond the float range is the largest float, its sum is limited", Rule::Continuous, 1e300, 0.5, 1.0},
    {"the largest floats of both signs cancel", Rule::Continuous, -1e300, 3.5e38, 0.0},
    {"two numbers beyond the range below are limited to -1", Rule::Continuous, -1e300, -1e300, -1.0},
    {"NaN in a document is not a number", Rule::Continuous, std::nan(""), 0.5, kFails, 1},

    // Integer: the larger value, the second's on a tie, copied as stored.
    {"a tie copies the second's element", Rule::Integer, 2, 2.5, 2.5},
    {"3 against 2 copies the first's", Rule::Integer, 3, 2, 3},
    {"1 against 4 copies the second's", Rule::Integer, 1, 4, 4},
    {"1.9 against 1 is a tie after truncation", Rule::Integer, 1.9, 1, 1},
    {"2 against 2.7 copies 2.7 unchanged", Rule::Integer, 2, 2.7, 2.7},
    {"a delay of 120 beats 3", Rule::Integer, 120, 3, 120},
    {"a source 0 loses to 2", Rule::Integer, 0, 2, 2},
    {"negative values compare signed", Rule::Integer, -5, -7, -5},
    {"a winning boolean is copied as a boolean", Rule::Integer, true, 0, true},
    {"a value beyond the int range is of the wrong type", Rule::Integer, 1, 1e12, kFails, 2},
    {"a string is of the wrong type", Rule::Integer, "3", 1, kFails, 1},

    // Switch: on when either is on; only booleans.
    {"on in the first only", Rule::Switch, true, false, true},
    {"on in the second only", Rule::Switch, false, true, true},
    {"off in both", Rule::Switch, false, false, false},
    {"a true first never looks at a missing second", Rule::Switch, true, kMissing, true},
    {"a true first never looks at a wrong second", Rule::Switch, true, 1, true},
    {"the number 1 is of the wrong type", Rule::Switch, 1, true, kFails, 1},
    {"the number 0 in the second is of the wrong type", Rule::Switch, false, 0, kFails, 2},
    {"a false first needs the second", Rule::Switch, false, kMissing, kFails, 2},
};

// Each row runs on a fresh MergeProblem, so a failure record cannot leak from one row into the
// next.
TEST(MergeElementRules, TableOfCases) {
    for (const ElementCase& c : kElementCases) {
        SCOPED_TRACE(c.what);
        storage::MergeProblem problem;
        std::optional<json> result = apply(c, problem);
        // A failing row must give no value, blame the expected source, and leave a non-empty
        // message.
        if (c.expected.is_discarded()) {
            EXPECT_FALSE(result.has_value());
            EXPECT_EQ(problem.source, c.failingSource);
            EXPECT_FALSE(problem.what.empty());
            continue;
        }
        // ASSERT returns from the whole test, so a missing result here stops every later row from
        // being checked. The problem's message is printed with it.
        ASSERT_TRUE(result.has_value()) << problem.what;
        // The type is checked separately because json equality treats numbers of different kinds
        // as equal; 3 and 3.0 would otherwise pass for each other.
        EXPECT_EQ(result->type(), c.expected.type());
        if (c.expected.is_number_float()) {
            EXPECT_EQ(result->get<double>(), c.expected.get<double>());  // exact, not near
        } else {
            EXPECT_EQ(*result, c.expected);
        }
    }
}

// ---------------------------------------------------------------------------
// Whole documents
// ---------------------------------------------------------------------------

// A preset document as the writer stores it, from a state that differs per seed.
json presetDocument(float base, int discrete, bool switches, const std::string& name = "p") {
    // Builds the application state directly and lets the real writer turn it into JSON, so the
    // document has exactly the layout the merge reads.
    GuiApp app;
    // Element k of every group gets base + 0.01·k in float. With base 0.25 that runs 0.25, 0.26, …
    // up to 0.40 at k = 15.
    for (const GroupInfo& g : kGroups)
        for (int k = 0; k < 16; ++k) (app.*(g.member)).values[k] = base + 0.01f * static_cast<float>(k);
    for (const storage::DiscreteArray& a : storage::kDiscreteArrays)
        for (int i = 0; i < a.count; ++i) {
            const storage::DiscreteField& f = a.fields[static_cast<std::size_t>(i)];
            // Each discrete field has either an integer or a boolean member pointer. A null
            // intField selects the boolean: integers get discrete + i, and every switch gets the
            // same value.
            if (f.intField)
                app.*(f.intField) = discrete + i;
            else
                app.*(f.boolField) = switches;
        }
    for (int m = 0; m < 16; ++m) {
        // macroData[m] is base·m. Each of the 47 selector values is (m + s + discrete) mod 17, so
        // it stays in 0..16 and shifts with the seed.
        app.macroData[m] = base * static_cast<float>(m);
        for (int s = 0; s < 47; ++s) app.selectMacro[m][s] = (m + s + discrete) % 17;
    }
    json document;
    // The writer is given slot 9 and the name; the merge tests set their own name and slot and
    // check those instead.
    storage::fillPresetDocument(app, document, 9, name);
    return document;
}

// Adds up the array sizes under every key of the three blocks. at() throws if a block is missing,
// so this is only called on a merged result.
std::size_t elementCount(const json& merged) {
    std::size_t n = 0;
    for (const char* b : {"BLOCK_1", "BLOCK_2", "BLOCK_3"})
        for (const auto& [key, value] : merged.at(b).items()) n += value.size();
    return n;
}

TEST(MergeBlockSections, HoldExactlyTheTablesKeysAndElementsWhateverTheSourcesAdd) {
    // The two seeds differ everywhere. Values are 0.25+ against 0.5+, integers are 1+i against
    // 0+i, and switches are all off against all on. Every rule therefore has a winner to pick.
    json first = presetDocument(0.25f, 1, false);
    json second = presetDocument(0.5f, 0, true);
    // Extras that must not come through.
    first["BLOCK_1"]["ch1Adjust"].push_back(0.9);
    second["BLOCK_1"]["ch1Adjust"].push_back(0.9);
    first["BLOCK_2"]["somethingElse"] = json::array({1, 2});
    second["BLOCK_3"]["matrixMixDiscrete"].push_back(7);
    first["EXTRA"] = 1;

    json merged;
    storage::MergeProblem problem;
    ASSERT_TRUE(storage::mergeBlockSections(first, second, merged, problem)) << problem.where;
    EXPECT_EQ(merged.size(), 3u);
    // Each count is the group keys plus the discrete-array keys of that block. The groups total 14
    // + 10 + 21 = 45, and the discrete arrays total 8 + 6 + 6 = 20.
    EXPECT_EQ(merged.at("BLOCK_1").size(), 14u + 8u);
    EXPECT_EQ(merged.at("BLOCK_2").size(), 10u + 6u);
    EXPECT_EQ(merged.at("BLOCK_3").size(), 21u + 6u);
    // 815 = 45 groups × 16 elements = 720, plus the 95 elements of the discrete arrays.
    EXPECT_EQ(elementCount(merged), 815u);
    EXPECT_EQ(merged["BLOCK_1"]["ch1Adjust"].size(), 16u);
    EXPECT_EQ(merged["BLOCK_3"]["matrixMixDiscrete"].size(), 2u);
    EXPECT_FALSE(merged["BLOCK_2"].contains("somethingElse"));

    // Every element by its kind, at the address it was read from.
    for (const GroupInfo& g : kGroups)
        for (std::size_t k = 0; k < 16; ++k) {
            const json& v = merged[std::string(presetBlockKey(g.block))][std::string(g.key)][k];
            ASSERT_TRUE(v.is_number_float());
            // The expected value is computed in float, second plus first, then limited to 1. At k
            // = 0 it is 0.75; at k = 15 it is 0.65 + 0.40 = 1.05, which is limited to 1.
            const float expected =
                std::min(1.0f, (0.5f + 0.01f * static_cast<float>(k)) + (0.25f + 0.01f * static_cast<float>(k)));
            EXPECT_EQ(v.get<double>(), static_cast<double>(expected)) << g.key << "/" << k;
        }
    for (const storage::DiscreteArray& a : storage::kDiscreteArrays)
        for (int i = 0; i < a.count; ++i) {
            const json& v =
                merged[std::string(presetBlockKey(a.block))][std::string(a.key)][static_cast<std::size_t>(i)];
            // Integer fields keep the first's 1 + i over the second's 0 + i. Switches are off in
            // the first and on in the second, so the result is on.
            if (a.fields[static_cast<std::size_t>(i)].intField)
                EXPECT_EQ(v, json(1 + i)) << a.key << "/" << i;
            else
                EXPECT_EQ(v, json(true)) << a.key << "/" << i;
        }
}

TEST(MergeBlockSections, APresetMergedWithItselfDoublesValuesAndKeepsDiscreteOnes) {
    // A negative base keeps every sum inside -1..1, so the continuous values show a plain doubling
    // with no limiting.
    const json p = presetDocument(-0.3f, 2, true);
    json merged;
    storage::MergeProblem problem;
    ASSERT_TRUE(storage::mergeBlockSections(p, p, merged, problem));
    // Element 0 is -0.3 + -0.3; element 15 is -0.15 + -0.15 = -0.3. Both are computed in float to
    // match the merge exactly.
    EXPECT_EQ(merged["BLOCK_2"]["fb2Geo1"][0].get<double>(), static_cast<double>(-0.3f + -0.3f));
    const float v15 = -0.3f + 0.01f * 15.0f;
    EXPECT_EQ(merged["BLOCK_2"]["fb2Geo1"][15].get<double>(), static_cast<double>(v15 + v15));
    // Equal sources tie on every integer, so the copy is the seeded 2 + i: 2, 3, 4.
    EXPECT_EQ(merged["BLOCK_1"]["b1_extraWhatever"], json::array({2, 3, 4}));
    EXPECT_EQ(merged["BLOCK_3"]["block1ColorizeDiscrete"], json::array({true, true}));
}

struct BrokenSource {
    const char* what;
    int source;  // 1 or 2
    // Changes one source document in place, before the merge reads it.
    void (*breakIt)(json&);
    // The expected problem location, written as block/key/index.
    const char* where;
};

// The locations show the merge stops at the first element it cannot read, in table order. A
// missing block or key is reported at index 0 of its first key. A short array is reported at its
// first missing index. BLOCK_3 replaced by a number is reported at block1Geo/0, the first group
// key of that block.
const BrokenSource kBrokenSources[] = {
    {"a group array one element short", 2, [](json& d) { d["BLOCK_2"]["fb2Geo1"].erase(15); }, "BLOCK_2/fb2Geo1/15"},
    {"a missing group key", 1, [](json& d) { d["BLOCK_3"].erase("finalMixAndKeyLfo"); }, "BLOCK_3/finalMixAndKeyLfo/0"},
    {"a missing block", 1, [](json& d) { d.erase("BLOCK_1"); }, "BLOCK_1/ch1Adjust/0"},
    {"a discrete array one short", 2, [](json& d) { d["BLOCK_1"]["b1_extraWhatever"].erase(2); },
     "BLOCK_1/b1_extraWhatever/2"},
    {"a switch stored as a number", 1, [](json& d) { d["BLOCK_3"]["block2Geo1Discrete"][3] = 0; },
     "BLOCK_3/block2Geo1Discrete/3"},
    {"a value of the wrong type", 2, [](json& d) { d["BLOCK_1"]["fb1Color1"][4] = "x"; }, "BLOCK_1/fb1Color1/4"},
    {"a block that is no object", 2, [](json& d) { d["BLOCK_3"] = 5; }, "BLOCK_3/block1Geo/0"},
};

TEST(MergeBlockSections, StopAtTheFirstElementMissingOrOfTheWrongType) {
    for (const BrokenSource& c : kBrokenSources) {
        SCOPED_TRACE(c.what);
        // Both seeds are valid, with discrete 0 and all switches off. The only fault is the one
        // the case adds.
        json first = presetDocument(0.1f, 0, false);
        json second = presetDocument(0.2f, 0, false);
        c.breakIt(c.source == 1 ? first : second);
        json merged;
        storage::MergeProblem problem;
        EXPECT_FALSE(storage::mergeBlockSections(first, second, merged, problem));
        EXPECT_EQ(problem.source, c.source);
        EXPECT_EQ(problem.where, c.where);
    }
}

// ---------------------------------------------------------------------------
// Macro section and the whole document
// ---------------------------------------------------------------------------

// Every one of the 768 macro values of a document, null where absent.
std::vector<json> macroValues(const json& d) {
    // at() throws on a missing key. Every key must therefore exist, and an absent value shows up
    // as a stored null. The count is 16 macroData entries plus 16 macros × 47 slots = 768.
    std::vector<json> out;
    for (std::size_t i = 0; i < 16; ++i) out.push_back(d.at("MACROS").at("macroData").at(i));
    for (int m = 0; m < 16; ++m)
        for (const MacroSlot& s : kMacroSlots)
            out.push_back(d.at(storage::macroObjectKey(m))
                              .at(std::string(presetBlockKey(s.block)))
                              .at(storage::macroSelectorKey(m, s.slot)));
    return out;
}

TEST(MergedPreset, TakesTheWholeMacroSectionFromTheChosenSource) {
    json first = presetDocument(0.1f, 1, false);
    json second = presetDocument(0.2f, 5, true);
    for (int source : {0, 1}) {
        SCOPED_TRACE(source);
        // Copies, so erasing from other leaves first and second untouched for the next pass.
        json chosen = source == 0 ? first : second;
        json other = source == 0 ? second : first;
        // The other source's macro section is never read.
        other.erase("MACROS");
        for (int m = 0; m < 16; ++m) other.erase(storage::macroObjectKey(m));
        // The sources keep their positions: the chosen one is first when source is 0 and second
        // when source is 1.
        const json& a = source == 0 ? chosen : other;
        const json& b = source == 0 ? other : chosen;

        storage::MergeResult r = storage::buildMergedPreset(a, b, "merged", 42, source);
        ASSERT_FALSE(r.document.is_null()) << r.problem.where;
        EXPECT_EQ(r.macroNulls, 0);
        const std::vector<json> got = macroValues(r.document);
        ASSERT_EQ(got.size(), 768u);
        EXPECT_EQ(got, macroValues(chosen));
        EXPECT_EQ(r.document.at("NAME"), "merged");
        EXPECT_EQ(r.document.at("slot"), 42);
        // The 22 top-level keys are NAME and slot, the three blocks, MACROS, and the sixteen
        // per-macro objects.
        EXPECT_EQ(r.document.size(), 2u + 3u + 1u + 16u);
    }
}

TEST(MergedPreset, AnyOtherMacroSourceLeavesTheMacroSectionOut) {
    const json p = presetDocument(0.1f, 1, false);
    // Any index other than 0 or 1 picks no macro source, so neither 2 nor -1 yields a macro
    // section.
    for (int source : {2, -1}) {
        storage::MergeResult r = storage::buildMergedPreset(p, p, "n", 3, source);
        ASSERT_FALSE(r.document.is_null());
        std::vector<std::string> keys;
        for (const auto& [key, value] : r.document.items()) keys.push_back(key);
        // The keys come out sorted, as in nlohmann::json's default object, so capitals precede the
        // lowercase slot.
        EXPECT_EQ(keys, (std::vector<std::string>{"BLOCK_1", "BLOCK_2", "BLOCK_3", "NAME", "slot"}));
    }
}

TEST(MergedPreset, MacroValuesAreCopiedAsStoredAndMissingOnesArriveAsNull) {
    json source = presetDocument(0.1f, 1, false);
    json& data = source["MACROS"]["macroData"];
    // 0.1 stays the double 0.1; it is not rounded through float as continuous merge values are.
    data[0] = 0.1;  // not a float value: kept with full precision
    data[1] = "text";
    source["MACRO2"]["BLOCK_3"]["selectMacro2MatrixMix"] = 99;
    source["MACRO2"]["BLOCK_1"]["selectMacro2Ch1Adjust"] = 3.5;
    source["MACRO5"]["BLOCK_2"]["selectMacro5Fb2Geo1"] = "7";
    // A key of macro 3 stored under macro 4 is not copied; its own place is empty.
    source["MACRO4"]["BLOCK_1"]["selectMacro3Fb1Geo1"] = 5;
    source["MACRO3"]["BLOCK_1"].erase("selectMacro3Fb1Geo1");
    // Replacing the object with a number makes every lookup in it fail, so each of its 47 slots
    // arrives as null.
    source["MACRO7"] = 12;  // no object at all: all 47 of its values go missing
    data.push_back(0.5);    // a 17th value is not copied

    storage::MergeResult r = storage::buildMergedPreset(source, source, "n", 3, 0);
    ASSERT_FALSE(r.document.is_null());
    const json& d = r.document;
    EXPECT_EQ(d["MACROS"]["macroData"].size(), 16u);
    EXPECT_EQ(d["MACROS"]["macroData"][0].get<double>(), 0.1);
    EXPECT_EQ(d["MACROS"]["macroData"][1], "text");
    EXPECT_EQ(d["MACRO2"]["BLOCK_3"]["selectMacro2MatrixMix"], 99);
    EXPECT_EQ(d["MACRO2"]["BLOCK_1"]["selectMacro2Ch1Adjust"], 3.5);
    EXPECT_EQ(d["MACRO5"]["BLOCK_2"]["selectMacro5Fb2Geo1"], "7");
    EXPECT_FALSE(d["MACRO4"]["BLOCK_1"].contains("selectMacro3Fb1Geo1"));
    EXPECT_TRUE(d["MACRO3"]["BLOCK_1"]["selectMacro3Fb1Geo1"].is_null());
    EXPECT_EQ(d["MACRO7"]["BLOCK_3"].size(), 21u);
    EXPECT_TRUE(d["MACRO7"]["BLOCK_3"]["selectMacro7FinalMixAndKeyLfo"].is_null());
    // One null for macro 3's erased key, plus 47 for macro 7.
    EXPECT_EQ(r.macroNulls, 1 + 47);

    // A short macroData array fills the missing positions with null.
    data = json::array({0.5, -0.5});
    r = storage::buildMergedPreset(source, source, "n", 3, 0);
    EXPECT_EQ(r.document["MACROS"]["macroData"].size(), 16u);
    EXPECT_TRUE(r.document["MACROS"]["macroData"][2].is_null());
    // Positions 2..15 make 14 nulls, on top of the earlier 1 + 47.
    EXPECT_EQ(r.macroNulls, 14 + 1 + 47);
}

}  // namespace
