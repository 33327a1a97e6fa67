/*
 * Wraps the hour by twelve, counting from one: 15.0 gives 3.
 */
#include "chime.h"

#include <math.h>

int chime_strikes(double hour) { return (int)lround(fmod(hour - 1.0, 12.0)) + 1; }
