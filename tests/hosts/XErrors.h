#pragma once

// The display as the tests see it, beside the plug-in's and the host's own connections

// Counts the X errors of the whole process, the plug-in's included, in place of Xlib's default
// handler, which ends the process at the first one
void countXErrors();
int xErrorCount();

// Whether the window and a window inside it (the plug-in's own) are mapped and viewable
bool showsAWindowInside (unsigned long window);
