/* The least work any correct answer needs, as a yardstick for quarnix: a
 * process linked with GLib lists each search directory (taking an entry's
 * type from the listing), reads the package files of the answer byte by
 * byte, and prints one line.
 *
 * Usage: limit [--all] DIR... [-- FILE...]
 *   --all  read every regular *.qx entry of the listed directories
 *   FILE   a package file of the answer, read as well */
#include <dirent.h>
#include <glib.h>
#include <stdio.h>
#include <string.h>

static int ends_in_dotqx(const char *name) {
  size_t length = strlen(name);
  return length > 3 && memcmp(name + length - 3, ".qx", 3) == 0;
}

static unsigned long read_file(const char *path, GString *line) {
  FILE *file = fopen(path, "r");
  unsigned long bytes = 0;
  int c;
  if (!file) return 0;
  while ((c = getc_unlocked(file)) != EOF) {
    ++bytes;
    if (c == '\n') g_string_truncate(line, 0);
    else g_string_append_c(line, (char)c);
  }
  fclose(file);
  return bytes;
}

int main(int argc, char **argv) {
  int all = 0;
  int i = 1;
  unsigned long entries = 0, files = 0, bytes = 0;
  GString *line = g_string_new(NULL);
  GString *path = g_string_new(NULL);
  if (i < argc && strcmp(argv[i], "--all") == 0) {
    all = 1;
    ++i;
  }
  for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
    DIR *dir = opendir(argv[i]);
    struct dirent *entry;
    if (!dir) continue;
    while ((entry = readdir(dir)) != NULL) {
      if (!ends_in_dotqx(entry->d_name) || entry->d_type != DT_REG) continue;
      ++entries;
      if (!all) continue;
      g_string_printf(path, "%s/%s", argv[i], entry->d_name);
      bytes += read_file(path->str, line);
      ++files;
    }
    closedir(dir);
  }
  for (++i; i < argc; ++i) {
    bytes += read_file(argv[i], line);
    ++files;
  }
  printf("%lu entries, %lu files, %lu bytes\n", entries, files, bytes);
  g_string_free(line, TRUE);
  g_string_free(path, TRUE);
  return 0;
}
