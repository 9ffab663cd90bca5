// The VST 2.4 half of the synthesizer's kit: the effect record and its entries,
// VSTDispatcher's answers, and the requests the plug-in sends back to the host.
#pragma once

#include "iplug/iplug_base.h"
#include "vst2_abi.h"

#include <string>
#include <vector>

namespace iplug {

class IPlugVST : public IPlugBase
{
public:
    static constexpr int kMaxOutputs = 2;
    // Frames rendered at a time when the host leaves an output out (mono layouts) or
    // calls the accumulating process entry.
    static constexpr int kScratchFrames = 512;

    IPlugVST(const PlugIdentity& identity, audioMasterCallback host);
    ~IPlugVST() override;

    AEffect* GetAEffect() { return &effect_; }
    // The plug-in behind an effect record; null when the record carries none.
    static IPlugVST* FromAEffect(AEffect* effect);

    void SetOutputLabel(int channel, const char* label);
    bool OutputConnected(int channel) const;

    // ---- requests to the host ----
    void BeginInformHostOfParamChange(int index) override;
    void InformHostOfParamChange(int index, double normalized) override;
    void EndInformHostOfParamChange(int index) override;
    void InformHostOfProgramChange() override;
    bool GetTime(TransportInfo& info) override;

    const std::string& HostProduct() const { return hostProduct_; }
    VstIntPtr HostVendorVersion() const { return hostVendorVersion_; }
    bool HostHasCockosExtensions() const { return hostHasCockosExtensions_; }

protected:
    void OnEditorAttached() override;
    VstIntPtr CallHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
    // First effOpen: who the host is, the channel counts, its vendor callbacks.
    void HostInit();

private:
    static VstIntPtr VST_CALLBACK VSTDispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                VstIntPtr value, void* ptr, float opt);
    static void VST_CALLBACK VSTProcess(AEffect* effect, float** inputs, float** outputs, VstInt32 frames);
    static void VST_CALLBACK VSTProcessReplacing(AEffect* effect, float** inputs, float** outputs,
                                                 VstInt32 frames);
    static void VST_CALLBACK VSTProcessDoubleReplacing(AEffect* effect, double** inputs, double** outputs,
                                                       VstInt32 frames);
    static void VST_CALLBACK VSTSetParameter(AEffect* effect, VstInt32 index, float value);
    static float VST_CALLBACK VSTGetParameter(AEffect* effect, VstInt32 index);

    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    VstIntPtr CanDo(const char* what);
    VstIntPtr VendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt);
    VstIntPtr AnswerEditorSnapshot(void* ptr);
    VstIntPtr ProcessEvents(const VstEvents* events);
    bool GetPinProperties(bool output, int index, VstPinProperties* properties) const;
    void ConnectOutputs(const VstSpeakerArrangement* outputs);
    template <typename Sample> void ProcessReplacing(Sample** outputs, VstInt32 frames);
    void ProcessAccumulating(float** outputs, VstInt32 frames);

    AEffect effect_{};
    audioMasterCallback host_ = nullptr;
    bool hostInitDone_ = false;
    std::string hostProduct_;
    VstIntPtr hostVendorVersion_ = 0;
    bool hostHasCockosExtensions_ = false;
    ERect editorRect_{};
    std::string outputLabels_[kMaxOutputs];
    bool outputConnected_[kMaxOutputs] = {true, true};
    VstSpeakerArrangement inputArrangement_{};
    VstSpeakerArrangement outputArrangement_{};
    std::vector<double> scratchDouble_;
    std::vector<float> scratchFloat_;
};

} // namespace iplug
