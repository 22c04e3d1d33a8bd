#pragma once
// Small components and byte helpers shared by the sheet tests.
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/Makro.h"
#include "core/PanelSeam.h"
#include "core/Schaltung.h"
#include "platform/Filer.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace vktest {

using Bytes = std::vector<uint8_t>;

// A gate with 2 inputs and 1 output whose dialog sets a label and inverts
// its first input, as a user would.
class TTestGate : public vk::TIOBauteil {
    VK_CLASS(TTestGate)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetInputCount(2);
        SetOutputCount(1);
        Prefix = "G";
        HasDialog = true;
    }
    std::string GetDefaultName() const override { return "Gate"; }
    int EditProperties() override
    {
        SetLabel("Edited");
        In(0).Inverted = true;
        return 1;
    }
};

// Another class, to see that numbering and multi-edit keep classes apart.
class TTestLamp : public vk::TIOBauteil {
    VK_CLASS(TTestLamp)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetInputCount(1);
        Prefix = "L";
        HasDialog = true;
    }
    std::string GetDefaultName() const override { return "Lamp"; }
};

inline void RegisterTestClasses()
{
    vk::RegisterCoreClasses();
    vk::RegisterClass<TTestGate>();
    vk::RegisterClass<TTestLamp>();
}

// Byte builders that follow the value encoding by hand, independent of TWriter.
inline Bytes B(std::initializer_list<int> v)
{
    Bytes out;
    for (int x : v)
        out.push_back(uint8_t(x));
    return out;
}
inline Bytes Str(const std::string& s)
{
    Bytes out{6, uint8_t(s.size())};
    out.insert(out.end(), s.begin(), s.end());
    return out;
}
inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The print settings at their defaults.
inline Bytes DefaultTrailer()
{
    return B({0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x78, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00,
              0x00, 0x00, 0x80, 0xFE, 0x3F, 0x06, 0x00, 0x09, 0x09, 0x08, 0x02, 0xFF, 0x02, 0x00, 0x02, 0x00});
}

template <class T>
T& Add(vk::TPlatine& sheet, int x, int y)
{
    auto obj = vk::MakeObject<T>();
    obj->X = x;
    obj->Y = y;
    obj->UpdateLayout();
    return static_cast<T&>(sheet.AddObject(std::move(obj)));
}

inline Bytes Save(vk::TPlatine& sheet, bool file, bool selectedOnly = false)
{
    vk::TStream s(file);
    vk::TWriter w(s);
    sheet.SaveObjects(w, selectedOnly);
    return s.bytes();
}

inline void Load(vk::TPlatine& sheet, const Bytes& bytes, bool file, int version = vk::kCurrentVersion)
{
    vk::TStream s(bytes, file);
    vk::TReader r(s);
    sheet.LoadObjects(r, version);
}

template <class T>
std::vector<T*> All(const vk::TPlatine& sheet)
{
    std::vector<T*> out;
    for (const auto& o : sheet.Objects)
        if (auto* t = dynamic_cast<T*>(o.get()))
            out.push_back(t);
    return out;
}

// A panel side standing in for the panel window while it is alive: it
// records what the sheet asks and answers through the settable parts.
struct TRecordingPanelSeam : vk::TPanelSeam {
    TRecordingPanelSeam() { vk::SetPanelSeam(this); }
    ~TRecordingPanelSeam() override { vk::SetPanelSeam(nullptr); }

    void SetElementName(vk::TIOBauteil& c, const std::string& n) override { Names.emplace_back(&c, n); }
    void SelectPanelPart(vk::TIOBauteil& c, bool v) override { Selected.emplace_back(&c, v); }
    bool ElementInfo(vk::TIOBauteil&, std::string&, std::string&, bool&) override { return false; }
    void FillPanelRecord(vk::TMakro& m, vk::TMacroPanelRecord& r) override
    {
        if (Fill)
            Fill(r);
    }
    void ApplyPanelRecord(vk::TMakro&, const vk::TMacroPanelRecord& r, bool fileStream) override
    {
        Applied.push_back(r);
        AppliedFromFile = fileStream;
    }
    void WriteDesignerSection(vk::TMakro&, vk::TWriter& w) override
    {
        if (Section.empty())
            vk::WriteEmptyDesignerSection(w);
        else
            w.WriteString(Section);
    }
    void ReadDesignerSection(vk::TMakro&, vk::TReader& r, int version) override
    {
        if (Section.empty())
            vk::ReadEmptyDesignerSection(r, version);
        else
            ReadSection = r.ReadString();
    }
    void SetPanelCaption(vk::TMakro&, const std::string& c) override { Captions.push_back(c); }

    std::vector<std::pair<vk::TIOBauteil*, std::string>> Names;
    std::vector<std::pair<vk::TIOBauteil*, bool>> Selected;
    std::function<void(vk::TMacroPanelRecord&)> Fill;
    std::vector<vk::TMacroPanelRecord> Applied;
    bool AppliedFromFile = false;
    std::string Section;       // written as one string instead of the empty section
    std::string ReadSection;
    std::vector<std::string> Captions;
};

} // namespace vktest
