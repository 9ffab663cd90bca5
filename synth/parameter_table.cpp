// The parameter table and its two display functions.
#include "synth/parameter_table.h"

#include "synth/engine/params.h"
#include "synth/engine/pitch_table.h"

#include <cmath>
#include <cstdio>
#include <span>

namespace synth {

namespace {

using Kind = iplug::Parameter::Kind;

constexpr const char* kOffOn[] = {"Off", "On"};
// Choice i shows 2 to the power i, from "1" at index 0 to "64" at index 6.
constexpr const char* kVoiceCounts[] = {"1", "2", "4", "8", "16", "32", "64"};
constexpr const char* kBendRanges[] = {"2", "3", "5", "7", "12"};
constexpr const char* kFilterModes[] = {"Hipass", "Lowpass"};
constexpr const char* kFilterPoles[] = {"6", "12", "18", "24"};
constexpr const char* kRepeatModes[] = {"Normal", "Repeat", "Host"};
constexpr const char* kEnvModes[] = {"ADSR", "AD"};
constexpr const char* kSyncRates[kSyncRateChoices] = {
    "4/1",  "2/1.", "2/1", "1/1.",  "1/1",  "1/2.", "1/2",   "1/4.",  "1/2T", "1/4",
    "1/8.", "1/4T", "1/8", "1/16.", "1/8T", "1/16", "1/32.", "1/16T", "1/32", "1/64"};
// Index for index with kSyncRates, in quarter notes: "1/4" is 1, "1/4." is 1.5, "1/4T" is 2/3 and
// "4/1" is 16. Dotted values are 1.5 times and triplets 2/3 of the plain value, so the lengths
// fall strictly along the list.
constexpr double kSyncBeats[kSyncRateChoices] = {16.0,    12.0,    8.0,    6.0,     4.0,     3.0,   2.0,
                                                 1.5,     4.0 / 3, 1.0,    0.75,    2.0 / 3, 0.5,   0.375,
                                                 1.0 / 3, 0.25,    0.1875, 1.0 / 6, 0.125,   0.0625};
constexpr const char* kWheelToCutoff[] = {"0", "25", "50", "75", "100"};

// Semitones of the interval oscillator.
void ShowIntervalTune(double value, char* text, std::size_t size)
{
    // Shows the value divided by 128 with one decimal: 896 shows "7.0" and -448 shows "-3.5".
    std::snprintf(text, size, "%.1f", value / 128.0);
}

// Whole hertz of the cutoff at its pitch index; the top of the range shows 19912.
void ShowCutoffHz(double value, char* text, std::size_t size)
{
    // The normalized value is scaled and rounded half up to a pitch index: 0.5 gives floor(8640.5
    // + 0.5) = 8641.
    const double index = std::floor(value * 17281.0 + 0.5);
    // Clamped to plus or minus 1e9 before the cast, as converting a double outside the int32 range
    // is undefined.
    const int32_t pitch =
        index > 1.0e9 ? 1000000000 : (index < -1.0e9 ? -1000000000 : static_cast<int32_t>(index));
    // The cast drops the fraction, so the frequency is shown truncated, not rounded.
    std::snprintf(text, size, "%d", static_cast<int>(PitchTable::Frequency(pitch)));
}

// One parameter's record. Choice rows leave min and max at 0 because InitChoice takes only the
// name, default and texts; the other kinds leave texts empty.
struct Row {
    Kind kind;
    const char* name;
    double defaultValue;
    double min;
    double max;
    double step;
    double shape;
    std::span<const char* const> texts;
};

// Shape defaults to 1.0; rows such as "Portamnt" (4) and "Flt Frq" (0.5) pass their own.
constexpr Row Continuous(const char* name, double def, double min, double max, double step,
                         double shape = 1.0)
{
    return {Kind::Continuous, name, def, min, max, step, shape, {}};
}
constexpr Row Integer(const char* name, double def, double min, double max)
{
    // Integer rows always step by 1 with shape 1.0.
    return {Kind::Integer, name, def, min, max, 1.0, 1.0, {}};
}
constexpr Row Choice(const char* name, double def, std::span<const char* const> texts)
{
    return {Kind::Choice, name, def, 0.0, 0.0, 1.0, 1.0, texts};
}

// Row i defines parameter i, so the order must match the parameter indices, including
// kParamIntervalTune and kParamFilterFreq used below. Choice defaults read as text indices: "Flt
// Pole" 3 shows "24" and "SyncRate" 15 shows "1/16".
const Row kRows[kParamCount] = {
    Choice("Voices", 0, kVoiceCounts),
    Continuous("Portamnt", 0, 0, 5, 0.01, 4),
    Choice("Porta Lg", 0, kOffOn),
    Choice("PB Range", 0, kBendRanges),
    Continuous("Volume", 0.5, 0, 1, 0.01),
    Integer("M. Tune", 0, -64, 64),
    Integer("Detune", 5, 0, 64),
    Integer("I. Tune", 896, -896, 896),
    Continuous("FM Amt", 0, 0, 1537, 1, 2),
    Choice("Square16", 0, kOffOn),
    Choice("Square 8", 1, kOffOn),
    Choice("Square 4", 0, kOffOn),
    Choice("Square 2", 0, kOffOn),
    Choice("Pulse 16", 0, kOffOn),
    Choice("Pulse 8", 0, kOffOn),
    Choice("Pulse 4", 0, kOffOn),
    Choice("Pulse 2", 0, kOffOn),
    Choice("Intvl 16", 0, kOffOn),
    Choice("Intvl 8", 0, kOffOn),
    Choice("Intvl 4", 0, kOffOn),
    Choice("Intvl 2", 0, kOffOn),
    Choice("Multi 16", 0, kOffOn),
    Choice("Multi 8", 0, kOffOn),
    Choice("Multi 4", 0, kOffOn),
    Choice("Multi 2", 0, kOffOn),
    Continuous("NoiseMix", 0, 0, 1, 0.01),
    Choice("Flt Mode", 1, kFilterModes),
    Choice("Flt Pole", 3, kFilterPoles),
    Continuous("Flt Frq", 0.7071067811865476, 0, 1, 0.001, 0.5),
    Continuous("Flt Reso", 0, 0, 1, 0.001),
    Continuous("Flt Env", 0, -7681, 7681, 1),
    Continuous("Flt LFO", 0, 0, 7681, 1),
    Continuous("Flt Keyb", 768.1, 0, 1536.2, 1),
    Continuous("LFO Frq", 5.5, 0.001, 99.999, 0.001, 4),
    Continuous("LFO Dly", 0, 0, 1, 0.001),
    Choice("Repeat", 0, kRepeatModes),
    Continuous("Gate Len", 0.5, 0, 1, 0.001),
    Choice("Env RTrg", 0, kOffOn),
    Choice("FltEnv M", 0, kEnvModes),
    Continuous("FltEnv A", 0, 0, 1, 0.001),
    Continuous("FltEnv D", 0, 0, 1, 0.001),
    Continuous("FltEnv S", 0, 0, 1, 0.001),
    Continuous("FltEnv R", 0, 0, 1, 0.001),
    Choice("AmpEnv M", 0, kEnvModes),
    Continuous("AmpEnv A", 0, 0, 1, 0.001),
    Continuous("AmpEnv D", 0, 0, 1, 0.001),
    Continuous("AmpEnv S", 1, 0, 1, 0.001),
    Continuous("AmpEnv R", 0, 0, 1, 0.001),
    Continuous("Drive", 0, 0, 1, 0.001),
    Continuous("EQ 100", 0, -15, 15, 0.01),
    Continuous("EQ 200", 0, -15, 15, 0.01),
    Continuous("EQ 400", 0, -15, 15, 0.01),
    Continuous("EQ 1K", 0, -15, 15, 0.01),
    Continuous("EQ 2.5K", 0, -15, 15, 0.01),
    Continuous("EQ 5K", 0, -15, 15, 0.01),
    Continuous("EQ 12K", 0, -15, 15, 0.01),
    Choice("SyncRate", 15, kSyncRates),
    Choice("MW > FM", 0, kOffOn),
    Choice("MW > FcM", 0, kOffOn),
    Choice("MW > Fc", 0, kWheelToCutoff),
};

} // namespace

void DefineParameterTable(iplug::IPlugBase& plug)
{
    // Stops at the smaller of the table's and the plug-in's parameter counts; parameters beyond
    // the table are left as they were.
    for (int32_t i = 0; i < kParamCount && i < plug.NumParams(); ++i) {
        const Row& row = kRows[i];
        iplug::Parameter& p = *plug.GetParam(i);
        switch (row.kind) {
        case Kind::Choice:
            p.InitChoice(row.name, row.defaultValue, row.texts);
            break;
        case Kind::Integer:
            p.InitInteger(row.name, row.defaultValue, row.min, row.max);
            break;
        // Continuous rows, and any kind not named above, take the continuous form with step and
        // shape.
        default:
            p.InitContinuous(row.name, row.defaultValue, row.min, row.max, row.step, row.shape);
            break;
        }
    }
    // These two parameters show their text through the functions above instead of the default
    // display.
    plug.GetParam(kParamIntervalTune)->SetDisplayFunction(ShowIntervalTune);
    plug.GetParam(kParamFilterFreq)->SetDisplayFunction(ShowCutoffHz);
}

double SyncRateBeats(int32_t choice)
{
    // An out-of-range choice takes the nearest end: -3 reads 16 beats and 25 reads 0.0625.
    return kSyncBeats[choice < 0 ? 0 : (choice >= kSyncRateChoices ? kSyncRateChoices - 1 : choice)];
}

} // namespace synth
