/*
 * Sets every value a preset stores on a GuiApp to a distinct number, shifts or flips all of them,
 * and reads them back as one flat list of doubles, so tests can tell a full save and load from a
 * partial one. fillDistinct, disturbStored and storedValues walk the same fields in the same
 * order: macroData, selectMacro, each group's values reached through the member pointers in
 * kGroups, then each field of storage::kDiscreteArrays. fillUntouched and untouchedValues do the
 * same for state that a preset load must leave alone. Two snapshots compare element by element
 * only while each writer and its reader visit the same fields in the same order.
 */
#include "StorageTestSupport.h"

#include "app/GroupTable.h"
#include "storage/PresetSchema.h"

namespace storagetest {

void fillDistinct(GuiApp& gui, int seed) {
    // One counter runs through every loop, so no two stored numbers are equal. With seed 0, n
    // starts at 1, the first macro is 0.001 * 1 - 0.5 = -0.499, and the next macro takes n = 2.
    int n = seed * 7 + 1;
    for (float& m : gui.macroData) m = 0.001f * static_cast<float>(n++) - 0.5f;
    for (auto& row : gui.selectMacro)
        for (int& s : row) s = n++;
    for (const auto& g : kGroups)
        for (float& v : (gui.*(g.member)).values) v = 0.0031f * static_cast<float>(n++) - 2.0f;
    // The bools follow their own counter, so they do not use up n. With seed 0, (b % 3) != 0 gives
    // false, true, true, false, and so on. A different seed shifts where the pattern starts.
    int b = seed;
    for (const auto& a : storage::kDiscreteArrays)
        for (int i = 0; i < a.count; ++i) {
            const auto& f = a.fields[static_cast<std::size_t>(i)];
            // Each discrete field holds either an int member pointer or a bool one, and a null
            // intField means the bool is used.
            if (f.intField)
                gui.*(f.intField) = 1000 + n++;
            else
                gui.*(f.boolField) = (b++ % 3) != 0;
        }
}

void disturbStored(GuiApp& gui) {
    // Each stored number moves by a fixed nonzero amount and each switch flips, so after this call
    // every entry of storedValues differs from its filled value.
    for (float& m : gui.macroData) m += 3.0f;
    for (auto& row : gui.selectMacro)
        for (int& s : row) s += 50;
    for (const auto& g : kGroups)
        for (float& v : (gui.*(g.member)).values) v -= 5.0f;
    for (const auto& a : storage::kDiscreteArrays)
        for (int i = 0; i < a.count; ++i) {
            const auto& f = a.fields[static_cast<std::size_t>(i)];
            if (f.intField)
                gui.*(f.intField) += 77;
            else
                gui.*(f.boolField) = !(gui.*(f.boolField));
        }
}

std::vector<double> storedValues(const GuiApp& gui) {
    std::vector<double> out;
    for (float m : gui.macroData) out.push_back(m);
    for (const auto& row : gui.selectMacro)
        for (int s : row) out.push_back(s);
    for (const auto& g : kGroups)
        for (float v : (gui.*(g.member)).values) out.push_back(v);
    for (const auto& a : storage::kDiscreteArrays)
        for (int i = 0; i < a.count; ++i) {
            const auto& f = a.fields[static_cast<std::size_t>(i)];
            // Bools are pushed as 1 or 0 so that ints, floats and switches share one comparable
            // vector.
            out.push_back(f.intField ? gui.*(f.intField) : (gui.*(f.boolField) ? 1 : 0));
        }
    return out;
}

// Sets a fixed pattern of values that a load must keep: group switches by g % 2 and g % 3, latches
// alternating with g + k, and app settings such as device, size and preset position.
void fillUntouched(GuiApp& gui) {
    for (int g = 0; g < kGroupCount; ++g) {
        gui.group(g).midiGui = g % 2 == 0;
        gui.group(g).reset = g % 3 == 0;
        for (int k = 0; k < 16; ++k) gui.group(g).latch[k] = (g + k) % 2 == 0;
    }
    gui.macrosOn = true;
    for (int m = 0; m < 16; ++m) gui.macroLatch[m] = m % 2 == 1;
    gui.input1DeviceId = 3;
    gui.processingXRes = 320;
    gui.appWidth = 999;
    gui.currentPresetDirectoryIndex = 1;
    gui.currentPresetIndex = 9;
    // Only entry 4 of the queue is set, and untouchedValues reads only that entry.
    gui.presetQueue[4] = {2, 77};
    gui.hypercubeSize = 4.5f;
    gui.drawSelection = 1;
    gui.latchThreshold = 1.0f;
}

std::vector<double> untouchedValues(const GuiApp& gui) {
    std::vector<double> out;
    for (int g = 0; g < kGroupCount; ++g) {
        out.push_back(gui.group(g).midiGui);
        out.push_back(gui.group(g).reset);
        for (bool l : gui.group(g).latch) out.push_back(l);
    }
    out.push_back(gui.macrosOn);
    for (bool l : gui.macroLatch) out.push_back(l);
    // The values are pushed in this order, which must stay the same between the two snapshots
    // being compared.
    for (int v : {gui.input1DeviceId, gui.processingXRes, gui.appWidth, gui.currentPresetDirectoryIndex,
                  gui.currentPresetIndex, gui.presetQueue[4].first, gui.presetQueue[4].second, gui.drawSelection})
        out.push_back(v);
    out.push_back(gui.hypercubeSize);
    out.push_back(gui.latchThreshold);
    return out;
}

}  // namespace storagetest
