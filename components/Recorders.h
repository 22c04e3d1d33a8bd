#pragma once
// Components that record measured values into files of the program's "Data"
// folder: a text recorder that writes one line per clock, and a sampler that
// records analog inputs at a fixed period and plays the recording back.
#include "core/ComponentRow.h"
#include "core/GrundBT.h"
#include "core/NumberFormat.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vk {

extern const TComponentRow kMesswertRecorderRow, kSamplerRow;

class TBTMesswertRecorder : public TStamped<TGrundBT, kMesswertRecorderRow> {
    VK_CLASS(TBTMesswertRecorder)
public:
    static constexpr int32_t kMaxChannels = 64;

    void AfterConstruction() override;
    void NameInputs() override;
    void Paint(TCanvas& canvas) override;
    std::string GetHintText() const override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;
    void SimStart() override;
    void SimStop() override {}
    void Calculate() override;

    int32_t Channels() const { return InputCount - 2; }
    void SetChannels(int32_t c);
    // The file of the run: the prefix's file, or its next free numbered
    // file, created empty in the "Data" folder.
    void StartFile();

    std::string FilePrefix;
    bool RecordDate = false;
    bool RecordTime = true;
    bool Overwrite = true;
    std::array<TFormat, kMaxChannels + 1> Formats;
    std::string CurrentFile;   // local path; empty when it could not be made
    bool LastAdd = false, LastReset = false;

protected:
    bool AcceptsPinCounts(int32_t in, int32_t out) const override
    {
        return in >= 3 && in <= kMaxChannels + 2 && out == 0;
    }

private:
    std::string line_;   // kept so that a line reuses its capacity
};

class TBTSampler : public TStamped<TGrundBT, kSamplerRow> {
    VK_CLASS(TBTSampler)
public:
    static constexpr int32_t kMaxChannels = 16;
    static constexpr int32_t kDefaultChannels = 4;

    ~TBTSampler() override;
    void AfterConstruction() override;
    // The sample file, when the sampler records into it.
    void StandAloneFiles(std::vector<std::string>& files) const override
    {
        if (RecordToFile)
            files.push_back(SampleFile);
    }
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(TCanvas& canvas) override;
    std::string GetHintText() const override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;
    void SimStart() override;
    void SimStop() override;
    void Calculate() override;

    int32_t Channels() const { return InputCount - 2; }
    void SetChannels(int32_t n);
    // The recording of this component; made on first use, removed with it.
    const std::string& TempFile();

    int32_t PeriodMs = 1000;
    bool RecordToFile = false;
    bool Loop = true;
    std::string SampleFile;
    bool Active = false, Recording = false;
    bool LastRun = false;

protected:
    bool AcceptsPinCounts(int32_t in, int32_t out) const override
    {
        return in >= 3 && in <= kMaxChannels + 2 && out == in;
    }

private:
    void CloseData();
    void FollowInputs();
    void SetModeOutputs(bool playing, bool recording);

    std::string temp_;
    std::FILE* data_ = nullptr;
    bool stamped_ = false;
    int64_t stamp_ = 0;
};

void RegisterRecorderClasses();

} // namespace vk
