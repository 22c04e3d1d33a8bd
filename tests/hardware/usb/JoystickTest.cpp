// The joystick and game-pad components against a scripted controller backend.
#include "core/Translation.h"
#include "hardware/usb/Io_joyst.h"
#include "hardware/usb/JoystickDevice.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vk;

namespace {

// One state per controller index. Read fails for an index out of range or a controller that is not
// present, and leaves s unchanged. It counts every call, whether it succeeds or not.
struct FakeControllers : TJoystickBackend {
    std::vector<TJoystickState> states;
    std::vector<bool> present;
    int reads = 0;
    int DeviceCount() override { return int(states.size()); }
    bool Read(int i, TJoystickState& s) override
    {
        ++reads;
        if (i < 0 || i >= int(states.size()) || !present[size_t(i)])
            return false;
        s = states[size_t(i)];
        return true;
    }
};

class JoystickTest : public ::testing::Test {
protected:
    JoystickTest()
    {
        auto f = std::make_unique<FakeControllers>();
        fake = f.get();
        fake->states.resize(2);
        fake->present = {true, true};
        // The backend takes ownership, so fake stays valid until the destructor replaces the
        // backend with nullptr.
        SetJoystickBackend(std::move(f));
    }
    ~JoystickTest() override { SetJoystickBackend(nullptr); }

    // A step after the poll interval has passed.
    static void PolledStep(TIOInterface& itf)
    {
        // 27 ms is more than the 25 ms poll interval, so the step reads the controller again.
        std::this_thread::sleep_for(std::chrono::milliseconds(27));
        itf.MachEsJetzt();
    }

    FakeControllers* fake;
};

} // namespace

TEST_F(JoystickTest, JoystickAxesAndButtons)
{
    TJoystick j;
    // Number 2 reads states[1]. CopyAddressToPorts must follow so that the ports take the number.
    j.BaseAddress = 2;
    j.CopyAddressToPorts();
    ASSERT_EQ(j.InputCount(), 7);
    ASSERT_EQ(j.OutputPinCount, 0);
    TJoystickState& s = fake->states[1];
    s.Axes[TJoystickState::X] = 32767;
    s.Axes[TJoystickState::Y] = 0;  // full forward
    s.Axes[TJoystickState::Z] = 65535;
    s.Buttons = 0b1001;
    j.SimStart();
    j.MachEsJetzt();  // within 25 ms of the start: nothing read yet
    EXPECT_EQ(j.GetInputValue(1), 0.0L);
    // X 32767 is just below the middle of 0 to 65535, so it reads near 0. Y 0 and Z 65535 both
    // read 100. Buttons 0b1001 set B0 and B3 to 5.
    PolledStep(j);
    EXPECT_NEAR(double(j.GetInputValue(0)), 0.0, 0.01);
    EXPECT_NEAR(double(j.GetInputValue(1)), 100.0, 1e-9);
    EXPECT_NEAR(double(j.GetInputValue(2)), 100.0, 1e-9);
    const double buttons[] = {5, 0, 0, 5};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(j.GetInputValue(3 + k), buttons[k]) << "B" << k;

    s.Axes[TJoystickState::X] = 32768;
    PolledStep(j);
    EXPECT_NEAR(double(j.GetInputValue(0)), 0.0, 0.01);
    // 32768 is just past the middle, so X is small but positive.
    EXPECT_GT(j.GetInputValue(0), 0.0L);
    j.SimStop();
}

TEST_F(JoystickTest, GamePadDirectionPadAxesAndButtonMask)
{
    TGamePad g;
    g.BaseAddress = 1;
    g.CopyAddressToPorts();
    ASSERT_EQ(g.InputCount(), 12);
    enum { X, Y, Z, U, V, R, PL, PR, PU, PD, POV, BTN };
    const struct {
        uint32_t pov;
        bool pl, pr, pu, pd;
        double degrees;
    } cases[] = {
        {0, false, false, true, false, 0},         {9000, false, true, false, false, 90},
        {18000, false, false, false, true, 180},   {27000, true, false, false, false, 270},
        {4500, false, false, false, false, 45},    {65535, false, false, false, false, 655.35},
    };
    g.SimStart();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.pov);
        // Pov is in hundredths of a degree. Each of the four cardinal values lights one pad, 4500
        // lights none, and 65535 lights none and shows as 655.35.
        fake->states[0].Pov = k.pov;
        PolledStep(g);
        EXPECT_EQ(g.GetInputValue(PL) > 2.5L, k.pl);
        EXPECT_EQ(g.GetInputValue(PR) > 2.5L, k.pr);
        EXPECT_EQ(g.GetInputValue(PU) > 2.5L, k.pu);
        EXPECT_EQ(g.GetInputValue(PD) > 2.5L, k.pd);
        EXPECT_NEAR(double(g.GetInputValue(POV)), k.degrees, 1e-9);
    }
    fake->states[0].Buttons = 0b101;  // buttons 1 and 3
    fake->states[0].Axes[TJoystickState::R] = 0;
    fake->states[0].Axes[TJoystickState::U] = 65535;
    PolledStep(g);
    // The button pin shows the mask 0b101 itself, which is 5.
    EXPECT_EQ(g.GetInputValue(BTN), 5.0L);
    EXPECT_NEAR(double(g.GetInputValue(R)), -100.0, 1e-9);
    EXPECT_NEAR(double(g.GetInputValue(U)), 100.0, 1e-9);
    g.SimStop();
}

TEST_F(JoystickTest, StepsWithinThePollIntervalReadTheControllerOnce)
{
    TGamePad g;
    g.BaseAddress = 1;
    g.CopyAddressToPorts();
    g.SimStart();
    std::this_thread::sleep_for(std::chrono::milliseconds(27));
    const int before = fake->reads;
    g.MachEsJetzt();
    g.MachEsJetzt();
    // The first step reads each of the three ports once. The second step falls within the interval
    // and reads nothing.
    EXPECT_EQ(fake->reads - before, 3) << "one read for each of the three ports";
    g.SimStop();
}

TEST_F(JoystickTest, AMissingOrVanishedControllerLeavesThePinsAndTheRunGoesOn)
{
    TJoystick j;
    j.BaseAddress = 1;
    j.CopyAddressToPorts();
    fake->states[0].Buttons = 1;
    j.SimStart();
    PolledStep(j);
    EXPECT_EQ(j.GetInputValue(3), 5.0L);
    // From now on Read fails, and the pins keep their last values.
    fake->present[0] = false;  // unplugged
    fake->states[0].Buttons = 0;
    PolledStep(j);
    EXPECT_EQ(j.GetInputValue(3), 5.0L);
    j.SimStop();

    // Absent at the start: the ports stay idle for the whole run, and a
    // wired pin keeps what it showed.
    j.SetInputUsed(3, true);
    // 0 chooses no controller, controller 1 is absent at the start, and 3 lies beyond the two
    // states. present is set again after the start to show that nothing reads the controller
    // later.
    for (int number : {0, 1, 3}) {
        SCOPED_TRACE(number);
        j.BaseAddress = number;
        j.CopyAddressToPorts();
        j.SimStart();
        fake->present[0] = true;
        const int before = fake->reads;
        PolledStep(j);
        EXPECT_EQ(fake->reads, before);
        EXPECT_EQ(j.GetInputValue(3), 5.0L);
        j.SimStop();
        fake->present[0] = false;
    }
}

TEST(JoystickDevice, HatAndAxisScaling)
{
    const struct {
        int x, y;
        uint32_t pov;
    } hats[] = {{0, 0, 65535}, {0, -1, 0}, {1, -1, 4500}, {1, 0, 9000},
                {1, 1, 13500}, {0, 1, 18000}, {-1, 1, 22500}, {-1, 0, 27000}, {-1, -1, 31500}};
    for (const auto& h : hats)
        EXPECT_EQ(PovOfHat(h.x, h.y), h.pov) << h.x << "," << h.y;
    EXPECT_EQ(ScaleAxis(-32768, -32768, 32767), 0);
    EXPECT_EQ(ScaleAxis(32767, -32768, 32767), 65535);
    // 0 to 255 is scaled by 65535 / 255 = 257, so 128 gives 32896. 300 lies past the maximum and
    // ends at 65535.
    EXPECT_EQ(ScaleAxis(128, 0, 255), 32896);
    EXPECT_EQ(ScaleAxis(300, 0, 255), 65535);
    EXPECT_EQ(ScaleAxis(5, 0, 0), 32767) << "an axis without a range stays centred";
}
