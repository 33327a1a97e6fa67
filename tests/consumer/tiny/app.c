/* Prints the greeting that tiny's compiler flags define and a result of the
   library, proving both the compiler and the linker flags arrived. */
#include <stdio.h>
#include <tiny.h>

#ifndef TINY_GREETING
#error "the compiler flags of tiny are missing"
#endif

int main(void) {
  printf("%s %.0f\n", TINY_GREETING, tiny_root(125.0));
  return 0;
}
