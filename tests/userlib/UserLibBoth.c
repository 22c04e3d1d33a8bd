/* Plain and C entry points side by side, for the order and conversion rules. */
#include "velmarok_userlib.h"

#include <string.h>

#define EXPORT __attribute__((visibility("default")))

EXPORT uint8_t NumInputs(void) { return 1; }
/* Overrides NumInputs: the count follows user value 9 (2 unless set). */
EXPORT uint8_t NumInputsEx(vk_ext80* user)
{
    const long double n = vk_ext80_get(&user[9]);
    return n > 0 ? (uint8_t)n : 2;
}
EXPORT uint8_t NumOutputs(void) { return 3; }

EXPORT void InputName(int32_t channel, uint8_t* name)
{
    const char* text = channel == 0 ? "FIRSTINPUT12" : "PLAIN";
    name[0] = (uint8_t)strlen(text);
    memcpy(name + 1, text, strlen(text));
}

/* Wins over InputName for channel 1 only by writing a different name. */
EXPORT void GetInputName(int32_t channel, char* name)
{
    strcpy(name, channel == 0 ? "FIRSTINPUT12" : "$TXT");
}

EXPORT void OutputName(int32_t channel, uint8_t* name)
{
    static const char* const names[] = {"TOP", "MIDDLE", "BOTTOMOUTPUT"};
    const char* text = names[channel];
    name[0] = (uint8_t)strlen(text);
    memcpy(name + 1, text, strlen(text));
}

/* Records what user value 100 held at load time. */
EXPORT void InitValues(vk_ext80* out, vk_ext80* user)
{
    (void)out;
    vk_ext80_set(&user[1], vk_ext80_get(&user[100]));
    vk_ext80_set(&user[0], 7);
}

EXPORT void Calculate(vk_ext80* in, vk_ext80* out, vk_ext80* user)
{
    vk_ext80_set(&out[0], 10);
    vk_ext80_set(&out[1], 20);
    vk_ext80_set(&out[2], 30);
    vk_ext80_set(&user[2], vk_ext80_get(&in[0]));
    vk_ext80_set(&user[3], vk_ext80_get(&user[100]));
}

/* Writes channels 0 and 1 only: channel 2 keeps the double array's value. */
EXPORT void CCalculate(double* in, double* out, double* user)
{
    out[0] = in[0] + 1;
    out[1] = user[0];
    user[4] = user[4] + 1;
}

EXPORT void Configure(vk_ext80* user)
{
    vk_ext80_set(&user[5], vk_ext80_get(&user[100]) + 1000);
}
