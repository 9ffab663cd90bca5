// An effect's background panel, laid out from its controls: cards behind groups
// of controls, labels placed where no control is, meter scales and the product
// name.
#include "art.h"

#include "gfx/canvas.h"
#include "gfx/text.h"

#include "math/fpmath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace bitmapgen {

namespace {

using gfx::Canvas;
using gfx::Color;
using gfx::Paint;
using gfx::PointF;
using gfx::Rect;
using gfx::RectF;

constexpr const char* kFamily = "Liberation Sans";
const gfx::Font kNameFont{kFamily, 11.0f, gfx::kFontBold};
const gfx::Font kSmallFont{kFamily, 8.5f, gfx::kFontNormal};
const gfx::Font kPositionFont{kFamily, 9.5f, gfx::kFontNormal};
constexpr Color kNameColour{208, 212, 218};
constexpr Color kSmallColour{132, 139, 149};
constexpr Color kPositionColour{172, 178, 186};
constexpr Color kBrandColour{255, 160, 40};
constexpr double kPi = 3.14159265358979323846;

// Rounds the measured width up, so a box sized from it never clips its text: a measured 17.2 px
// gives 18.
int textWidth(const std::string& text, const gfx::Font& font)
{
    return static_cast<int>(std::ceil(gfx::measureText(text, font)));
}

// Every side moves out by d. Used as a proximity test: two rects whose gap is at most d overlap
// once one of them is grown by d.
Rect grow(const Rect& r, int d)
{
    return Rect(r.left - d, r.top - d, r.right + d, r.bottom + d);
}

bool overlaps(const Rect& a, const Rect& b)
{
    return !a.intersect(b).empty();
}

// The rectangles controls and placed labels occupy; new labels avoid them.
class Occupancy
{
public:
    explicit Occupancy(Rect panel) : panel_(panel) {}
    void add(const Rect& r) { taken_.push_back(r); }
    // A rect is free only when it stays 2 px inside the panel on every side and meets no taken
    // rect. The one rect equal to except is ignored, so a label can be tested against everything
    // but its own control.
    bool isFree(const Rect& r, const Rect& except = Rect()) const
    {
        if (r.left < panel_.left + 2 || r.top < panel_.top + 2 || r.right > panel_.right - 2 ||
            r.bottom > panel_.bottom - 2)
            return false;
        for (const Rect& t : taken_)
            if (!(t == except) && overlaps(t, r))
                return false;
        return true;
    }
    // The first free candidate, or the first one when none is free.
    Rect choose(const std::vector<Rect>& candidates, const Rect& except = Rect()) const
    {
        // The list must not be empty. Order is preference: the caller lists right, left, above and
        // below, so right wins when several are free and is also the fallback.
        for (const Rect& c : candidates)
            if (isFree(c, except))
                return c;
        return candidates.front();
    }

private:
    Rect panel_;
    // Grows in placement order: controls first, then each label as it is placed. A later label can
    // therefore lose a spot to an earlier one.
    std::vector<Rect> taken_;
};

// What a control itself covers: a knob with the value display under it.
Rect coreRect(const PanelItem& item)
{
    // A knob's width and height are ignored. The core is 80 x 88 from x - 8, covering the 64 px
    // image and the 80 x 20 name box that drawKnobDecor puts under it at y + 64.
    if (item.kind == PanelItemKind::Knob)
        return Rect(item.x - 8, item.y, item.x + 72, item.y + 88);
    return Rect::fromSize(item.x, item.y, item.width, item.height);
}

struct Label {
    std::string text;
    Rect box;
    // Points at one of this file's static fonts, so it outlives the label.
    const gfx::Font* font;
    Color colour;
    gfx::HAlign align;
};

struct MeterGroup {
    Rect rect;
    bool scaleOnRight = true;
};

// Each meter or lamp joins the first group whose rect, grown by 4, touches it; otherwise it starts
// a new group. For example, 10 px meters at x 100 and x 112 (a 2 px gap) become one group spanning
// 100 to 122.
std::vector<MeterGroup> meterGroups(const BackgroundSpec& spec)
{
    std::vector<MeterGroup> groups;
    for (const PanelItem& item : spec.items) {
        if (item.kind != PanelItemKind::LevelMeter && item.kind != PanelItemKind::ReductionMeter &&
            item.kind != PanelItemKind::Lamp)
            continue;
        const Rect r = Rect::fromSize(item.x, item.y, item.width, item.height);
        auto joined = std::find_if(groups.begin(), groups.end(),
                                   [&](const MeterGroup& g) { return overlaps(grow(g.rect, 4), r); });
        if (joined == groups.end())
            groups.push_back({r});
        else
            joined->rect = joined->rect.unite(r);
    }
    // Groups that grew into each other become one.
    for (bool merged = true; merged;) {
        // Joining can make a group reach another group that formed earlier. Each merge ends the
        // pass and the scan restarts, which keeps i and j valid after the erase; the loop stops
        // after a pass with no merge.
        merged = false;
        for (std::size_t i = 0; i < groups.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < groups.size() && !merged; ++j)
                if (overlaps(grow(groups[i].rect, 4), groups[j].rect)) {
                    groups[i].rect = groups[i].rect.unite(groups[j].rect);
                    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
    }
    return groups;
}

// Cards: groups of footprints that lie close together, padded.
std::vector<Rect> cards(const std::vector<Rect>& footprints, Rect panel)
{
    // Every footprint starts as its own group.
    std::vector<Rect> groups;
    for (const Rect& f : footprints)
        groups.push_back(f);
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < groups.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < groups.size() && !merged; ++j)
                if (overlaps(grow(groups[i], 7), grow(groups[j], 7))) {
                    groups[i] = groups[i].unite(groups[j]);
                    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
    }
    for (Rect& g : groups)
        g = grow(g, 6).intersect(panel.inset(3, 3));
    return groups;
}

void drawPanel(Canvas& canvas, int w, int h)
{
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // A vertical gradient, lighter at the top, is the base; the glow, border and top highlight
    // follow over it.
    canvas.fillRect(RectF(0, 0, fw, fh), Paint::vertical(0.0f, Color(38, 41, 47), fh, Color(22, 24, 27)));
    // A faint light from the top left.
    canvas.fillRect(RectF(0, 0, fw, fh),
                    Paint::radial(PointF{fw * 0.2f, 0.0f}, std::max(fw, fh),
                                  {{0.0f, Color(255, 255, 255, 14)}, {1.0f, Color(255, 255, 255, 0)}}));
    canvas.strokeRect(RectF(0.5f, 0.5f, fw - 0.5f, fh - 0.5f), 1.0f, Color(0, 0, 0, 200));
    canvas.drawLine(PointF{1.0f, 1.5f}, PointF{fw - 1.0f, 1.5f}, 1.0f, Color(255, 255, 255, 26));
}

void drawCard(Canvas& canvas, const Rect& r)
{
    const RectF f(r);
    // The shadow, 1 px lower, is drawn first; the card covers all of it but a 1 px band along the
    // bottom.
    canvas.fillRoundRect(RectF(f.left, f.top + 1.0f, f.right, f.bottom + 1.0f), 7.0f, Color(0, 0, 0, 90));
    canvas.fillRoundRect(f, 7.0f, Paint::vertical(f.top, Color(45, 49, 56), f.bottom, Color(34, 37, 42)));
    canvas.strokeRoundRect(f.inset(0.5f), 6.5f, 1.0f, Color(62, 67, 76));
    canvas.strokeRoundRect(
        f.inset(1.5f), 5.5f, 1.0f,
        Paint::vertical(f.top, Color(255, 255, 255, 18), f.top + 20.0f, Color(255, 255, 255, 0)));
}

void drawKnobDecor(Canvas& canvas, const PanelItem& item, std::vector<Label>& labels)
{
    // The centre of the knob's 64 x 64 image.
    const PointF c{item.x + 32.0f, item.y + 32.0f};
    // Ticks at every tenth of the range; the range texts mark the ends.
    for (int i = 1; i < 10; ++i) {
        // For i from 1 to 9 the angle runs from 162 to 378 degrees, 27 apart; with y growing down,
        // i = 5 gives 270 degrees, straight up. The ring's ends at i = 0 and 10 (135 and 405
        // degrees) get no dot because the range texts sit there. Only i = 5 gets the larger,
        // brighter dot.
        const double a = (135.0 + 27.0 * i) * kPi / 180.0;
        const PointF p{static_cast<float>(c.x + 30.5 * fpm::cos(a)),
                       static_cast<float>(c.y + 30.5 * fpm::sin(a))};
        canvas.fillCircle(p, i % 5 == 0 ? 1.1f : 0.8f,
                          i % 5 == 0 ? Color(150, 156, 166) : Color(96, 102, 112));
    }
    // This is the same box coreRect reserves under the knob, so no other label is placed over it.
    labels.push_back({item.label, Rect(item.x - 8, item.y + 64, item.x + 72, item.y + 84), &kNameFont,
                      kNameColour, gfx::HAlign::Centre});
    // Range ends under the ring's ends.
    labels.push_back({item.low, Rect(item.x - 4, item.y + 52, item.x + 30, item.y + 63), &kSmallFont,
                      kSmallColour, gfx::HAlign::Centre});
    // Two 34 px boxes over the ring's lower rows (y + 52 to 63): low under the left end, high
    // under the right end.
    labels.push_back({item.high, Rect(item.x + 34, item.y + 52, item.x + 68, item.y + 63), &kSmallFont,
                      kSmallColour, gfx::HAlign::Centre});
}

// Tries the core's right, left, above and below, 5 px away (3 px above, 2 px below). The first
// spot free of everything but the control's own core wins; when none is free, the right spot is
// used anyway.
Label placeBeside(const PanelItem& item, const std::string& text, const Occupancy& space)
{
    const Rect own = coreRect(item);
    const int w = textWidth(text, kNameFont) + 2;
    const int h = 16;
    // Centring on at most the first 24 px puts the label beside a tall control's top image: a
    // height of 72 gives midY = y + 12.
    const int midY = item.y + std::min(item.height, 24) / 2;
    const int midX = item.x + item.width / 2;
    const std::vector<Rect> candidates = {
        Rect(own.right + 5, midY - h / 2, own.right + 5 + w, midY + h / 2),      // right
        Rect(own.left - 5 - w, midY - h / 2, own.left - 5, midY + h / 2),        // left
        Rect(midX - w / 2, own.top - 3 - h, midX - w / 2 + w, own.top - 3),      // above
        Rect(midX - w / 2, own.bottom + 2, midX - w / 2 + w, own.bottom + 2 + h) // below
    };
    const Rect box = space.choose(candidates, own);
    // The text hugs its control: right-aligned on the left side, left-aligned on the right side,
    // centred above or below.
    const gfx::HAlign align = box == candidates[1]   ? gfx::HAlign::Right
                              : box == candidates[0] ? gfx::HAlign::Left
                                                     : gfx::HAlign::Centre;
    return {text, box, &kNameFont, kNameColour, align};
}

int scaleTextWidth()
{
    // "-48" is the widest scale mark, so this one width serves both reserving the scale area and
    // drawing it.
    return textWidth("-48", kSmallFont) + 2;
}

// Where a group's dB scale goes: beside the meters, on the right unless only the
// left is free.
Rect scaleArea(const MeterGroup& group, bool onRight)
{
    // The area runs from 2 px beyond the group to the outer edge of the text column, and 5 px past
    // the top and bottom, where the first and last texts reach.
    const int w = scaleTextWidth();
    return onRight ? Rect(group.rect.right + 2, group.rect.top - 5, group.rect.right + 7 + w,
                          group.rect.bottom + 5)
                   : Rect(group.rect.left - 7 - w, group.rect.top - 5, group.rect.left - 2,
                          group.rect.bottom + 5);
}

// The scale (one LED per dB over 48 dB, the same marks for gain reduction, whose
// bar hangs from the top) and a recessed slot behind the meters.
void drawMeterScale(Canvas& canvas, const MeterGroup& group, std::vector<Label>& labels)
{
    // Positions are linear in dB, so the uneven marks still land on LED rows: one LED per dB over
    // 48 dB.
    const int marks[] = {0, 6, 12, 18, 24, 36, 48};
    const int w = scaleTextWidth();
    const int top = group.rect.top, height = group.rect.bottom - top;
    const bool right = group.scaleOnRight;
    for (int db : marks) {
        // With a height of 192, the -12 mark lands at top + 48.
        const float y = static_cast<float>(top) + static_cast<float>(db) / 48.0f * static_cast<float>(height);
        const float x0 =
            right ? static_cast<float>(group.rect.right + 2) : static_cast<float>(group.rect.left - 5);
        canvas.drawLine(PointF{x0, y + 0.5f}, PointF{x0 + 3.0f, y + 0.5f}, 1.0f, Color(110, 116, 126));
        char text[8];
        // 0 has no minus sign; every other mark is negative.
        std::snprintf(text, sizeof text, db == 0 ? "0" : "-%d", db);
        const int ty = static_cast<int>(y);
        // An 11 px box around the mark: vertical centring puts the text on its tick.
        const Rect box = right ? Rect(group.rect.right + 7, ty - 5, group.rect.right + 7 + w, ty + 6)
                               : Rect(group.rect.left - 7 - w, ty - 5, group.rect.left - 7, ty + 6);
        labels.push_back(
            {text, box, &kSmallFont, kSmallColour, right ? gfx::HAlign::Left : gfx::HAlign::Right});
    }
    // The slot reaches 2 px around the meters and is drawn after the cards, so it sits on them.
    const RectF slot(static_cast<float>(group.rect.left - 2), static_cast<float>(group.rect.top - 2),
                     static_cast<float>(group.rect.right + 2), static_cast<float>(group.rect.bottom + 2));
    canvas.fillRoundRect(slot, 2.0f, Color(10, 11, 13));
    canvas.strokeRoundRect(RectF(slot.left - 0.5f, slot.top - 0.5f, slot.right + 0.5f, slot.bottom + 0.5f),
                           2.5f, 1.0f, Color(255, 255, 255, 22));
}

// The product name where nothing else is, as near the logo (the preset menu) as
// possible; "MF" in the brand colour.
void drawProductName(Canvas& canvas, const BackgroundSpec& spec, const std::vector<Rect>& taken)
{
    if (spec.productName.empty())
        return;
    // The fallback anchor is 40 px in from the right edge and 20 px up from the bottom. A Menu
    // item replaces it; if there are several, the last one counts.
    PointF anchor{static_cast<float>(spec.width) - 40.0f, static_cast<float>(spec.height) - 20.0f};
    for (const PanelItem& item : spec.items)
        if (item.kind == PanelItemKind::Menu)
            anchor = PointF{item.x + item.width * 0.5f, item.y + item.height * 0.5f};
    std::string brand, rest = spec.productName;
    // Only the "MF " prefix, space included, is split off. The rest keeps the leading space, so
    // "MF Sieve" gives "MF" and " Sieve", and the space separates the two colours.
    if (rest.rfind("MF ", 0) == 0) {
        brand = "MF";
        rest = rest.substr(2);
    }
    // Sizes are tried from largest to smallest; the first size with any free spot is drawn. If
    // none fits, no name is drawn.
    for (float size : {17.0f, 14.0f, 12.0f, 10.0f}) {
        const gfx::Font font{kFamily, size, gfx::kFontBold};
        const int brandW = brand.empty() ? 0 : textWidth(brand, font);
        const int w = brandW + textWidth(rest, font) + 4;
        const int h = static_cast<int>(size) + 8;
        Rect best;
        float bestDistance = 1e30f;
        // Every position is tried in 2 px steps, keeping 4 px from the top and bottom and 6 px
        // from the sides.
        for (int y = 4; y + h <= spec.height - 4; y += 2) {
            for (int x = 6; x + w <= spec.width - 6; x += 2) {
                const Rect r(x, y, x + w, y + h);
                // The guard keeps the name 3 px clear of every card and control.
                const Rect guard = grow(r, 3);
                bool free = true;
                for (const Rect& t : taken)
                    if (overlaps(t, guard)) {
                        free = false;
                        break;
                    }
                if (!free)
                    continue;
                const float dx = (x + w * 0.5f) - anchor.x, dy = (y + h * 0.5f) - anchor.y;
                // Squared distance is enough for comparing. The strict < keeps the first position
                // scanned among ties: the topmost, then the leftmost.
                const float d = dx * dx + dy * dy;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = r;
                }
            }
        }
        // best keeps its default value when no spot was free, and that counts as empty here, so
        // the next smaller size is tried.
        if (best.empty())
            continue;
        // The brand box is 1 px wider than its measured text; the rest starts exactly brandW in.
        if (!brand.empty())
            canvas.drawText(brand, Rect(best.left, best.top, best.left + brandW + 1, best.bottom), font,
                            kBrandColour, gfx::HAlign::Left);
        canvas.drawText(rest, Rect(best.left + brandW, best.top, best.right, best.bottom), font,
                        Color(236, 238, 242), gfx::HAlign::Left);
        return;
    }
}

} // namespace

std::string shortRangeText(const std::string& text)
{
    const char* start = text.c_str();
    char* end = nullptr;
    const double n = std::strtod(start, &end);
    // A text with no leading number, or with inf or nan, comes back unchanged.
    if (end == start || !std::isfinite(n))
        return text;
    std::string unit(end);
    // Leading spaces are dropped from the unit; a unit of only spaces becomes empty.
    unit.erase(0, unit.find_first_not_of(' '));
    const bool symbol = unit == "%" || unit == ":1";
    // A side marker ("100 L" .. "100 R") is what tells the two ends apart.
    const bool side = unit == "L" || unit == "R";
    double shown = n;
    std::string suffix;
    // The magnitude decides, so -1500 becomes -1.5 followed by k.
    if (std::fabs(n) >= 1000.0) {
        shown = n / 1000.0;
        suffix = "k";
    }
    char number[32];
    // One decimal place: 1234 becomes 1.234 and prints "1.2", then "1.2k".
    std::snprintf(number, sizeof number, "%.1f", shown);
    std::string s = number;
    if (s.find('.') != std::string::npos) {
        // Trailing zeros and then a bare point go: "10.0" becomes "10", and "2.50" would become
        // "2.5".
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    // A small negative such as -0.04 prints "-0.0", which becomes "-0" here and then "0".
    if (s == "-0")
        s = "0";
    // A sign the text shows on purpose ("+12.0 dB") stays.
    if (text.front() == '+' && n > 0.0)
        s = "+" + s;
    // Symbol units are glued on ("100%"), L and R keep a space ("100 L"), and any other word is
    // dropped ("-40 dB" gives "-40").
    return s + suffix + (symbol ? unit : side ? " " + unit : "");
}

gfx::Surface drawBackground(const BackgroundSpec& spec)
{
    gfx::Surface surface(spec.width, spec.height);
    // A zero-sized spec yields an empty surface, which is returned as is, without drawing.
    if (surface.empty())
        return surface;
    Canvas canvas(surface);
    const Rect panel(0, 0, spec.width, spec.height);
    drawPanel(canvas, spec.width, spec.height);

    // Controls first, then the labels that must fit around them.
    Occupancy space(panel);
    // Footprints decide the cards, while space decides label placement. The menu reserves room
    // from labels but gets no card.
    std::vector<Rect> footprints;
    for (const PanelItem& item : spec.items) {
        space.add(coreRect(item));
        if (item.kind != PanelItemKind::Menu)
            footprints.push_back(coreRect(item));
    }

    std::vector<Label> labels;
    for (const PanelItem& item : spec.items) {
        // A switch without a name gets no label.
        if (item.kind == PanelItemKind::Switch && !item.label.empty()) {
            Label l = placeBeside(item, item.label, space);
            // Each label goes into space right away, so labels placed later avoid it.
            space.add(l.box);
            footprints.push_back(l.box);
            labels.push_back(l);
        } else if (item.kind == PanelItemKind::MultiSwitch) {
            const int n = static_cast<int>(item.positions.size());
            int widest = 0;
            for (const std::string& p : item.positions)
                widest = std::max(widest, textWidth(p, kPositionFont) + 2);
            // The right column starts 29 px from x, that is 5 px past a 24 px switch; it is as
            // wide as the widest position text.
            const Rect right(item.x + 29, item.y, item.x + 29 + widest, item.y + item.height);
            const Rect left(item.x - 5 - widest, item.y, item.x - 5, item.y + item.height);
            // The right side is preferred; the left is used only when the right is taken and the
            // left is free.
            const bool onRight = space.isFree(right) || !space.isFree(left);
            const Rect area = onRight ? right : left;
            space.add(area);
            footprints.push_back(area);
            for (int i = 0; i < n && item.height > 0; ++i) {
                // Integer division splits the height into n cells: a height of 72 with 3 positions
                // gives 0 to 24, 24 to 48 and 48 to 72. The height check skips a zero-height
                // switch.
                const int top = item.y + item.height * i / n, bottom = item.y + item.height * (i + 1) / n;
                labels.push_back({item.positions[static_cast<std::size_t>(i)],
                                  Rect(area.left, top, area.right, bottom), &kPositionFont, kPositionColour,
                                  onRight ? gfx::HAlign::Left : gfx::HAlign::Right});
            }
            if (!item.label.empty()) {
                PanelItem named = item;
                // With a height of 24, placeBeside centres the name on the first position rather
                // than on the whole column.
                named.height = 24; // beside the first cell if not above
                Label l = placeBeside(named, item.label, space);
                const int w = l.box.width();
                // A 16 px box centred over the 24 px switch column, 3 px above it.
                Rect above(item.x + 12 - w / 2, item.y - 19, item.x + 12 - w / 2 + w, item.y - 3);
                // A switch close under the panel's top edge leaves less room: the name
                // then sits tight between the edge and the switch rather than over a
                // position's text.
                if (!space.isFree(above))
                    above = Rect(above.left, std::max(item.y - 19, 2), above.right, item.y - 1);
                // The order of preference is above the switch, then the spot placeBeside chose if
                // it is free, and otherwise no name.
                if (space.isFree(above))
                    l = {item.label, above, &kNameFont, kNameColour, gfx::HAlign::Centre};
                else if (!space.isFree(l.box))
                    continue; // no room around it: the positions' own texts name the switch
                space.add(l.box);
                footprints.push_back(l.box);
                labels.push_back(l);
            }
        }
    }

    // Scales are placed after switch labels and position columns, so they avoid those.
    std::vector<MeterGroup> groups = meterGroups(spec);
    for (MeterGroup& g : groups) {
        // The right side is preferred, as for n-way positions.
        g.scaleOnRight = space.isFree(scaleArea(g, true)) || !space.isFree(scaleArea(g, false));
        const Rect area = scaleArea(g, g.scaleOnRight);
        space.add(area);
        footprints.push_back(area);
    }

    // Label boxes, position columns and scale areas are all footprints, so the cards enclose them
    // as well as the controls.
    const std::vector<Rect> cardRects = cards(footprints, panel);
    // Cards go down first; ticks, slots, wells and text are drawn over them.
    for (const Rect& card : cardRects)
        drawCard(canvas, card);
    for (const PanelItem& item : spec.items)
        if (item.kind == PanelItemKind::Knob)
            drawKnobDecor(canvas, item, labels);
    for (const MeterGroup& g : groups)
        drawMeterScale(canvas, g, labels);
    for (const PanelItem& item : spec.items)
        if (item.kind == PanelItemKind::Switch || item.kind == PanelItemKind::MultiSwitch) {
            // A dark well the switch sits in.
            const RectF well(static_cast<float>(item.x), static_cast<float>(item.y),
                             static_cast<float>(item.x + item.width),
                             static_cast<float>(item.y + item.height));
            canvas.fillRoundRect(well, 5.0f, Color(12, 13, 15, 170));
        }
    // Labels are drawn last, over wells and slots; empty texts, such as an unnamed knob's, are
    // skipped.
    for (const Label& l : labels)
        if (!l.text.empty())
            canvas.drawText(l.text, l.box, *l.font, l.colour, l.align, gfx::VAlign::Middle);

    // Labels, scales and position columns lie within their cards, so avoiding cards and cores
    // keeps the name clear of them too.
    std::vector<Rect> taken = cardRects;
    for (const PanelItem& item : spec.items)
        taken.push_back(coreRect(item));
    drawProductName(canvas, spec, taken);
    return surface;
}

} // namespace bitmapgen
