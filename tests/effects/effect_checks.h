// Checks the effects' own tests share: identity, display texts and editor places as
// tables, responses measured from an impulse, traces of a state frame by frame, and
// whole process calls against single frames.
#pragma once

#include "effect_rig.h"

#include "effects/framework/bitmap.h"
#include "effects/framework/editor_base.h"
#include "gfx/surface.h"
#include "vstgui/vstgui.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace fxrig {

// ---- identity and display texts ----

// What a host reads of the plug-in: two outputs and no latency for every effect here.
struct Identity {
    const char* name;
    VstInt32 uniqueId;
    int inputs;
    int params;
    const char* presetExtension; // nullptr: not checked
};

inline void expectIdentity(fx::PluginBase& plugin, const Identity& id)
{
    char text[65] = {};
    plugin.getEffectName(text);
    EXPECT_STREQ(text, id.name);
    const AEffect* e = plugin.getAeffect();
    EXPECT_EQ(e->uniqueID, id.uniqueId);
    EXPECT_EQ(e->numInputs, id.inputs);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, id.params);
    EXPECT_EQ(e->initialDelay, 0);
    if (id.presetExtension) {
        EXPECT_STREQ(plugin.effectInfo().presetExtension, id.presetExtension);
    }
}

// A parameter set to a value and the text the host then shows for it.
struct DisplayRow {
    int index;
    float value;
    const char* text;
};

inline std::string displayText(fx::PluginBase& plugin, int index)
{
    char text[fx::kTextSize + 8] = {};
    plugin.getParameterDisplay(index, text);
    return text;
}

// The rows in order, each set on the same plug-in.
inline void expectDisplayTexts(fx::PluginBase& plugin, fx::ParamTable params,
                               std::span<const DisplayRow> rows)
{
    for (const DisplayRow& r : rows) {
        plugin.setParameter(r.index, r.value);
        EXPECT_EQ(displayText(plugin, r.index), r.text) << params[r.index].name << " at " << r.value;
    }
}

// As DisplayRow, with the Sync switch's value set before the row's own.
struct SyncedDisplayRow {
    int index;
    float value;
    float sync;
    const char* text;
};

// Rows of any type with index, value, text and sync (a bool or the switch's value).
template <class Row>
void expectDisplayTexts(fx::PluginBase& plugin, fx::ParamTable params, int syncIndex,
                        std::span<const Row> rows)
{
    for (const Row& r : rows) {
        plugin.setParameter(syncIndex, static_cast<float>(r.sync));
        plugin.setParameter(r.index, r.value);
        EXPECT_EQ(displayText(plugin, r.index), r.text)
            << params[r.index].name << " at " << r.value << ", sync " << r.sync;
    }
}
template <class Row, std::size_t N>
void expectDisplayTexts(fx::PluginBase& plugin, fx::ParamTable params, int syncIndex, const Row (&rows)[N])
{
    expectDisplayTexts(plugin, params, syncIndex, std::span<const Row>(rows));
}

// ---- the editor ----

// The plug-in's own editor, opened on a parent window as a host opens it and closed at
// the end of the scope. Test it before use: ASSERT_TRUE(editor).
class OpenEditor
{
public:
    explicit OpenEditor(fx::PluginBase& plugin) : editor_(dynamic_cast<fx::EditorBase*>(plugin.getEditor()))
    {
        open_ = editor_ != nullptr && editor_->open(&parentWindow_);
    }
    ~OpenEditor()
    {
        if (open_)
            editor_->close();
    }
    OpenEditor(const OpenEditor&) = delete;
    OpenEditor& operator=(const OpenEditor&) = delete;

    explicit operator bool() const { return open_; }
    fx::EditorBase* operator->() const { return editor_; }
    fx::EditorBase& operator*() const { return *editor_; }

private:
    fx::EditorBase* editor_;
    int parentWindow_ = 0;
    bool open_ = false;
};

// Where the layout puts a control (one size: a square). A knob (64 wide) has its
// value display, 80 x 24, under it at x - 8.
struct ControlPlace {
    int tag, x, y, width, height;

    constexpr ControlPlace(int tag_, int x_, int y_, int size) : ControlPlace(tag_, x_, y_, size, size) {}
    constexpr ControlPlace(int tag_, int x_, int y_, int width_, int height_)
        : tag(tag_), x(x_), y(y_), width(width_), height(height_)
    {}
};

enum class OtherDisplays {
    unchecked, // only the knobs' displays are looked at
    absent     // every control that is not a knob has none
};

inline void expectControlsAt(const fx::EditorBase& editor, fx::ParamTable params,
                             std::span<const ControlPlace> places, OtherDisplays others)
{
    for (const ControlPlace& p : places) {
        const char* name = params[p.tag].name;
        ASSERT_NE(editor.control(p.tag), nullptr) << name;
        EXPECT_EQ(editor.control(p.tag)->getViewSize(),
                  vstgui::CRect(p.x, p.y, p.x + p.width, p.y + p.height))
            << name;
        if (p.width == 64) {
            ASSERT_NE(editor.display(p.tag), nullptr) << name;
            EXPECT_EQ(editor.display(p.tag)->getViewSize(),
                      vstgui::CRect(p.x - 8, p.y + 64, p.x + 72, p.y + 88))
                << name;
        } else if (others == OtherDisplays::absent) {
            EXPECT_EQ(editor.display(p.tag), nullptr) << name;
        }
    }
}

// An editor on the plug-in's layout at a scale, with slow meters as the plug-in makes
// its own, opened on the parent.
template <class P>
std::unique_ptr<fx::EditorBase> openEditorAt(P& plugin, const fx::EditorLayout& layout, float scale,
                                             int* parentWindow)
{
    auto editor = std::make_unique<fx::EditorBase>(&plugin, plugin.defaults.data(), scale, true, layout);
    EXPECT_TRUE(editor->open(parentWindow));
    return editor;
}

// The values the idle gave the meters fed from meter m, in layout order.
inline std::vector<float> meterValues(const fx::EditorBase& editor, int m)
{
    std::vector<float> v;
    for (vstgui::CControl* c : editor.meterControls(m))
        v.push_back(c->getValue());
    return v;
}

inline void expectSurface(const fx::EditorBase& editor, int width, int height)
{
    EXPECT_EQ(editor.getFrame()->getSurface().width(), width);
    EXPECT_EQ(editor.getFrame()->getSurface().height(), height);
}

// The frame holds one preset menu, there.
inline void expectOneMenuAt(const fx::EditorBase& editor, const vstgui::CRect& where)
{
    int menus = 0;
    for (std::int32_t v = 0; v < editor.getFrame()->getNbViews(); ++v) {
        auto* c = dynamic_cast<vstgui::CControl*>(editor.getFrame()->getView(v));
        if (c && c->getTag() == fx::kMenuActionTag) {
            EXPECT_EQ(c->getViewSize(), where);
            ++menus;
        }
    }
    EXPECT_EQ(menus, 1);
}

// A tempo-synced effect's panel: its controls at their places, and the Rate display
// showing freeText at the value, then syncedText once Sync is switched on screen
// (before the host hears of it).
template <class P>
void expectSyncedRatePanel(fx::ParamTable params, std::span<const ControlPlace> places, int rate, int sync,
                           float value, const char* freeText, const char* syncedText)
{
    auto plugin = makePlugin<P>();
    OpenEditor editor(*plugin);
    ASSERT_TRUE(editor);
    expectControlsAt(*editor, params, places, OtherDisplays::unchecked);
    editor->display(rate)->setValue(value);
    EXPECT_EQ(editor->display(rate)->getText(), freeText);
    editor->control(sync)->setValue(1.0f);
    EXPECT_EQ(editor->display(rate)->getText(), syncedText);
}

// ---- stepped switches ----

// The image of its strip the n-way switch's rectangle shows: the one whose opaque
// pixels match the frame's most.
inline int drawnSwitchImage(const fx::EditorBase& editor, const fx::ControlRow& row)
{
    const fx::Bitmap strip(row.bitmap, editor.getScalingFactor());
    const vstgui::CRect r = editor.control(row.index)->getViewSize();
    const gfx::Surface& shown = editor.getFrame()->getSurface();
    int best = -1, bestCount = -1;
    for (int image = 0; image < row.positions; ++image) {
        int same = 0;
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) {
                const gfx::Pixel p = strip.surface().pixel(x, image * r.height() + y);
                same += gfx::pixelA(p) == 255 && shown.pixel(r.left + x, r.top + y) == p;
            }
        if (same > bestCount)
            best = image, bestCount = same;
    }
    return best;
}

// The n-way switch of a parameter against the cuts its effect decodes by (ascending,
// as its Part gives them): for values just below, at and between the cuts, outside
// 0..1 and NaN, set as a host sets them, effectChoice (the effect's own decoder, given
// the law's input as the processing gives it) must give the position the cuts say,
// and the switch must show and draw that position. A click on each position writes
// its own value, k/(n-1), which decodes to it.
inline void expectSwitchFollowsCuts(fx::PluginBase& plugin, int param, std::vector<float> cuts,
                                    const std::function<int(float)>& effectChoice)
{
    OpenEditor editor(plugin);
    ASSERT_TRUE(editor);
    const auto& rows = editor->layout().rows;
    const auto row = std::find_if(rows.begin(), rows.end(), [param](const fx::ControlRow& r) {
        return r.kind == fx::ControlKind::MultiSwitch && r.index == param;
    });
    ASSERT_NE(row, rows.end());
    ASSERT_EQ(row->positions, static_cast<int>(cuts.size()) + 1);
    auto* sw = dynamic_cast<vstgui::CVerticalSwitch*>(editor->control(param));
    ASSERT_NE(sw, nullptr);
    const char* name = plugin.paramInfo(param).name;

    auto positionOf = [&cuts](float v) {
        return static_cast<int>(std::count_if(cuts.begin(), cuts.end(), [v](float c) { return v >= c; }));
    };
    std::vector<float> values;
    float from = 0.0f;
    for (float to : cuts) {
        values.insert(values.end(),
                      {from + (to - from) * 0.25f, from + (to - from) * 0.75f, std::nextafter(to, 0.0f), to});
        from = to;
    }
    values.insert(values.end(), {from + (1.0f - from) * 0.25f, from + (1.0f - from) * 0.75f});
    std::vector<std::pair<float, int>> table;
    for (float v : values)
        table.push_back({v, positionOf(v)});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int last = static_cast<int>(cuts.size());
    table.insert(table.end(), {{0.0f, 0},
                               {1.0f, last},
                               {-0.5f, 0},
                               {1.5f, last},
                               {nan, positionOf(plugin.paramInfo(param).defaultValue)}});
    for (auto [value, position] : table) {
        plugin.setParameter(param, value);
        editor->idle();
        EXPECT_EQ(effectChoice(plugin.lawValue(param)), position) << name << " runs, at " << value;
        EXPECT_EQ(sw->position(), position) << name << " shows, at " << value;
        EXPECT_EQ(drawnSwitchImage(*editor, *row), position) << name << " draws, at " << value;
    }

    const vstgui::CRect r = sw->getViewSize();
    for (int k = 0; k < row->positions; ++k) {
        plugin.setParameter(param, k == 0 ? 1.0f : 0.0f); // elsewhere, so the click changes it
        editor->idle();
        vstgui::CPoint p(r.left + r.width() / 2, r.top + (2 * k + 1) * r.height() / (2 * row->positions));
        editor->getFrame()->onMouseDown(p, vstgui::kLButton);
        editor->getFrame()->onMouseUp(p, 0);
        editor->idle();
        EXPECT_FLOAT_EQ(plugin.param(param), static_cast<float>(k) / static_cast<float>(row->positions - 1))
            << name << " position " << k;
        EXPECT_EQ(effectChoice(plugin.lawValue(param)), k) << name << " position " << k;
        EXPECT_EQ(drawnSwitchImage(*editor, *row), k) << name << " position " << k;
    }
}

// ---- responses ----

// The response at f of a system whose impulse response (to an impulse of the given
// height) is h: the DFT of h at any frequency.
inline std::complex<double> responseAt(const std::vector<float>& h, double f, double rate,
                                       double height = 1.0)
{
    std::complex<double> sum = 0.0;
    for (std::size_t n = 0; n < h.size(); ++n)
        sum += static_cast<double>(h[n]) *
               std::polar(1.0, -2.0 * std::numbers::pi * f * static_cast<double>(n) / rate);
    return sum / height;
}

inline double responseDb(const std::vector<float>& h, double f, double rate, double height)
{
    return testsig::toDb(std::abs(responseAt(h, f, rate, height)));
}

// Where the bilinear transform puts f for an analogue prototype normalised at fc:
// s = j tan(pi f/fs) / tan(pi fc/fs).
inline std::complex<double> warpedS(double f, double fc, double rate)
{
    return {0.0, std::tan(std::numbers::pi * f / rate) / std::tan(std::numbers::pi * fc / rate)};
}

// ---- traces ----

// The largest distance between a render and a closed form of the frame, and where it
// first is.
struct Worst {
    double error = 0.0;
    int frame = -1;
};

inline Worst worstDistance(const std::vector<float>& out, const std::function<double(int)>& expected)
{
    Worst w;
    for (int n = 0; n < static_cast<int>(out.size()); ++n) {
        const double e = std::fabs(out[static_cast<std::size_t>(n)] - expected(n));
        if (e > w.error)
            w = {e, n};
    }
    return w;
}

inline double worstError(const std::vector<float>& out, const std::function<double(int)>& expected)
{
    return worstDistance(out, expected).error;
}

// A value of each channel's state read after every frame of silence, one frame a block.
template <class P, class Read>
std::array<std::vector<float>, 2> tracePerFrame(P& plugin, int frames, Read read)
{
    std::array<std::vector<float>, 2> trace;
    float l = 0.0f, r = 0.0f;
    float* io[2] = {&l, &r};
    for (int i = 0; i < frames; ++i) {
        plugin.processReplacing(io, io, 1);
        for (int ch = 0; ch < 2; ++ch)
            trace[static_cast<std::size_t>(ch)].push_back(read(plugin, ch));
    }
    return trace;
}

// The frames at which a trace reaches the level from below.
inline std::vector<int> upwardCrossings(const std::vector<float>& trace, double level)
{
    std::vector<int> ups;
    for (std::size_t i = 1; i < trace.size(); ++i)
        if (trace[i - 1] < level && trace[i] >= level)
            ups.push_back(static_cast<int>(i));
    return ups;
}

// The modulated delays (the chorus and the flanger): the delay of every frame sweeps
// between low and high samples around the base, passing the base upward once a cycle
// of the right line's LFO at lfoHz (the left line's at 0.707 of it).
template <class P>
void expectDelaySweep(P& plugin, double base, double low, double high, double lfoHz, double rate)
{
    const auto delay = tracePerFrame(plugin, 70000, [](P& p, int ch) { return p.line(ch).delaySamples; });
    for (int ch = 0; ch < 2; ++ch) {
        const std::vector<float>& d = delay[static_cast<std::size_t>(ch)];
        EXPECT_NEAR(*std::min_element(d.begin(), d.end()), low, 0.01 * base);
        EXPECT_NEAR(*std::max_element(d.begin(), d.end()), high, 0.01 * base);
        // Upward crossings of the base delay (the sine's zero at phase 0 and 2pi).
        const std::vector<int> ups = upwardCrossings(d, base);
        ASSERT_GE(ups.size(), 2u);
        const double period = rate / (ch == 0 ? lfoHz * 0.707 : lfoHz);
        // A single-precision phase (step factor) keeps the rate to about 0.05 %.
        EXPECT_NEAR(ups[1] - ups[0], period, 1e-3 * period) << "channel " << ch;
    }
}

// ---- whole calls against single frames ----

// Busy noise as a host hands it in doubles, with more precision than a float holds, and
// every 97 frames on one channel or the other a NaN, an infinity, a huge or denormal
// sample, a signed zero or a sample past the hard clip.
inline std::array<std::vector<double>, 2> hostInput(int frames)
{
    const Stereo busy = busyInput(frames);
    const double inf = std::numeric_limits<double>::infinity();
    const double specials[] = {std::numeric_limits<double>::quiet_NaN(),
                               inf,
                               -inf,
                               3e38,
                               -3e38,
                               -0.0,
                               1e-40,
                               2.5,
                               -1.5,
                               8388609.0,
                               1e30};
    std::array<std::vector<double>, 2> x;
    for (const auto& [to, from] : {std::pair{&x[0], &busy.left}, std::pair{&x[1], &busy.right}})
        for (float v : *from)
            to->push_back(v + static_cast<double>(v) * 0x1.6p-25);
    for (int i = 300, k = 0; i < frames; i += 97, ++k)
        x[static_cast<std::size_t>(k % 2)][static_cast<std::size_t>(i)] = specials[k % std::size(specials)];
    return x;
}

// What a whole-call path (processCall) must reproduce: process calls of the sizes in
// turn, in precision T with outputs apart from the inputs, give what every frame of the
// same calls through processSample gives between the call's block hooks. `make` builds
// each of the two plug-ins (and restarts what instances on a thread share); `between`
// runs before each call of both (a knob moved). A NaN matches any NaN.
template <class T, class P>
void expectCallsGiveWhatFramesGive(const std::function<std::unique_ptr<P>()>& make, std::vector<int> sizes,
                                   const std::function<void(fx::PluginBase&, int)>& between,
                                   const std::string& what)
{
    constexpr int kFrames = 12000;
    const auto input = hostInput(kFrames);
    const auto eachCall = [&](fx::PluginBase& plugin, const std::function<void(int, int)>& call) {
        for (int at = 0, k = 0; at < kFrames; ++k) {
            const int n = std::min(sizes[static_cast<std::size_t>(k) % sizes.size()], kFrames - at);
            between(plugin, k);
            call(at, n);
            at += n;
        }
    };

    std::vector<T> inL(input[0].begin(), input[0].end()), inR(input[1].begin(), input[1].end());
    std::vector<T> outL(kFrames), outR(kFrames);
    const std::unique_ptr<P> calls = make();
    eachCall(*calls, [&](int at, int n) {
        T* ins[2] = {inL.data() + at, inR.data() + at};
        T* outs[2] = {outL.data() + at, outR.data() + at};
        if constexpr (std::is_same_v<T, float>)
            calls->processReplacing(ins, outs, n);
        else
            calls->processDoubleReplacing(ins, outs, n);
    });

    // The frame loop rounds a double input to float.
    std::vector<float> left(input[0].begin(), input[0].end()), right(input[1].begin(), input[1].end());
    const std::unique_ptr<P> frames = make();
    eachCall(*frames, [&](int at, int n) {
        fx::PluginBase& base = *frames;
        base.startBlock(n);
        for (int i = 0; i < n; ++i) {
            float aux1 = 0.0f, aux2 = 0.0f;
            const auto f = static_cast<std::size_t>(at + i);
            base.processSample(&left[f], &right[f], &aux1, &aux2, i);
        }
        base.endBlock();
    });

    const auto same = [](T a, float b) { return a == static_cast<T>(b) || (std::isnan(a) && std::isnan(b)); };
    for (std::size_t f = 0; f < static_cast<std::size_t>(kFrames); ++f)
        ASSERT_TRUE(same(outL[f], left[f]) && same(outR[f], right[f]))
            << what << (std::is_same_v<T, float> ? ", float" : ", double") << ": frame " << f << " gives "
            << outL[f] << ", " << outR[f] << " against " << left[f] << ", " << right[f];
}

// ---- state no audio reaches ----

// A frame of +-3e38 (finite, but no audio) as the last one a section sees before `pause`
// sets it aside for a second; `resume` brings it back. From the end of the block that
// held the frame on, the output must stay finite and at the level of a run without that
// frame: the block-end clean-up forgets such state as it forgets a NaN, instead of
// keeping it until a resumed section overflows (to NaN, or to the rail of the hard clip).
template <class P>
void expectHugeFrameForgotten(const Settings& running, std::pair<int, float> pause,
                              std::pair<int, float> resume)
{
    // The output while set aside and after coming back.
    const auto run = [&](bool huge) {
        auto plugin = makePlugin<P>(44100.0f, running);
        Stereo in = quietInput(4096);
        if (huge) {
            in.left.back() = 3e38f;
            in.right.back() = -3e38f;
        }
        render(*plugin, in, {512});
        plugin->setParameter(pause.first, pause.second);
        const Stereo paused = render(*plugin, quietInput(44100), {512});
        plugin->setParameter(resume.first, resume.second);
        return std::array<Stereo, 2>{paused, render(*plugin, quietInput(4096), {512})};
    };
    const auto clean = run(false), out = run(true);
    for (std::size_t part = 0; part < 2; ++part) {
        for (const auto& [o, c] : {std::pair{&out[part].left, &clean[part].left},
                                   std::pair{&out[part].right, &clean[part].right}}) {
            ASSERT_TRUE(testsig::allFinite(o->data(), static_cast<int>(o->size())));
            EXPECT_NEAR(testsig::toDb(testsig::rms(o->data(), 4096)),
                        testsig::toDb(testsig::rms(c->data(), 4096)), 0.5)
                << (part == 0 ? "while set aside" : "after coming back");
        }
    }
}

// ---- whole process calls ----

// A case of expectWholeCallsGiveFrames: the settings, the input, the rate, and whether
// most calls should take the whole-call path (else the path may decline them all).
struct WholeCallCase {
    const char* name;
    Settings settings;
    Stereo input;
    float rate = 44100.0f;
    bool mostlyWhole = true;
};

// The input with what is not audio scattered over both channels: NaNs, infinities,
// huge and denormal values and a negative zero.
inline Stereo withStrays(Stereo x)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float strays[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::signaling_NaN(),
                            inf,
                            -inf,
                            3e38f,
                            -3e38f,
                            -0.0f,
                            1e-40f};
    for (std::size_t k = 0; k < std::size(strays); ++k) {
        x.left[(3000 + 1700 * k) % x.left.size()] = strays[k];
        x.right[(3500 + 1700 * k) % x.right.size()] = strays[(k + 3) % std::size(strays)];
    }
    return x;
}

// Noise with strays, then silence long enough for every section to decay through the
// flush of tiny states into exact zeros, then noise again.
inline Stereo strayNoiseAndSilence()
{
    Stereo x = withStrays(busyInput(20000));
    append(x, both(std::vector<float>(40000, 0.0f)));
    append(x, quietInput(6000));
    return x;
}

// Calls of many sizes through the effect's whole-call path, processCall, in precision T
// (doubles with more than a float holds), in place or apart, and the same frames one by
// one through processSample on a twin made alike, both between the same block hooks;
// where processCall declines a call, its frames go through processSample as the road
// sends them. Every sample and, now and then, the meters compared; then `after` set on
// both and more frames through both roads, which shows what state the calls left behind.
template <class P, class T>
void expectWholeCallsGiveFrames(const WholeCallCase& c, bool inPlace, const Settings& after)
{
    SCOPED_TRACE(std::string(c.name) + (sizeof(T) == 8 ? ", double" : ", float") +
                 (inPlace ? ", in place" : ""));
    auto whole = makePlugin<P>(c.rate, c.settings);
    auto frames = makePlugin<P>(c.rate, c.settings);
    const auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    const auto frameRoad = [](P& p, float* left, float* right, int n) {
        p.startBlock(n);
        for (int i = 0; i < n; ++i) {
            float aux1 = 0.0f, aux2 = 0.0f;
            p.processSample(left + i, right + i, &aux1, &aux2, i);
        }
        p.endBlock();
    };
    const int total = c.input.frames();
    constexpr int kSizes[] = {512, 1, 37, 256, 513, 100, 64, 3};
    int calls = 0, wholeCalls = 0;
    for (int at = 0; at < total; ++calls) {
        const int n = std::min(kSizes[calls % static_cast<int>(std::size(kSizes))], total - at);
        std::vector<T> inL(static_cast<std::size_t>(n)), inR(static_cast<std::size_t>(n));
        std::vector<float> expL(inL.size()), expR(inR.size());
        for (std::size_t i = 0; i < inL.size(); ++i) {
            const float x = c.input.left[static_cast<std::size_t>(at) + i];
            const float y = c.input.right[static_cast<std::size_t>(at) + i];
            inL[i] = static_cast<T>(x) * static_cast<T>(1.0 + 1e-9);
            inR[i] = static_cast<T>(y) * static_cast<T>(1.0 - 1e-9);
            expL[i] = static_cast<float>(inL[i]);
            expR[i] = static_cast<float>(inR[i]);
        }
        std::vector<T> outL(inL.size()), outR(inR.size());
        T* ins[2] = {inL.data(), inR.data()};
        T* outs[2] = {outL.data(), outR.data()};
        T** to = inPlace ? ins : outs;
        whole->startBlock(n);
        if (whole->processCall(ins, to, n)) {
            ++wholeCalls;
        } else {
            for (int i = 0; i < n; ++i) {
                float l = static_cast<float>(ins[0][i]), r = static_cast<float>(ins[1][i]);
                float aux1 = 0.0f, aux2 = 0.0f;
                whole->processSample(&l, &r, &aux1, &aux2, i);
                to[0][i] = static_cast<T>(l);
                to[1][i] = static_cast<T>(r);
            }
        }
        whole->endBlock();
        frameRoad(*frames, expL.data(), expR.data(), n);
        for (std::size_t i = 0; i < expL.size(); ++i)
            ASSERT_TRUE(same(static_cast<float>(to[0][i]), expL[i]) &&
                        same(static_cast<float>(to[1][i]), expR[i]))
                << "call " << calls << ", frame " << at + static_cast<int>(i) << ": " << to[0][i] << ", "
                << to[1][i] << " against " << expL[i] << ", " << expR[i];
        if (calls % 3 == 0) {
            for (int m = 0; m < 6; ++m)
                ASSERT_EQ(whole->getMeter(m), frames->getMeter(m)) << "call " << calls << ", meter " << m;
        }
        at += n;
    }
    if (c.mostlyWhole) {
        EXPECT_GT(wholeCalls, calls / 2) << "of " << calls << " calls";
    }
    for (const auto& [index, value] : after) {
        whole->setParameter(index, value);
        frames->setParameter(index, value);
    }
    Stereo expected = quietInput(4000);
    const Stereo got = render(*whole, expected, {256});
    for (int at = 0; at < expected.frames(); at += 256)
        frameRoad(*frames, expected.left.data() + at, expected.right.data() + at,
                  std::min(256, expected.frames() - at));
    for (std::size_t i = 0; i < got.left.size(); ++i)
        ASSERT_TRUE(same(got.left[i], expected.left[i]) && same(got.right[i], expected.right[i]))
            << "after the calls, frame " << i;
}

// Knob moves among the calls of expectCallsGiveTheFramesBits: the k-th of `count` before
// the first call of a single frame from frame first + k * every on.
struct CallMoves {
    int first, every, count;
};

// Calls of the sizes in turn through the host's entry, in double (apart) or in float (in
// place), and the same frames one by one through processSample on the twin `single`,
// with move(plugin, k) made on both at each of the moves; then every output's bits, as
// a double, against the twin's.
template <class P, class Move>
void expectCallsGiveTheFramesBits(P& calls, P& single, const std::vector<double>& inL,
                                  const std::vector<double>& inR, bool doubles, std::span<const int> sizes,
                                  CallMoves moves, Move&& move)
{
    const int frames = static_cast<int>(inL.size());
    std::vector<double> outL(inL.size()), outR(inR.size());
    std::vector<float> fL(inL.size()), fR(inR.size());
    int moved = 0;
    for (int at = 0, k = 0; at < frames; ++k) {
        const int n = std::min(sizes[static_cast<std::size_t>(k) % sizes.size()], frames - at);
        if (at >= moves.first + moves.every * moved && moved < moves.count && n == 1) {
            for (P* p : {&calls, &single})
                move(*p, moved);
            ++moved;
        }
        if (doubles) {
            double* ins[2] = {const_cast<double*>(inL.data()) + at, const_cast<double*>(inR.data()) + at};
            double* outs[2] = {outL.data() + at, outR.data() + at};
            calls.processDoubleReplacing(ins, outs, n);
        } else {
            std::vector<float> l(inL.begin() + at, inL.begin() + at + n),
                r(inR.begin() + at, inR.begin() + at + n);
            float* io[2] = {l.data(), r.data()};
            calls.processReplacing(io, io, n);
            std::copy(l.begin(), l.end(), outL.begin() + at);
            std::copy(r.begin(), r.end(), outR.begin() + at);
        }
        single.startBlock(n);
        for (int i = at; i < at + n; ++i) {
            const auto f = static_cast<std::size_t>(i);
            fL[f] = static_cast<float>(inL[f]);
            fR[f] = static_cast<float>(inR[f]);
            float aux1 = 0.0f, aux2 = 0.0f;
            single.processSample(&fL[f], &fR[f], &aux1, &aux2, i - at);
        }
        single.endBlock();
        at += n;
    }
    for (int i = 0; i < frames; ++i) {
        const auto f = static_cast<std::size_t>(i);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(outL[f]),
                  std::bit_cast<std::uint64_t>(static_cast<double>(fL[f])))
            << "left, frame " << i << ": " << outL[f] << " against " << fL[f];
        ASSERT_EQ(std::bit_cast<std::uint64_t>(outR[f]),
                  std::bit_cast<std::uint64_t>(static_cast<double>(fR[f])))
            << "right, frame " << i << ": " << outR[f] << " against " << fR[f];
    }
}

// Both precisions, in place and apart.
template <class P> void expectWholeCallsGiveFrames(const WholeCallCase& c, const Settings& after)
{
    for (bool inPlace : {false, true}) {
        expectWholeCallsGiveFrames<P, float>(c, inPlace, after);
        expectWholeCallsGiveFrames<P, double>(c, inPlace, after);
    }
}

} // namespace fxrig
