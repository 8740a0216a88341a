#pragma once

namespace tuut
{
// The framework's texts in German (its menus, the audio settings, the file chooser, its alerts),
// for all of the app
void useGermanTexts();
}
