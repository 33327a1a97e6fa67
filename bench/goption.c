/* The floor for "quarnix --version": a minimal program that links GLib,
 * creates a GOptionContext, parses its (empty) command line and prints a
 * version. */
#include <glib.h>
#include <stdio.h>

int main(int argc, char **argv) {
  GOptionContext *context = g_option_context_new(NULL);
  GError *error = NULL;
  if (!g_option_context_parse(context, &argc, &argv, &error)) {
    fprintf(stderr, "%s\n", error->message);
    return 1;
  }
  printf("0.28\n");
  g_option_context_free(context);
  return 0;
}
