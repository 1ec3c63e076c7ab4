/*
 * Writes the caption, a blank line and the text to the stream picked by kind; an unknown kind is
 * reported and uses standard error.
 */
#include "platform/TextDialog.h"

#include <cstdio>

int TextDialogShow(const char *caption, const char *text, int kind) {
  FILE *to = stderr;
  switch (kind) {
    case TEXT_DIALOG_ERROR:
      to = stderr;
      break;
    case TEXT_DIALOG_HELP:
      to = stdout;
      break;
    default:
      fprintf(stderr, "TextDialogShow: unknown kind %d\n", kind);
      break;
  }
  if (caption && caption[0]) fprintf(to, "%s\n\n", caption);
  if (text) fputs(text, to);
  fflush(to);
  return 1;
}
