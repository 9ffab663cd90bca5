// A stereo gain effect on the class layer, for the layer's and the host's tests: one
// "Gain" parameter (-24..+24 dB, 0 dB at 0.5), both precisions, program chunks, and a
// canDo question ("throw") that fails with an exception.
#include "audioeffectx.h"
#include "platform/math/fpmath.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

// Reported as the effect's unique ID; the host test compares uniqueID with the same four
// characters.
constexpr VstInt32 kUniqueId = vstFourCC('S', 't', 'G', 'n');
// Normalized default of the one parameter: kMinDb + kRangeDb * 0.5 is exactly 0 dB, so a new
// instance starts at unity gain.
constexpr float kDefaultValue = 0.5f;
constexpr double kMinDb = -24.0;
// Span of the normalized range in dB: value 0 gives kMinDb (-24) and value 1 gives -24 + 48 = +24.
constexpr double kRangeDb = 48.0;
// Multiplying dB by this before exp gives the linear factor 10^(dB/20); for -6 dB, exp(-0.6908) is
// about 0.501.
constexpr double kDbToLog = 0.11512925464970228; // ln(10) / 20

// Chunk: magic "SGnC", format version, the gain value as float bits, the program
// name zero-padded to 24 bytes; integers little-endian.
constexpr std::size_t kChunkSize = 36;
constexpr std::uint32_t kChunkVersion = 1;
constexpr char kChunkMagic[4] = {'S', 'G', 'n', 'C'};

// Writes v least significant byte first, so the chunk's bytes do not depend on the machine's byte
// order.
void putU32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Inverse of putU32: reads four bytes, least significant first.
std::uint32_t getU32(const unsigned char* p)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

double valueToDb(float value)
{
    // Linear map from the normalized 0..1 value to dB; 0.75 gives -24 + 36 = 12 dB.
    return kMinDb + kRangeDb * value;
}

// "-6.00": two decimals, written by hand so no locale can turn the point into a comma.
void formatDb(double db, char* text)
{
    // The magnitude is rounded to hundredths before it is split, so -0.004 gives centi 0 and
    // prints 0.00 with no sign, and the -0.48 dB of value 0.49 gives centi 48 and whole 0.
    long centi = static_cast<long>(std::floor(std::fabs(db) * 100.0 + 0.5));
    char buf[16];
    int n = 0;
    if (db < 0.0 && centi != 0)
        buf[n++] = '-';
    char digits[12];
    int d = 0;
    long whole = centi / 100;
    // The integer part is collected least significant digit first and then copied back in order;
    // the do-while writes at least one digit, so a whole part of 0 still prints as 0.
    do {
        digits[d++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole > 0 && d < 10);
    while (d > 0)
        buf[n++] = digits[--d];
    buf[n++] = '.';
    buf[n++] = static_cast<char>('0' + (centi / 10) % 10);
    buf[n++] = static_cast<char>('0' + centi % 10);
    buf[n] = 0;
    vstCopyString(text, buf, kVstMaxParamStrLen);
}

class GainEffect : public AudioEffectX
{
public:
    // One program and one parameter, which the host test reads back as numPrograms and numParams.
    explicit GainEffect(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, 1, 1)
    {
        setUniqueID(kUniqueId);
        setNumInputs(2);
        setNumOutputs(2);
        canProcessReplacing();
        canDoubleReplacing();
        // Programs are saved and restored as the opaque block built by getChunk, not as separate
        // parameter values.
        programsAreChunks();
        noTail();
        vstCopyString(programName, "Unity", kVstMaxProgNameLen);
    }

    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override
    {
        processBlock(inputs, outputs, sampleFrames);
    }
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) override
    {
        processBlock(inputs, outputs, sampleFrames);
    }

    void setParameter(VstInt32 index, float value) override
    {
        // NaN is ignored and other values are clamped, so 2.0 stores 1.0 (+24 dB) and -1 stores 0;
        // any index other than 0 is ignored.
        if (index == 0 && !std::isnan(value))
            gainValue.store(value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value));
    }
    float getParameter(VstInt32 index) override { return index == 0 ? gainValue.load() : 0.0f; }
    void getParameterName(VstInt32 index, char* text) override
    {
        vstCopyString(text, index == 0 ? "Gain" : "", kVstMaxParamStrLen);
    }
    void getParameterLabel(VstInt32 index, char* text) override
    {
        vstCopyString(text, index == 0 ? "dB" : "", kVstMaxParamStrLen);
    }
    void getParameterDisplay(VstInt32 index, char* text) override
    {
        if (index == 0)
            formatDb(valueToDb(gainValue.load()), text);
        else
            vstCopyString(text, "", kVstMaxParamStrLen);
    }
    bool string2parameter(VstInt32 index, char* text) override
    {
        if (index != 0)
            return false;
        // A null text answers true and changes nothing.
        if (!text)
            return true;
        const char* end = text + std::strlen(text);
        double db = 0.0;
        const char* first = text;
        // Leading spaces and one plus sign are skipped here because from_chars accepts neither;
        // parsing stops at the first character that is not part of a number, so a trailing unit
        // such as " dB" is accepted.
        while (first < end && *first == ' ')
            ++first;
        if (first < end && *first == '+')
            ++first;
        auto [next, error] = std::from_chars(first, end, db);
        // Text with no number at its start, such as "loud", and infinite values answer false and
        // leave the value as it was.
        if (error != std::errc() || next == first || !std::isfinite(db))
            return false;
        // dB is mapped back to 0..1 and clamped by setParameter: "-6 dB" gives (-6 + 24) / 48 =
        // 0.375, and 30 dB clamps to 1.
        setParameter(0, static_cast<float>((db - kMinDb) / kRangeDb));
        return true;
    }

    void setProgramName(char* name) override { vstCopyString(programName, name, kVstMaxProgNameLen); }
    void getProgramName(char* name) override { vstCopyString(name, programName, kVstMaxProgNameLen); }
    // Only the single program, index 0, has a name; category is not used.
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override
    {
        if (index != 0)
            return false;
        vstCopyString(text, programName, kVstMaxProgNameLen);
        return true;
    }

    // The chunk is built in the member buffer and a pointer into it is returned, so the data stays
    // valid only until the next getChunk; presets and banks share one 36-byte layout of 4 + 4 + 4
    // + 24 bytes.
    VstInt32 getChunk(void** data, bool isPreset) override
    {
        std::memcpy(chunk.data(), kChunkMagic, 4);
        putU32(chunk.data() + 4, kChunkVersion);
        const float value = gainValue.load();
        std::uint32_t bits = 0;
        // The float's bits are copied rather than converted, so setChunk restores the exact same
        // value.
        std::memcpy(&bits, &value, 4);
        putU32(chunk.data() + 8, bits);
        std::memcpy(chunk.data() + 12, programName, kVstMaxProgNameLen);
        *data = chunk.data();
        return static_cast<VstInt32>(kChunkSize);
    }
    // A chunk of another size, magic or version, or with a value outside 0..1,
    // changes nothing.
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override
    {
        if (!data || byteSize != static_cast<VstInt32>(kChunkSize))
            return 0;
        const auto* p = static_cast<const unsigned char*>(data);
        if (std::memcmp(p, kChunkMagic, 4) != 0 || getU32(p + 4) != kChunkVersion)
            return 0;
        // Every check runs before any member is written, so a rejected chunk leaves both the gain
        // and the name as they were.
        const std::uint32_t bits = getU32(p + 8);
        float value = 0.0f;
        std::memcpy(&value, &bits, 4);
        // The negated range test also rejects NaN, because every comparison with NaN is false.
        if (!(value >= 0.0f && value <= 1.0f))
            return 0;
        // One byte longer than the stored name, so a 24-byte name with no terminator still ends.
        char name[kVstMaxProgNameLen + 1];
        std::memcpy(name, p + 12, kVstMaxProgNameLen);
        name[kVstMaxProgNameLen] = 0;
        gainValue.store(value);
        vstCopyString(programName, name, kVstMaxProgNameLen);
        return 1;
    }

    bool getInputProperties(VstInt32 index, VstPinProperties* properties) override
    {
        return pin(index, "Gain In", properties);
    }
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override
    {
        return pin(index, "Gain Out", properties);
    }

    // A question that fails with an exception, which the entry must stop inside the
    // library: the library's own unwinding (its tables registered at load) at work.
    VstInt32 canDo(char* text) override
    {
        if (text && std::strcmp(text, "throw") == 0)
            throw std::runtime_error("canDo failed");
        // Any other question, a null one included, answers 0.
        return 0;
    }

    VstPlugCategory getPlugCategory() override { return kPlugCategEffect; }
    bool getEffectName(char* name) override
    {
        vstCopyString(name, "Suite Test Gain", kVstMaxEffectNameLen);
        return true;
    }
    bool getVendorString(char* text) override
    {
        vstCopyString(text, "Plug-in Suite Tests", kVstMaxVendorStrLen);
        return true;
    }
    bool getProductString(char* text) override
    {
        vstCopyString(text, "SuiteTestGain", kVstMaxProductStrLen);
        return true;
    }
    VstInt32 getVendorVersion() override { return 1000; }

private:
    // The gain is read once per block, so a change made during a block takes effect from the next
    // call, and both channels use the same factor.
    template <typename T> void processBlock(T** inputs, T** outputs, VstInt32 sampleFrames)
    {
        // At value 0.5 the exponent is 0 and the factor is unity; at 0.75 (12 dB) it is about
        // 3.98.
        const T gain = static_cast<T>(fpm::exp(valueToDb(gainValue.load()) * kDbToLog));
        for (int c = 0; c < 2; ++c) {
            const T* in = inputs[c];
            T* out = outputs[c];
            // Each sample is read before the same index of the output is written, so a channel
            // whose output buffer is its input buffer is scaled in place.
            for (VstInt32 i = 0; i < sampleFrames; ++i)
                out[i] = in[i] * gain;
        }
    }

    // Shared by both pin queries: only indices 0 and 1 exist, and each label is the name plus
    // index + 1, e.g. "Gain Out 2"; only index 0 carries the stereo flag for the pair.
    static bool pin(VstInt32 index, const char* name, VstPinProperties* properties)
    {
        if (index < 0 || index > 1)
            return false;
        char label[kVstMaxLabelLen];
        std::memcpy(label, name, std::strlen(name) + 1);
        const std::size_t n = std::strlen(label);
        label[n] = ' ';
        label[n + 1] = static_cast<char>('1' + index);
        label[n + 2] = 0;
        vstCopyString(properties->label, label, kVstMaxLabelLen - 1);
        vstCopyString(properties->shortLabel, index == 0 ? "L" : "R", kVstMaxShortLabelLen - 1);
        properties->flags = kVstPinIsActive | kVstPinUseSpeaker | (index == 0 ? kVstPinIsStereo : 0);
        properties->arrangementType = kSpeakerArrStereo;
        return true;
    }

    // Atomic, so a store from a parameter or chunk call and the load at the start of each block
    // never tear.
    std::atomic<float> gainValue{kDefaultValue};
    // Zero-initialized, and one byte longer than the name limit so there is always room for a
    // terminator.
    char programName[kVstMaxProgNameLen + 1] = {};
    // Backing store for the pointer that getChunk hands out; it lives as long as the effect does.
    std::array<unsigned char, kChunkSize> chunk{};
};

} // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
    // Each call makes a separate instance; the host test checks that two entry calls return
    // different records.
    return new GainEffect(audioMaster);
}
