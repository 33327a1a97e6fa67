/*
 * Passes x straight to cbrt, so negative numbers work too.
 */
#include "tiny.h"

#include <math.h>

double tiny_root(double x) { return cbrt(x); }
