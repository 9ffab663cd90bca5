// The host's musical clock.
#include "timeline.h"

#include <cmath>

namespace vsthost {

void Transport::reset(double sampleRate, double tempoBpm, int numerator, int denominator,
                      std::int64_t startFrame, bool playing)
{
    sampleRate_ = sampleRate;
    tempo_ = tempoBpm;
    numerator_ = numerator;
    denominator_ = denominator;
    position_ = startFrame;
    // The time before the start ran at the starting tempo; bars count from quarter 0.
    tempoAnchorFrame_ = 0;
    tempoAnchorPpq_ = 0.0;
    barAnchorPpq_ = 0.0;
    playing_ = playing;
    changed_ = playing;
    rendered_ = 0;
    formed_ = false;
}

double Transport::ppqPos() const
{
    return tempoAnchorPpq_ +
           static_cast<double>(position_ - tempoAnchorFrame_) * tempo_ / (60.0 * sampleRate_);
}

double Transport::barStartPos() const
{
    const double barLength = numerator_ * 4.0 / denominator_;
    // A hair of tolerance so a position a rounding error short of a bar line counts as on it.
    const double bars = std::floor((ppqPos() - barAnchorPpq_) / barLength + 1e-9);
    return barAnchorPpq_ + bars * barLength;
}

void Transport::setTempo(double bpm)
{
    tempoAnchorPpq_ = ppqPos();
    tempoAnchorFrame_ = position_;
    tempo_ = bpm;
    formed_ = false;
}

void Transport::setTimeSignature(int numerator, int denominator)
{
    // A new signature starts a bar where it takes effect.
    barAnchorPpq_ = ppqPos();
    numerator_ = numerator;
    denominator_ = denominator;
    formed_ = false;
}

void Transport::setPlaying(bool playing)
{
    if (playing != playing_)
        changed_ = true;
    playing_ = playing;
}

const VstTimeInfo& Transport::timeInfo(VstInt32 asked)
{
    // Formed once until the clock changes (plug-ins may ask at every frame), and handed
    // out as a copy, so a plug-in that writes into the record misleads no later call.
    if (!formed_) {
        formed_ = true;
        record_ = VstTimeInfo{};
        record_.samplePos = static_cast<double>(position_);
        record_.sampleRate = sampleRate_;
        record_.nanoSeconds = static_cast<double>(rendered_) / sampleRate_ * 1.0e9;
        record_.ppqPos = ppqPos();
        record_.tempo = tempo_;
        record_.barStartPos = barStartPos();
        record_.timeSigNumerator = numerator_;
        record_.timeSigDenominator = denominator_;
    }
    info_ = record_;
    info_.flags =
        (asked & kProvided) | (playing_ ? kVstTransportPlaying : 0) | (changed_ ? kVstTransportChanged : 0);
    return info_;
}

void Transport::advance(int frames)
{
    if (playing_)
        position_ += frames;
    rendered_ += frames;
    changed_ = false;
    formed_ = false;
}

} // namespace vsthost
