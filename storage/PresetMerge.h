#pragma once
// Combining two preset documents into a third, as data: continuous values are
// added and limited to -1..1, integer settings keep the larger value (the
// second's on a tie), switches are on when either is on, and the macro
// section comes whole from one of the two. File handling and the name tables
// are GuiApp::mergePresets (storage/PresetMerge.cpp).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace storage {

// Why a merge could not be built: which source (1 or 2) and where, e.g.
// "BLOCK_1/ch1Adjust/3", and what was wrong there ("missing" or the kind the
// element needed).
struct MergeProblem {
    int source = 0;
    std::string where;
    std::string what;
};

// The element rules, one element at a time. `first` or `second` is nullptr
// where the element is missing. A result without value means the merge
// cannot be built; `problem` then says which source failed.
std::optional<nlohmann::json> mergeContinuous(const nlohmann::json* first, const nlohmann::json* second,
                                              MergeProblem& problem);
std::optional<nlohmann::json> mergeInteger(const nlohmann::json* first, const nlohmann::json* second,
                                           MergeProblem& problem);
std::optional<nlohmann::json> mergeSwitch(const nlohmann::json* first, const nlohmann::json* second,
                                          MergeProblem& problem);

// The three block sections of `merged`, built from the two sources; false
// (with `problem`) at the first element missing or of the wrong type, and
// `merged` must then be thrown away.
bool mergeBlockSections(const nlohmann::json& first, const nlohmann::json& second, nlohmann::json& merged,
                        MergeProblem& problem);

// "MACROS"/"macroData" and "MACRO0".."MACRO15" of `merged`, copied value by
// value from `source` without conversion. A value missing on its path arrives
// as null; returns how many did.
int copyMacroSection(const nlohmann::json& source, nlohmann::json& merged);

struct MergeResult {
    nlohmann::json document;  // null when the merge could not be built
    MergeProblem problem;     // set when document is null
    int macroNulls = 0;       // macro values that were missing in the chosen source
};

// The whole merged document: "NAME", "slot", the block sections, and the
// macro section from the first source (macroSource 0), the second (1) or
// from neither (any other value).
MergeResult buildMergedPreset(const nlohmann::json& first, const nlohmann::json& second, const std::string& presetName,
                              int targetSlot, int macroSource);

}  // namespace storage
