#pragma once
// Game controllers as the joystick and game-pad drivers see them: a count of
// controllers and the state of controller i (0-based), axes scaled to
// 0..65535, the direction pad in hundredths of a degree (65535 centred) and
// the buttons as a mask (bit k = button k+1). The system backend reads the
// input event devices; tests install one of their own.
#include <cstdint>
#include <memory>

namespace vk {

struct TJoystickState {
    enum TAxis { X, Y, Z, R, U, V, AxisCount };
    uint16_t Axes[AxisCount] = {32767, 32767, 32767, 32767, 32767, 32767};
    uint32_t Pov = 65535;
    uint32_t Buttons = 0;
};

class TJoystickBackend {
public:
    virtual ~TJoystickBackend() = default;
    virtual int DeviceCount() = 0;
    // False when controller i cannot be read (absent, unplugged).
    virtual bool Read(int i, TJoystickState& state) = 0;
};

// The backend in use; the system one unless a test installed another.
TJoystickBackend& JoystickBackend();
// Installs a backend; null restores the system one.
void SetJoystickBackend(std::unique_ptr<TJoystickBackend> backend);

// The direction pad from the hat axes (-1, 0, 1 each; y -1 is up).
uint32_t PovOfHat(int x, int y);
// A value in min..max onto 0..65535.
uint16_t ScaleAxis(int value, int min, int max);

} // namespace vk
