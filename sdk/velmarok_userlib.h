/*
 * velmarok_userlib.h - the interface of a user library for the "DLL import"
 * component (class TBTDLL), on x86-64 Linux.
 *
 * A user library is a shared object (ELF, x86-64). A project that names
 * "NAME.dll" loads "NAME.so" from the same folder. The component looks every
 * entry point up by the names below, and, when a name is missing, with a
 * leading underscore ("_Calculate"). Every entry point is optional; the
 * component calls only those it finds.
 *
 * Calling convention: all entry points use the platform's C convention
 * (System V AMD64), declared extern "C" when built as C++. The two families
 * of the interface keep their argument order:
 *   - the plain entry points (NumInputs, Calculate, ...) take arrays of
 *     80-bit extended values (vk_ext80, 10 bytes each, packed without gaps);
 *   - the C entry points, whose names have a "C" in front (CCalculate, ...),
 *     take arrays of 64-bit IEEE 754 doubles.
 *
 * Arrays: every value array has VK_USERLIB_CHANNELS (101) elements, indices
 * 0 to 100; an argument is the address of element 0. The component owns the
 * arrays; the library writes into them only during a call. The output arrays
 * are never cleared between calls: an output that is not written keeps its
 * last value.
 *
 * User values: a library may keep its settings in indices 0 to 99 of the
 * user array; all 101 are saved with the project. Index 100 holds the
 * component's number (the number behind "DLL" in its name) during SimStart,
 * SimStop, Calculate, Configure and their variants.
 *
 * Texts: CalculateEx and CCalculateEx receive an array of 101 pointers, each
 * to a buffer of VK_USERLIB_TEXT_SIZE (1001) bytes: up to 1000 8-bit
 * characters and a terminating zero. When the call begins, buffer i holds
 * the text of input i; what the library leaves in buffer i becomes the text
 * of output channel i.
 *
 * Channels: input channel i is the i-th input from the top of the symbol,
 * output channel i the i-th output from the top. At most 101 inputs and
 * 101 outputs are used; a larger count is taken as 101. Pin names are cut
 * to 10 characters. A name beginning with "$" makes a text pin, "|" marks
 * an edge input, "/" draws a bar over the name.
 *
 * Order of calls:
 *   after every load:  the counts (NumInputs, NumInputsEx, CNumInputsEx;
 *                      a later one overrides an earlier one; likewise the
 *                      outputs), InputName/GetInputName per input,
 *                      OutputName/GetOutputName per output, then
 *                      InitValues and CInitValues;
 *   at a run's start:  SimStart, then CSimStart;
 *   every step:        Calculate, CCalculate, CalculateEx, CCalculateEx
 *                      (each one the library has, in this order);
 *   at a run's stop:   SimStop, then CSimStop;
 *   dialog button:     Configure, then CConfigure.
 * Every call comes from the program's user-interface thread, never from two
 * threads at once. The dialog's OK loads the library again: keep settings in
 * the user values, not in the library's own variables.
 */
#ifndef VELMAROK_USERLIB_H
#define VELMAROK_USERLIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VK_USERLIB_CHANNELS 101
#define VK_USERLIB_TEXT_SIZE 1001
#define VK_USERLIB_NAME_SIZE 256

/* One x87 extended-precision value as stored: 64-bit mantissa with explicit
 * integer bit, then sign and 15-bit exponent, little-endian. On x86-64 it is
 * the first 10 bytes of a long double; use vk_ext80_get/vk_ext80_set. */
typedef struct vk_ext80 {
    uint8_t bytes[10];
} vk_ext80;

typedef vk_ext80 vk_ext_array[VK_USERLIB_CHANNELS];
typedef double vk_double_array[VK_USERLIB_CHANNELS];
/* The 101 text buffers: pointer i points at buffer i. */
typedef char* vk_text_array[VK_USERLIB_CHANNELS];

/* A name as InputName/OutputName return it: byte 0 the length, then up to
 * 255 characters. */
typedef uint8_t vk_short_name[VK_USERLIB_NAME_SIZE];

/* ---- pin counts (8 bits) ---- */
uint8_t NumInputs(void);
uint8_t NumOutputs(void);
uint8_t NumInputsEx(vk_ext80* user);
uint8_t NumOutputsEx(vk_ext80* user);
uint8_t CNumInputsEx(double* user);
uint8_t CNumOutputsEx(double* user);

/* ---- pin names ---- */
/* name: 256 bytes, byte 0 the length (a length-prefixed text). */
void InputName(int32_t channel, uint8_t* name);
void OutputName(int32_t channel, uint8_t* name);
/* name: 256 bytes for a zero-terminated text (at most 255 characters). */
void GetInputName(int32_t channel, char* name);
void GetOutputName(int32_t channel, char* name);

/* ---- start values, after every load ---- */
void InitValues(vk_ext80* out, vk_ext80* user);
void CInitValues(double* out, double* user);

/* ---- run ---- */
void SimStart(vk_ext80* in, vk_ext80* out, vk_ext80* user);
void CSimStart(double* in, double* out, double* user);
void SimStop(vk_ext80* in, vk_ext80* out, vk_ext80* user);
void CSimStop(double* in, double* out, double* user);
void Calculate(vk_ext80* in, vk_ext80* out, vk_ext80* user);
void CCalculate(double* in, double* out, double* user);
void CalculateEx(vk_ext80* in, vk_ext80* out, vk_ext80* user, char** texts);
void CCalculateEx(double* in, double* out, double* user, char** texts);

/* ---- the dialog's settings button ---- */
void Configure(vk_ext80* user);
void CConfigure(double* user);

#ifdef __cplusplus
}
#endif

/* Conversions between a stored value and a long double (x86-64 only). */
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <string.h>
static inline long double vk_ext80_get(const vk_ext80* v)
{
    long double x = 0;
    memcpy(&x, v->bytes, 10);
    return x;
}
static inline void vk_ext80_set(vk_ext80* v, long double x)
{
    memcpy(v->bytes, &x, 10);
}
#endif

#endif /* VELMAROK_USERLIB_H */
