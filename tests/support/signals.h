// Test signals: impulse, sine, seeded noise, DC, and level measurement in dB.
#pragma once

#include <cstdint>
#include <vector>

namespace testsig {

std::vector<float> impulse(int length, int at = 0, float height = 1.0f);
std::vector<float> sine(int length, double frequencyHz, double sampleRate, double amplitude = 1.0,
                        double phase = 0.0);
// Uniform white noise in -amplitude..amplitude from a fixed-seed generator, so
// every run and every build sees the same samples.
std::vector<float> noise(int length, std::uint32_t seed = 1, double amplitude = 1.0);
std::vector<float> dc(int length, float value);

// Root-mean-square and peak of a range, and their level in dB (20 log10).
double rms(const float* x, int length);
double peak(const float* x, int length);
double toDb(double linear);

// Magnitude of the response at one frequency, by correlating with a sine and a
// cosine over whole periods of the given output (a single-bin DFT).
double magnitudeAt(const std::vector<float>& x, double frequencyHz, double sampleRate, int skip = 0);

bool allFinite(const float* x, int length);
bool noDenormals(const float* x, int length);

} // namespace testsig
