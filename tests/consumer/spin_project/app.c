/* Prints pi from the spin library, linked statically against it. */
#include <stdio.h>

double spin_angle(double y, double x);

int main(int argc, char **argv) {
  (void)argv;
  /* The arguments come from the run, so the call is not folded away. */
  printf("%.5f\n", spin_angle((double)argc, (double)argc));
  return 0;
}
