#pragma once

namespace tuut
{
    // The framework's standalone shell reads its settings file with parsers that crash, hang or
    // abort on some files (deep nesting, entities, a saved state whose size is negative), and
    // would overwrite a file it cannot read at the next save. So before the shell starts, a
    // settings file it cannot use is moved aside under a name that says so, and the app starts
    // with its default settings; stderr tells where the file went. Nothing is deleted.
    void setAsideUnusableSettingsFile();
}
