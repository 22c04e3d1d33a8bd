#pragma once
// Components that read and write files of the user's choice during a run:
// a file byte by byte on eight outputs, bytes from eight inputs appended to
// a file, and a text file put out line by line. The byte components open
// the file for every byte and close it again, so that other programs can
// use the file while the circuit runs.
#include "core/ComponentRow.h"
#include "core/GrundBT.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

extern const TComponentRow kFileReadRow, kFileWriteRow, kFileReadLineRow;

// The box symbol with a two-letter caption; the hint adds the file's name.
class TFileBT : public TGrundBT {
public:
    void Paint(TCanvas& canvas) override;
    std::string GetHintText() const override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;

    std::string FileName;

protected:
    virtual const char* Glyph() const { return "RD"; }
    // The file row (open or save) and the option rows; the dialog's result.
    int EditFile(bool save);
};

class TBTFileRead : public TStamped<TFileBT, kFileReadRow> {
    VK_CLASS(TBTFileRead)
public:
    void StandAloneFiles(std::vector<std::string>& files) const override { files.push_back(FileName); }
    void AfterConstruction() override;
    void Calculate() override;
    void SimStart() override;
    void SimStop() override;
    int EditProperties() override;

    bool LastReset = true;
    bool LastClock = false;
    uint32_t Position = 0;

private:
    // One byte from the read position; false at the end or when the file
    // cannot be opened (the name is resolved, and kept, on the way).
    bool ReadByte(uint8_t& byte);
    void SetData(uint8_t byte);
};

class TBTFileWrite : public TStamped<TFileBT, kFileWriteRow> {
    VK_CLASS(TBTFileWrite)
public:
    void AfterConstruction() override;
    void Calculate() override;
    void SimStart() override;
    void SimStop() override;
    int EditProperties() override;

    bool SampledReset = true;
    bool LastSampledReset = true;
    bool LastClock = false;

protected:
    const char* Glyph() const override { return "WR"; }
};

class TBTFileReadLine : public TStamped<TFileBT, kFileReadLineRow> {
    VK_CLASS(TBTFileReadLine)
public:
    void StandAloneFiles(std::vector<std::string>& files) const override { files.push_back(FileName); }
    void AfterConstruction() override;
    void Calculate() override;
    // Loads the file again; also what the end of a run and a reset do.
    void SimStart() override;
    int EditProperties() override;

    std::vector<std::string> Lines;   // UTF-8
    int32_t LastIndex = -1;
    bool LastReset = false;
};

// Splits bytes into lines at CR, LF or CR LF (the last line needs no end)
// and decodes them: UTF-8 after a UTF-8 byte-order mark, else Windows-1252.
std::vector<std::string> SplitTextLines(const std::string& bytes);

void RegisterFileClasses();

} // namespace vk
