// "vsthost tone": test inputs for renders: a tone or chord of sines, seeded white noise
// or an impulse, the same samples on every build.
#include "cli.h"
#include "commands.h"
#include "events.h"
#include "platform/math/fpmath.h"
#include "wav.h"

#include <algorithm>
#include <cstdint>

namespace vsthost {

// Builds one mono signal, copies it to every channel and writes it as a WAV. Unlike the other
// commands it opens no plug-in and takes none of the common options.
int runTone(const std::vector<std::string>& argv)
{
    const std::vector<OptionSpec> specs = {{"freq", true},     {"level", true},    {"length", true},
                                           {"rate", true},     {"channels", true}, {"noise", false},
                                           {"impulse", false}, {"fade", true},     {"output-format", true}};
    Args args;
    std::string error;
    if (!args.parse(argv, specs, error))
        return usageError(error);
    if (args.positional().size() != 1)
        return usageError("tone takes one output file");
    // Channels are parsed as a number and then required to be whole and within 1..kMaxWavChannels.
    double rate = 44100.0, levelDb = -12.0, channels = 2.0;
    std::vector<double> freqs{440.0};
    if (args.has("rate") && (!parseNumber(args.value("rate"), rate) || rate < 1000.0 || rate > 1.0e6))
        return usageError("--rate must be a sample rate in Hz");
    if (args.has("level") && (!parseNumber(args.value("level"), levelDb) || levelDb > 20.0))
        return usageError("--level is a level in dBFS");
    if (args.has("channels") && (!parseNumber(args.value("channels"), channels) || channels < 1 ||
                                 channels > kMaxWavChannels || channels != static_cast<int>(channels)))
        return usageError("--channels must be 1..64");
    // Checked against the rate already parsed: at 44100 Hz every frequency must lie above 0 and
    // below 22050.
    if (args.has("freq") &&
        (!parseNumberList(args.value("freq"), freqs) ||
         std::any_of(freqs.begin(), freqs.end(), [&](double f) { return f <= 0 || f >= rate / 2; })))
        return usageError(
            "--freq takes frequencies in Hz below half the sample rate, like 220,277.18,329.63");
    // The default length is one second: frames starts equal to the rate.
    std::int64_t frames = static_cast<std::int64_t>(rate), fade = 0;
    if (args.has("length") &&
        (!parseTime(args.value("length"), rate, frames) || frames < 1 || frames > (1 << 26)))
        return usageError("--length takes a time: frames, seconds (2s) or milliseconds");
    if (args.has("fade") && !parseTime(args.value("fade"), rate, fade))
        return usageError("--fade takes a time");
    SampleFormat format = SampleFormat::Float32;
    if (args.has("output-format") && !parseSampleFormat(args.value("output-format"), format))
        return usageError("--output-format is f32, f64, pcm16, pcm24 or pcm32");

    // The default of -12 dBFS gives about 0.251. The amplitude applies to each sine, the noise and
    // the impulse alike.
    const double amplitude = fpm::pow(10.0, levelDb / 20.0);
    const double twoPi = 6.283185307179586476925286766559;
    std::vector<double> x(static_cast<size_t>(frames), 0.0);
    // The seed must be non-zero; xorshift keeps a zero state at zero forever.
    std::uint32_t state = 1;
    for (std::int64_t i = 0; i < frames; ++i) {
        double v = 0.0;
        // The impulse takes precedence over noise, and noise over the sines, when more than one is
        // asked for.
        if (args.has("impulse")) {
            v = i == 0 ? amplitude : 0.0;
        } else if (args.has("noise")) {
            // xorshift32: the same sequence on every platform.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // State is never zero, so v falls in (-1, 1] before scaling by the amplitude.
            v = amplitude * ((state / 4294967295.0) * 2.0 - 1.0);
        } else {
            // Each frequency is summed at the full amplitude. Three sines at -12 dBFS can reach
            // about 0.754 together.
            for (double f : freqs)
                v += amplitude * fpm::sin(twoPi * f * static_cast<double>(i) / rate);
        }
        if (fade > 0) {
            // The distance to the nearer end of the signal, giving a linear fade in and out. With
            // 1000 frames and a fade of 100, frame 0 is 0, frame 50 is halved and frame 999 is 0.
            const std::int64_t edge = std::min(i, frames - 1 - i);
            if (edge < fade)
                v *= static_cast<double>(edge) / static_cast<double>(fade);
        }
        x[static_cast<size_t>(i)] = v;
    }
    Audio audio;
    audio.sampleRate = rate;
    // Every channel gets the same samples.
    audio.channels.assign(static_cast<size_t>(channels), x);
    if (!writeWav(args.positional()[0], audio, format, error))
        return failure(error);
    return kExitOk;
}

} // namespace vsthost
