/* chime: the library whose package file the writer test installs. */
#ifndef CHIME_H
#define CHIME_H

/* The number of strikes of a clock at the given hour (1 to 12), computed
   with the C math library. */
int chime_strikes(double hour);

#endif
