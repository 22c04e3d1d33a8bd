/*
 * An example user library: adds two inputs, counts its steps and turns a
 * text into capitals. Build it with the project's CMake (target
 * UserLibExample) or by hand:
 *   cc -shared -fPIC -O2 -I sdk -o UserLibExample.so sdk/example/userlib_example.c
 * and pick UserLibExample.so in the "DLL import" component's dialog.
 *
 * Inputs, from the top:   A, B, $IN (a text pin)
 * Outputs, from the top:  SUM = A + B, STEPS = steps since the run started,
 *                         $UP = the text of $IN in capitals
 * User value 0 counts the steps; it is saved with the project.
 */
#include "velmarok_userlib.h"

#include <ctype.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static const char* const input_names[] = {"A", "B", "$IN"};
static const char* const output_names[] = {"SUM", "STEPS", "$UP"};

EXPORT uint8_t NumInputs(void) { return 3; }
EXPORT uint8_t NumOutputs(void) { return 3; }

EXPORT void GetInputName(int32_t channel, char* name)
{
    if (channel >= 0 && channel < 3)
        strcpy(name, input_names[channel]);
}

EXPORT void GetOutputName(int32_t channel, char* name)
{
    if (channel >= 0 && channel < 3)
        strcpy(name, output_names[channel]);
}

EXPORT void InitValues(vk_ext80* out, vk_ext80* user)
{
    (void)out;
    vk_ext80_set(&user[0], 0);
}

EXPORT void SimStart(vk_ext80* in, vk_ext80* out, vk_ext80* user)
{
    (void)in;
    vk_ext80_set(&user[0], 0);
    vk_ext80_set(&out[1], 0);
}

EXPORT void CalculateEx(vk_ext80* in, vk_ext80* out, vk_ext80* user, char** texts)
{
    const long double steps = vk_ext80_get(&user[0]) + 1;
    vk_ext80_set(&user[0], steps);
    vk_ext80_set(&out[0], vk_ext80_get(&in[0]) + vk_ext80_get(&in[1]));
    vk_ext80_set(&out[1], steps);
    /* Buffers 0 and 1 still hold the texts of A and B: the number pins
     * SUM and STEPS take their values, so their texts are cleared. */
    texts[0][0] = 0;
    texts[1][0] = 0;
    /* Buffer 2 came in with the text of $IN and goes out as that of $UP. */
    for (char* c = texts[2]; *c; ++c)
        *c = (char)toupper((unsigned char)*c);
}
