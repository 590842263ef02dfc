#pragma once
// Helpers of the storage tests: distinct control states and their snapshots.
#include <string>
#include <vector>

#include "app/GuiApp.h"

namespace storagetest {

// Every value a preset stores set to a value of its own (bools in a mixed
// pattern), shifted by `seed` so two fills differ everywhere.
void fillDistinct(GuiApp& gui, int seed);
// Every stored number changed and every stored switch flipped.
void disturbStored(GuiApp& gui);
// All stored values in a fixed order, for comparison.
std::vector<double> storedValues(const GuiApp& gui);
// Values a preset load must leave alone.
std::vector<double> untouchedValues(const GuiApp& gui);
void fillUntouched(GuiApp& gui);

}  // namespace storagetest
