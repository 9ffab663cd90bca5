// The host's musical clock: tempo, time signature, transport and position, and the
// VstTimeInfo record that plug-ins receive from audioMasterGetTime.
#pragma once

#include "vst2_abi.h"

#include <cstdint>

namespace vsthost {

class Transport
{
public:
    // The valid flags this host can fill; others are never set.
    static constexpr VstInt32 kProvided =
        kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;

    // A fresh clock at a position in frames. A transport that plays from the start
    // reports kVstTransportChanged in its first block, as any start does.
    void reset(double sampleRate, double tempoBpm, int numerator, int denominator, std::int64_t startFrame,
               bool playing);

    // Changes apply from the current position on.
    void setTempo(double bpm);
    void setTimeSignature(int numerator, int denominator);
    // A change of state marks kVstTransportChanged for the next block.
    void setPlaying(bool playing);

    // The record for the block about to be processed. Every field holds its value; the
    // flags carry the transport state and, of the valid flags asked for, those provided.
    const VstTimeInfo& timeInfo(VstInt32 asked);

    // After a block of the given length: the position moves while playing, and the
    // changed flag is cleared.
    void advance(int frames);

    double tempo() const { return tempo_; }
    bool playing() const { return playing_; }
    double samplePos() const { return static_cast<double>(position_); }
    // Quarter notes at the current position. Computed from whole frames since the last
    // tempo change, so any block pattern gives the same value at the same frame.
    double ppqPos() const;
    double barStartPos() const;

private:
    double sampleRate_ = 44100.0;
    double tempo_ = 120.0;
    int numerator_ = 4;
    int denominator_ = 4;
    std::int64_t position_ = 0;
    std::int64_t tempoAnchorFrame_ = 0;
    double tempoAnchorPpq_ = 0.0;
    double barAnchorPpq_ = 0.0;
    bool playing_ = true;
    bool changed_ = false;
    std::int64_t rendered_ = 0;
    bool formed_ = false;  // record_ holds the clock as it stands
    VstTimeInfo record_{}; // every field but the flags
    VstTimeInfo info_{};   // what the last call handed out
};

} // namespace vsthost
