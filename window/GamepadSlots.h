#pragma once

#include <string>
#include <vector>

namespace tolvar {

// A pad as the library lists it after a reconfiguration: its handle and its name.
struct PadName {
    const void* id = nullptr;
    std::string name;
};

// The game's number for each pad of `now`, given the pads the numbers held before (a free
// number holds a null id). A pad still there keeps its number; a new one takes the lowest
// free number, or the next after the last. The library reuses a handle for another pad once
// the first is gone (its SDL backend does), so a handle whose name changed is a new pad.
std::vector<int> gamepadSlots(const std::vector<PadName>& before, const std::vector<PadName>& now);

}  // namespace tolvar
