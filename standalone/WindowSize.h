#pragma once

// Restores the editor's size that the last run of the app left in its settings, and keeps it
// there from now on. Call it once the framework's window exists.
void rememberWindowSize();
