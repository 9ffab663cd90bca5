// The tempo-synced laws and their texts. The float operations run in the order the
// laws give, so the texts and the processing agree to the last bit.
#include "effects/dsp/tempo_sync.h"

#include "vstgui/cview.h"

#include <cfloat>

namespace dsp {

float tempoFromTimeInfo(const VstTimeInfo* info)
{
    if (!info)
        return 120.0f;
    const double t = info->tempo;
    if (!(t > 0.0 && t <= static_cast<double>(FLT_MAX)))
        return 120.0f;
    const float tempo = static_cast<float>(t);
    // A tempo below the smallest float rounds to 0, which counts as none as well.
    return tempo == 0.0f ? 120.0f : tempo;
}

int32_t denominatorFromTimeInfo(const VstTimeInfo* info)
{
    if (!info || info->timeSigDenominator <= 0)
        return 4;
    return info->timeSigDenominator;
}

int32_t noteRow(float v, int32_t count)
{
    const float c = 1.0f / static_cast<float>(count);
    for (int32_t i = 0; i < count - 1; ++i) {
        if (v < static_cast<float>(i + 1) * c)
            return i;
    }
    return count - 1;
}

const NoteValue& noteValue(float v, NoteTable table)
{
    return table.rows[noteRow(v, table.count)];
}

float rowTime(float v, TempoInfo t, const SyncedLaw& law)
{
    const NoteValue& r = noteValue(v, law.notes);
    return (static_cast<float>(t.denominator) / r.divisor) * ((60.0f / t.tempo) * 1000.0f) * r.factor;
}

float rowRate(float v, TempoInfo t, const SyncedLaw& law)
{
    const NoteValue& r = noteValue(v, law.notes);
    const float seconds = (static_cast<float>(t.denominator) / r.divisor) * (60.0f / t.tempo) * r.factor;
    return 1.0f / seconds;
}

void formatSyncedLaw(float v, char* text, bool sync, const SyncedLaw& law)
{
    if (sync)
        fx::copyShortText(noteValue(v, law.notes).text, text);
    else
        fx::formatValue(freeLaw(v, law), law.text, text);
}

void formatDelayTime(float v, char* text, bool sync)
{
    formatSyncedLaw(v, text, sync, kDelayTimeLaw);
}

void formatDelayTime(float v, char* text, bool inactive, bool sync)
{
    if (inactive)
        fx::copyShortText("Inactive", text);
    else
        formatDelayTime(v, text, sync);
}

void formatPredelay(float v, char* text, bool sync)
{
    formatSyncedLaw(v, text, sync, kPredelayLaw);
}

bool syncControlOn(const void* userData)
{
    return static_cast<const vstgui::CControl*>(userData)->getValue() > 0.0f;
}

} // namespace dsp
