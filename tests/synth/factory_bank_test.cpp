// The factory bank: the layout of the built-in resource, every program holding what
// its text says (read back through the real parameter table), and every program
// played through the deliverable with a phrase that suits it: not silent, not
// clipped, no NaN, no DC, nothing that keeps growing; and struck as chords, with
// headroom left.
#include "files_fixture.h"
#include "plugin_host.h"

#include "os/resources.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace synthfiles {
namespace {

using synth::Halvorik;

std::string Resource(const char* type, const char* name)
{
    const os::ResourceData r = os::findResource(type, name);
    return r ? std::string(reinterpret_cast<const char*>(r.data), r.size) : std::string();
}

std::string Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return std::string(s);
}

// One program of the bank's text: name, phrase and the parameters it sets by name.
struct TextProgram {
    std::string name;
    std::string phrase;
    std::vector<std::pair<std::string, std::string>> values;
};

std::vector<TextProgram> ParseBankText(const std::string& text)
{
    std::vector<TextProgram> programs;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        if (line.rfind("program ", 0) == 0) {
            programs.push_back({Trim(line.substr(8)), "", {}});
            continue;
        }
        const size_t equals = line.find('=');
        if (programs.empty() || equals == std::string::npos) {
            ADD_FAILURE() << "unexpected line: " << line;
            continue;
        }
        const std::string key = Trim(line.substr(0, equals));
        const std::string value = Trim(line.substr(equals + 1));
        if (key == "phrase")
            programs.back().phrase = value;
        else
            programs.back().values.emplace_back(key, value);
    }
    return programs;
}

int ParamIndex(Halvorik& plug, const std::string& name)
{
    for (int i = 0; i < plug.NumParams(); ++i)
        if (plug.GetParam(i)->name == name)
            return i;
    return -1;
}

TEST(FactoryBank, ResourceLayout)
{
    const std::string bank = Resource("PROGDATA", "PROGINIT");
    ASSERT_EQ(bank.size(), 19100u);
    EXPECT_EQ(bank.substr(0, 4), "CcnK");
    EXPECT_EQ(Be32At(bank, 4), 19092u);
    EXPECT_EQ(bank.substr(8, 4), "FxBk");
    EXPECT_EQ(Be32At(bank, 12), 1u);
    EXPECT_EQ(bank.substr(16, 4), "vxkq");
    EXPECT_EQ(Be32At(bank, 20), 1100u);
    EXPECT_EQ(Be32At(bank, 24), 64u);
    EXPECT_EQ(Be32At(bank, 28), 0u);
    EXPECT_EQ(bank.substr(32, 124), std::string(124, '\0'));
    std::vector<std::string> names;
    for (size_t i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        const size_t at = 156 + i * 296;
        EXPECT_EQ(bank.substr(at, 4), "CcnK");
        EXPECT_EQ(Be32At(bank, at + 4), 288u);
        EXPECT_EQ(bank.substr(at + 8, 4), "FxCk");
        EXPECT_EQ(Be32At(bank, at + 12), 1u);
        EXPECT_EQ(bank.substr(at + 16, 4), "vxkq");
        EXPECT_EQ(Be32At(bank, at + 20), 1100u);
        EXPECT_EQ(Be32At(bank, at + 24), 60u);
        const std::string field = bank.substr(at + 28, 28);
        const std::string name = field.substr(0, field.find('\0'));
        EXPECT_FALSE(name.empty());
        EXPECT_LE(name.size(), 24u); // what hosts show of a name
        EXPECT_EQ(field.substr(name.size()), std::string(28 - name.size(), '\0'));
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
        names.push_back(name);
        for (size_t p = 0; p < 60; ++p) {
            const float v = std::bit_cast<float>(Be32At(bank, at + 56 + 4 * p));
            EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << "parameter " << p << ": " << v;
        }
    }
}

TEST(FactoryBank, ProgramsHoldWhatTheTextSays)
{
    const std::vector<TextProgram> text = ParseBankText(Resource("TEXT", "BANKTEXT"));
    ASSERT_EQ(text.size(), 64u);
    TempFolder folder;
    auto plug = MakePlug(folder); // filled from the factory bank as it was built
    for (int i = 0; i < 64; ++i) {
        const TextProgram& t = text[static_cast<size_t>(i)];
        SCOPED_TRACE(t.name);
        EXPECT_EQ(plug->ProgramName(i), t.name);
        EXPECT_TRUE(plug->GetProgram(i)->initialised);
        const std::vector<double> stored = StoredValues(*plug, i);
        std::vector<bool> named(60, false);
        for (const auto& [key, value] : t.values) {
            const int index = ParamIndex(*plug, key);
            ASSERT_GE(index, 0) << key;
            named[static_cast<size_t>(index)] = true;
            const iplug::Parameter& p = *plug->GetParam(index);
            const double v = stored[static_cast<size_t>(index)];
            if (p.HasDisplayTexts()) {
                EXPECT_EQ(p.DisplayText(v), value) << key;
            } else if (value.size() > 2 && value.substr(value.size() - 2) == "Hz") {
                const double hz = std::strtod(value.c_str(), nullptr);
                EXPECT_NEAR(std::strtod(p.DisplayText(v).c_str(), nullptr), hz, hz * 0.003 + 1.0) << key;
            } else {
                const double expected = std::strtod(value.c_str(), nullptr);
                if (p.kind == iplug::Parameter::Kind::Continuous)
                    EXPECT_NEAR(v, expected, (p.max - p.min) * 1e-6) << key;
                else
                    EXPECT_EQ(v, expected) << key;
                EXPECT_EQ(p.DisplayText(v), p.DisplayText(expected)) << key;
            }
        }
        // What a program leaves out is the parameter's default.
        for (int index = 0; index < 60; ++index) {
            if (named[static_cast<size_t>(index)])
                continue;
            const iplug::Parameter& p = *plug->GetParam(index);
            EXPECT_NEAR(stored[static_cast<size_t>(index)], p.defaultValue, (p.max - p.min) * 1e-6) << p.name;
        }
    }
    // Program 0 is current and applied.
    EXPECT_EQ(plug->CurrentProgram(), 0);
    EXPECT_EQ(StoredValues(*plug, 0), [&] {
        std::vector<double> live;
        for (int i = 0; i < 60; ++i)
            live.push_back(plug->GetParam(i)->value);
        return live;
    }());
}

// The notes a program is auditioned with, at 44.1 kHz: each phrase starts after the
// cutoff's glide of activation and leaves a second for the tail.
std::vector<synthtest::Midi> Phrase(const std::string& kind)
{
    using synthtest::NoteOff;
    using synthtest::NoteOn;
    constexpr int64_t kStart = 11025;
    auto at = [](double seconds) { return kStart + static_cast<int64_t>(seconds * 44100.0); };
    std::vector<synthtest::Midi> midi;
    auto note = [&](double start, double length, int key) {
        midi.push_back(NoteOn(at(start), key));
        midi.push_back(NoteOff(at(start + length), key));
    };
    if (kind == "bass") {
        const int keys[] = {36, 36, 43, 36, 39, 41, 36, 31};
        for (int i = 0; i < 8; ++i)
            note(i * 0.25, 0.2, keys[i]);
    } else if (kind == "lead") {
        const int keys[] = {60, 62, 64, 67, 69, 67, 64, 62, 60};
        for (int i = 0; i < 9; ++i)
            note(i * 0.3, i < 8 ? 0.32 : 0.6, keys[i]); // legato: each overlaps the next
    } else if (kind == "pluck") {
        const int keys[] = {60, 64, 67, 72, 67, 64, 60, 55};
        for (int i = 0; i < 8; ++i)
            note(i * 0.2, 0.15, keys[i]);
    } else if (kind == "chords" || kind == "pad") {
        const double length = kind == "pad" ? 2.0 : 1.2;
        for (int key : {48, 60, 64, 67})
            note(0.0, length, key);
        for (int key : {53, 57, 60, 65})
            note(length + 0.05, length, key);
    } else if (kind == "hold") {
        for (int key : {48, 55, 60, 64})
            note(0.0, 2.0, key);
    } else {
        note(0.0, 2.0, 60);
        note(0.5, 1.5, 48);
    }
    return midi;
}

TEST(FactoryBank, EveryProgramSounds)
{
    const std::vector<TextProgram> text = ParseBankText(Resource("TEXT", "BANKTEXT"));
    ASSERT_EQ(text.size(), 64u);
    const bool report = std::getenv("SYNTH_BANK_REPORT") != nullptr; // a table for sound design
    synthtest::PluginHost host(false, true, synthtest::StartBank::Factory);
    ASSERT_NE(host.effect, nullptr);
    for (int i = 0; i < 64; ++i) {
        const TextProgram& t = text[static_cast<size_t>(i)];
        SCOPED_TRACE(t.name);
        host.Dispatch(effSetProgram, 0, i);
        host.Start(44100.0, 512);
        const std::vector<synthtest::Midi> midi = Phrase(t.phrase);
        const int64_t end = midi.back().frame;
        const auto out = host.Render<float>(end + 44100, midi);
        host.Dispatch(effMainsChanged, 0, 0);

        double peak = 0.0, playedPeak = 0.0, sum = 0.0, squares = 0.0, tailPeak = 0.0;
        bool finite = true;
        for (size_t n = 0; n < out.left.size(); ++n) {
            const double x = out.left[n];
            finite = finite && std::isfinite(x);
            peak = std::max(peak, std::fabs(x));
            sum += x;
            squares += x * x;
            if (static_cast<int64_t>(n) < end)
                playedPeak = std::max(playedPeak, std::fabs(x));
            if (static_cast<int64_t>(n) >= end + 44100 - 11025)
                tailPeak = std::max(tailPeak, std::fabs(x));
        }
        const double frames = static_cast<double>(out.left.size());
        const double peakDb = 20.0 * std::log10(std::max(peak, 1e-12));
        const double rms = std::sqrt(squares / frames);
        const double rmsDb = 20.0 * std::log10(std::max(rms, 1e-12));
        const double dc = sum / frames;
        if (report)
            std::printf("%2d %-24s %-7s peak %6.1f dB  rms %6.1f dB  dc %+.4f  tail %6.1f dB\n", i,
                        t.name.c_str(), t.phrase.c_str(), peakDb, rmsDb, dc,
                        20.0 * std::log10(std::max(tailPeak, 1e-12)));
        ASSERT_TRUE(finite);
        EXPECT_LT(peakDb, -1.0);  // headroom at any velocity: velocity does not change the level
        EXPECT_GT(peakDb, -20.0); // heard
        EXPECT_GT(rmsDb, -40.0);
        EXPECT_LT(std::fabs(dc), 0.01 + 0.1 * rms);
        // A second after the last note ends nothing is louder than while it played.
        EXPECT_LE(tailPeak, playedPeak);
        EXPECT_EQ(out.left, out.right);
    }
}

// The loudest sample, in dBFS, of a chord at full velocity on a new instance playing
// the program: struck at frame start after activation, held for 2.5 s, then released.
double ChordPeakDb(int program, std::initializer_list<int> keys, int64_t start)
{
    constexpr int64_t kHeld = 110250;
    synthtest::PluginHost host(false, true, synthtest::StartBank::Factory);
    host.Dispatch(effSetProgram, 0, program);
    std::vector<synthtest::Midi> midi;
    for (int key : keys) {
        midi.push_back(synthtest::NoteOn(start, key, 127));
        midi.push_back(synthtest::NoteOff(start + kHeld, key));
    }
    host.Start(44100.0, 512);
    const auto out = host.Render<float>(start + kHeld + 44100, midi);
    double peak = 0.0;
    for (float x : out.left)
        peak = std::max(peak, static_cast<double>(std::fabs(x)));
    return 20.0 * std::log10(std::max(peak, 1e-12));
}

TEST(FactoryBank, ChordsKeepHeadroom)
{
    // Every program played as a four-note chord, and the programs made for chords
    // (pads, strings, brass, keys, plucks) also as a six-note one, stays 1 dB below
    // full scale. A new instance starts its oscillators in phase, which lines the
    // notes' attacks up; struck at once, the cutoff still glides in from fully open.
    const std::vector<TextProgram> text = ParseBankText(Resource("TEXT", "BANKTEXT"));
    ASSERT_EQ(text.size(), 64u);
    const bool report = std::getenv("SYNTH_BANK_REPORT") != nullptr;
    for (int i = 0; i < 64; ++i) {
        const TextProgram& t = text[static_cast<size_t>(i)];
        SCOPED_TRACE(t.name);
        const bool forChords = t.phrase == "pad" || t.phrase == "chords" || t.phrase == "pluck";
        double four = -240.0;
        double six = -240.0;
        for (const int64_t start : {0, 44100}) {
            four = std::max(four, ChordPeakDb(i, {48, 55, 60, 64}, start));
            if (forChords)
                six = std::max(six, ChordPeakDb(i, {48, 52, 55, 60, 64, 67}, start));
        }
        EXPECT_LE(four, -1.0) << "four notes";
        EXPECT_LE(six, -1.0) << "six notes";
        if (report)
            std::printf("%2d %-24s %-7s chord of four %6.1f dB, of six %6.1f dB\n", i, t.name.c_str(),
                        t.phrase.c_str(), four, six);
    }
}

} // namespace
} // namespace synthfiles
