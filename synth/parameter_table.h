// The synthesizer's 60 parameters as data: kind, name, range, step, default, shape
// and texts; and the beats of each "SyncRate" choice.
#pragma once

#include "iplug/iplug_base.h"

#include <cstdint>

namespace synth {

// Fills the plug-in's parameter records in index order.
void DefineParameterTable(iplug::IPlugBase& plug);

constexpr int32_t kSyncRateChoices = 20;
// Quarter notes per repeat period of a "SyncRate" choice (clamped into 0..19).
double SyncRateBeats(int32_t choice);

} // namespace synth
