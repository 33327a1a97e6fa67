/* spin: a static library that needs the C math library. atan is one of the
   functions glibc picks an implementation of at run time, which the static
   archive of libm cannot do in a program that loads the shared C library. */
#include <math.h>

double spin_angle(double y, double x) { return atan(y / x) * 4.0; }
