/* Built against the installed chime with the flags of its package file:
   the include directory, the install interface's definitions (and not the
   build interface's), the library, and tiny through chime's Requires. */
#include <chime.h>
#include <stdio.h>

#ifndef CHIME_INSTALLED
#error "the install interface's definition is missing"
#endif
#ifdef CHIME_IN_BUILD_TREE
#error "the build interface's definition was installed"
#endif

int main(void) {
  printf("%s %d %.0f\n", CHIME_GREETING, chime_strikes(15.0), tiny_root(27.0));
  return 0;
}
