// Records whose pin counts do not fit their class: every class of the
// program either refuses them with a stream error or can run, draw and save
// with the pins it then has. A class that indexes a pin the record did not
// give crashes here (and is caught reliably under the sanitizers).
#include "app/main/Program.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/ProjectHeader.h"
#include "core/Schaltung.h"
#include "hardware/framework/BT_Hardware.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace vk;

namespace {

std::vector<uint8_t> Save(const TIOBauteil& c, bool basePartOnly)
{
    TStream s;
    TWriter w(s);
    if (basePartOnly)
        c.TIOBauteil::SaveToStream(w);
    else
        c.SaveToStream(w);
    return s.bytes();
}

// The record of `real` with other pin counts: the base part of a plain
// component with those counts, then the class's own data unchanged.
std::vector<uint8_t> WithCounts(const TIOBauteil& real, int32_t inputs, int32_t outputs)
{
    const std::vector<uint8_t> whole = Save(real, false);
    const size_t base = Save(real, true).size();
    TIOBauteil plain;
    plain.X = real.X;
    plain.Y = real.Y;
    plain.SetInputCount(inputs);
    plain.SetOutputCount(outputs);
    plain.RuntimeAdjustable = real.RuntimeAdjustable;
    plain.Label = real.Label;
    std::vector<uint8_t> out = Save(plain, true);
    out.insert(out.end(), whole.begin() + std::ptrdiff_t(base), whole.end());
    return out;
}

class PinCountRecords : public ::testing::Test {
protected:
    void SetUp() override { RegisterAllClasses(); }
};

} // namespace

TEST_F(PinCountRecords, EveryClassRefusesOrSurvivesOtherCounts)
{
    QImage image(400, 300, QImage::Format_RGB32);
    int checked = 0, refused = 0;
    for (const std::string& name : RegisteredClassNames()) {
        std::unique_ptr<TBauteil> made = CreateObjectByName(name);
        auto* real = dynamic_cast<TIOBauteil*>(made.get());
        // Hardware components take their pins from the interface that
        // follows the counts; running one would reach for a device.
        if (!real || dynamic_cast<TBTHardware*>(real))
            continue;
        const int32_t in = real->InputCount, out = real->OutputCount;
        const std::pair<int32_t, int32_t> variants[] = {
            {in + 1, out}, {in - 1, out}, {in, out + 1}, {in, out - 1}, {0, 0}, {in + 7, out + 7}};
        for (auto [vi, vo] : variants) {
            if (vi < 0 || vo < 0 || (vi == in && vo == out))
                continue;
            SCOPED_TRACE(name + " " + std::to_string(vi) + "/" + std::to_string(vo));
            TStream s(WithCounts(*real, vi, vo), false);
            TReader r(s);
            std::unique_ptr<TBauteil> fresh = CreateObjectByName(name);
            auto& c = static_cast<TIOBauteil&>(*fresh);
            try {
                c.LoadFromStream(r, kCurrentVersion);
            } catch (const StreamError&) {
                ++refused;
                continue;
            }
            ++checked;
            EXPECT_TRUE(c.AcceptsPinCounts(c.InputCount, c.OutputCount));
            EXPECT_EQ(c.Inputs.size(), size_t(c.InputCount));
            EXPECT_EQ(c.Outputs.size(), size_t(c.OutputCount));
            c.NameInputs();
            c.NameOutputs();
            c.SimStart();
            c.Calculate();
            c.Calculate();
            c.SimStop();
            {
                QPainter painter(&image);
                TCanvas canvas(&painter);
                c.Paint(canvas);
            }
            (void)c.GetHintText();
            (void)Save(c, false);
        }
    }
    // The sweep reached both outcomes: it is not empty on either side.
    EXPECT_GT(refused, 100);
    EXPECT_GT(checked, 5);
}

TEST_F(PinCountRecords, DamagedIntegerOperationRecordIsAStreamError)
{
    // A project with one integer operation of 0 inputs and 1 output.
    const std::vector<uint8_t> file = {0x02, 0x00, 0x00, 0x2e, 0x00, 0x02, 0x01, 0x06, 0x08, 0x54, 0x42,
                                       0x54, 0x49, 0x6e, 0x74, 0x4f, 0x70, 0x02, 0x00, 0x02, 0x00, 0x02,
                                       0x00, 0x02, 0x00, 0x02, 0x01, 0x08, 0x08, 0x08, 0x08};
    ASSERT_EQ(file.size(), 31u);
    TStream s(file, true);
    TReader r(s);
    TPlatine sheet;
    try {
        const int version = ReadProjectHeader(r);
        sheet.LoadObjects(r, version);
        FAIL() << "no error";
    } catch (const StreamError& e) {
        EXPECT_NE(std::string(e.what()).find("do not fit"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(sheet.Plan.Components.empty());
}
