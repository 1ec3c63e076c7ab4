// The platform's modal text box for the fatal-error and help dialogs. On
// Linux it writes the text and returns at once: it never waits for a person,
// so a run without a display cannot hang in it.
#pragma once

enum {
  TEXT_DIALOG_ERROR = 0,  // caption and text to standard error
  TEXT_DIALOG_HELP = 1    // caption and text to standard output
};

// Shows caption (a line of its own) and text; returns 1, as pressing "OK".
int TextDialogShow(const char *caption, const char *text, int kind);
