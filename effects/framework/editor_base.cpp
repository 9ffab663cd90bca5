// The effects' editor: control traffic, the window built from the control table,
// the parameter mailbox, the metered idle and the highlight of the value display
// in use.
#include "effects/framework/editor_base.h"

#include "effects/framework/bitmap.h"
#include "effects/framework/plugin_base.h"

#include <algorithm>
#include <cstring>

namespace fx {

using namespace vstgui;

// ---- ControlEditor ----

void ControlEditor::setActiveControl(CControl* control, bool flag)
{
    // A null control leaves tag 0, so highlightActiveDisplay then acts on parameter 0's display.
    activeTag = control ? control->getTag() : 0;
    activeFlag = flag;
}

void ControlEditor::clearActiveControl()
{
    // activeTag is kept, so the next idle turns off the highlight of the same display it turned
    // on.
    activeFlag = false;
}

void ControlEditor::valueChanged(CControl* control)
{
    if (!control || !effect)
        return;
    // The control's tag is its parameter index.
    effect->setParameterAutomated(control->getTag(), control->getValue());
    // A menu action may have closed (and even reopened) the window meanwhile.
    if (frame && frame->isChild(control))
        control->setDirty(true);
}

bool ControlEditor::takesFocusOnHover() const
{
    return enableMouseWheel.load(std::memory_order_relaxed);
}

// ---- EditorBase ----

EditorBase::EditorBase(PluginBase* plugin, const float* defaults, float scalingFactor, bool slowMeters,
                       const EditorLayout& layout)
    : ControlEditor(plugin), plugin(plugin), defaults(defaults), scalingFactor(scalingFactor),
      meterDecay(slowMeters ? 0.01f : 0.08f), layout_(layout), kN(plugin ? plugin->paramCount() : 0),
      pendingValues(new std::atomic<float>[static_cast<std::size_t>(kN > 0 ? kN : 1)]),
      pending(new std::atomic<bool>[static_cast<std::size_t>(kN > 0 ? kN : 1)])
{
    CKnob::setKnobMode(kLinearMode);
    controls.assign(static_cast<std::size_t>(kN), nullptr);
    displays.assign(static_cast<std::size_t>(kN), nullptr);
    style.fontSize = static_cast<int>(12.0f * scalingFactor);
    for (int i = 0; i < kN; ++i) {
        pendingValues[i].store(0.0f, std::memory_order_relaxed);
        pending[i].store(false, std::memory_order_relaxed);
    }
    // The editor's rectangle is set here, before any frame exists, so the host can size its window
    // ahead of open().
    setRect(0, 0, scaled(layout_.width), scaled(layout_.height));
}

EditorBase::~EditorBase()
{
    close();
}

int EditorBase::scaled(int v) const
{
    return static_cast<int>(scalingFactor * static_cast<float>(v));
}

CControl* EditorBase::control(int index) const
{
    return index >= 0 && index < kN ? controls[static_cast<std::size_t>(index)] : nullptr;
}

ParamDisplay* EditorBase::display(int index) const
{
    return index >= 0 && index < kN ? displays[static_cast<std::size_t>(index)] : nullptr;
}

std::vector<CControl*> EditorBase::meterControls(int meter) const
{
    std::vector<CControl*> out;
    for (const MeterBinding& b : meters)
        if (b.meter == meter)
            out.push_back(b.control);
    return out;
}

CBitmap* EditorBase::bitmap(const char* name)
{
    if (!name)
        return nullptr;
    // Bitmaps are cached by resource name for the length of one build. A second row naming the
    // same image gets the same object.
    for (CBitmap* b : bitmaps)
        if (b->getResourceName() == name)
            return b;
    bitmaps.push_back(new Bitmap(name, scalingFactor));
    return bitmaps.back();
}

bool EditorBase::open(void* parentWindow)
{
    // Reopening without a close first deletes the old frame and every control in it.
    if (frame)
        close();
    AEffGUIEditor::open(parentWindow);
    // build reads every value straight from the plug-in, so flags left from before the open are
    // dropped rather than replayed at the next idle.
    for (int i = 0; i < kN; ++i)
        pending[i].store(false, std::memory_order_relaxed);
    build();
    return true;
}

void EditorBase::build()
{
    CBitmap* background = bitmap("Background");
    // Loaded now so that later rows naming "Logo" find it in the cache.
    bitmap("Logo");
    frame = new CFrame(CRect(0, 0, scaled(layout_.width), scaled(layout_.height)), getParentWindow(), this);
    frame->setBackground(background);

    // Every control rectangle is (x, y, x + w, y + h) at scale 1, each edge scaled.
    auto rectOf = [this](int x, int y, int w, int h) {
        return CRect(scaled(x), scaled(y), scaled(x + w), scaled(y + h));
    };
    auto valueOf = [this](int index) { return plugin->getParameter(index); };
    auto defaultOf = [this](int index) { return defaults ? defaults[index] : 0.0f; };

    for (const ControlRow& row : layout_.rows) {
        const bool parameterRow = row.kind == ControlKind::Knob || row.kind == ControlKind::Switch ||
                                  row.kind == ControlKind::MultiSwitch;
        if (parameterRow && (row.index < 0 || row.index >= kN))
            continue;
        // Only parameter rows index controls and displays with i, and those were range-checked
        // just above.
        const std::size_t i = static_cast<std::size_t>(row.index);
        switch (row.kind) {
        case ControlKind::Knob: {
            const CRect r = rectOf(row.x, row.y, row.width, row.height);
            auto* knob = new ParamKnob(r, this, row.index, bitmap(row.bitmap), valueOf(row.index),
                                       defaultOf(row.index));
            frame->addView(knob);
            controls[i] = knob;
            // 80 x 24 at scale 1, 8 to the left of the knob and right under it.
            const int left = r.left + scaled(-8);
            const int top = r.top + scaled(64);
            auto* display = new ParamDisplay(CRect(left, top, left + scaled(80), top + scaled(24)), &style,
                                             valueOf(row.index), defaultOf(row.index));
            if (row.text)
                display->setStringConvert(row.text);
            frame->addView(display);
            displays[i] = display;
            break;
        }
        case ControlKind::Switch: {
            auto* button = new COnOffButton(rectOf(row.x, row.y, row.width, row.height), this, row.index,
                                            bitmap(row.bitmap), 0);
            button->setValue(valueOf(row.index));
            frame->addView(button);
            controls[i] = button;
            break;
        }
        case ControlKind::MultiSwitch: {
            // For rows made by multiSwitch, row.height is 24 times the positions, 72 for three,
            // and it is passed scaled as the switch's image-height argument.
            const int imageHeight = row.height; // 24 per position
            auto* sw =
                new ChoiceSwitch(rectOf(row.x, row.y, row.width, row.height), this, row.index, row.positions,
                                 scaled(imageHeight), bitmap(row.bitmap), row.choice, defaultOf(row.index));
            sw->setValue(valueOf(row.index));
            frame->addView(sw);
            controls[i] = sw;
            break;
        }
        case ControlKind::LevelMeter:
        case ControlKind::ReductionMeter: {
            const CRect r = rectOf(row.x, row.y, row.width, row.height);
            LevelMeter* meter = row.kind == ControlKind::LevelMeter
                                    ? new LevelMeter(r, bitmap(row.bitmap), bitmap(row.offBitmap), meterDecay)
                                    : new GRMeter(r, bitmap(row.bitmap), bitmap(row.offBitmap), meterDecay);
            frame->addView(meter);
            // lamp false: the idle passes the meter value through unchanged.
            meters.push_back({row.index, meter, false});
            break;
        }
        case ControlKind::OverloadLamp: {
            auto* lamp =
                new OverloadDisplay(rectOf(row.x, row.y, row.width, row.height), this, kOverloadDisplayTag);
            lamp->setValue(0.0f);
            frame->addView(lamp);
            // lamp true: the idle turns the meter value into 1 or 0 around the 1.0 threshold.
            meters.push_back({row.index, lamp, true});
            break;
        }
        case ControlKind::PresetMenu:
            frame->addView(new ActionMenu(rectOf(row.x, row.y, row.width, row.height), this, kMenuActionTag,
                                          bitmap(row.bitmap)));
            break;
        }
    }

    // Converters that read another control get it once every control exists.
    for (const ControlRow& row : layout_.rows) {
        // A second pass is needed because the control at dataIndex may come later in the table
        // than the knob that reads it. If that parameter has no control, control() hands the
        // converter null.
        if (row.kind != ControlKind::Knob || !row.textWithData)
            continue;
        if (ParamDisplay* d = display(row.index))
            d->setStringConvert(row.textWithData, control(row.dataIndex));
    }

    // Meter indices 2, 0, 2 in the table become meterOrder {0, 2}, so feedMeters calls getMeter
    // once per index in ascending order.
    meterOrder.clear();
    for (const MeterBinding& b : meters)
        if (std::find(meterOrder.begin(), meterOrder.end(), b.meter) == meterOrder.end())
            meterOrder.push_back(b.meter);
    std::sort(meterOrder.begin(), meterOrder.end());

    // The frame and the controls hold their own references now.
    for (CBitmap* b : bitmaps)
        b->forget();
    bitmaps.clear();
}

void EditorBase::close()
{
    // Closed first: nothing that asks isOpen() reaches for the frame while it goes.
    AEffGUIEditor::close();
    CFrame* old = frame;
    frame = nullptr;
    // These vectors point into the frame about to be deleted. They are cleared before the delete,
    // so no path finds a dangling control through them.
    std::fill(controls.begin(), controls.end(), nullptr);
    std::fill(displays.begin(), displays.end(), nullptr);
    meters.clear();
    meterOrder.clear();
    delete old;
}

void EditorBase::setParameter(VstInt32 index, float value)
{
    if (index < 0 || index >= kN)
        return;
    // The value is written before the flag is released. The acq_rel exchange in applyPendingValues
    // that sees the flag therefore also sees this value. Several writes before one idle collapse
    // to the last.
    pendingValues[index].store(value, std::memory_order_relaxed);
    pending[index].store(true, std::memory_order_release);
}

os::WindowHandle EditorBase::parentWindow()
{
    // Null while closed, so dialogs opened then get no owner window.
    return isOpen() ? getParentWindow() : nullptr;
}

void EditorBase::applyPendingValues()
{
    for (int i = 0; i < kN; ++i) {
        // Clearing the flag while reading it means a write that lands after this point raises it
        // again and is shown at the following idle.
        if (!pending[i].exchange(false, std::memory_order_acq_rel))
            continue;
        const float value = pendingValues[i].load(std::memory_order_relaxed);
        if (CControl* c = controls[static_cast<std::size_t>(i)])
            c->setValue(value);
        if (ParamDisplay* d = displays[static_cast<std::size_t>(i)])
            d->setValue(value);
    }
}

void EditorBase::feedMeters()
{
    // A meter index bound to several controls is still read from the plug-in only once per idle.
    for (int m : meterOrder) {
        const float v = plugin->getMeter(m);
        for (const MeterBinding& b : meters) {
            if (b.meter != m)
                continue;
            // With lamp set, 1.2 lights the lamp with 1 and exactly 1.0 gives 0. Other meters take
            // v as it is.
            b.control->setValue(b.lamp ? (v > 1.0f ? 1.0f : 0.0f) : v);
        }
    }
}

void EditorBase::highlightActiveDisplay()
{
    // Tags outside 0..kN-1, such as kMenuActionTag, find no display, so nothing is highlighted.
    if (ParamDisplay* d = display(activeTag))
        d->setDisplayHighlight(activeFlag);
}

void EditorBase::idle()
{
    // Before open or after close there is no frame, and the mailbox simply keeps its values.
    if (!frame)
        return;
    // Values, meters and highlight are set first. The base idle that follows then draws them in
    // the same pass.
    applyPendingValues();
    feedMeters();
    highlightActiveDisplay();
    AEffGUIEditor::idle();
}

} // namespace fx
