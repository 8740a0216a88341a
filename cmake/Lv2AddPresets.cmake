# cmake -DMANIFEST=<bundle>/manifest.ttl -DPRESETS=<presets>.ttl -P Lv2AddPresets.cmake
#
# Appends the presets to the manifest, replacing those an earlier run appended.

set(marker "# The factory bank\n")
file(READ "${MANIFEST}" manifest)
string(FIND "${manifest}" "${marker}" start)

if(start GREATER_EQUAL 0)
    string(SUBSTRING "${manifest}" 0 ${start} manifest)
endif()

file(READ "${PRESETS}" presets)
file(WRITE "${MANIFEST}" "${manifest}${marker}${presets}")
