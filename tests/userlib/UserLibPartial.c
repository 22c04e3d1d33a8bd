/* Counts and names only: no step entry point, one name with a leading "_",
 * and more inputs than the component can use. */
#include "velmarok_userlib.h"

#define EXPORT __attribute__((visibility("default")))

EXPORT uint8_t _NumInputs(void) { return 200; }
EXPORT uint8_t NumOutputs(void) { return 1; }
