#pragma once

// Counts the X errors of the whole process, the plug-in's included, in place of Xlib's default
// handler, which ends the process at the first one
void countXErrors();
int xErrorCount();
