/* tiny: the library the consumer tests build and link against. */
#ifndef TINY_H
#define TINY_H

/* The cube root of x; needs the C math library. */
double tiny_root(double x);

#endif
