# cmake -DMANIFEST=<bundle>/manifest.ttl -DPRESETS=<presets>.ttl -P Lv2AddPresets.cmake
#
# Appends the presets to the manifest, replacing those an earlier run appended, and marks every
# preset in it as one of the bundle's own.

set(marker "# The factory bank\n")
file(READ "${MANIFEST}" manifest)
string(FIND "${manifest}" "${marker}" start)

if(start GREATER_EQUAL 0)
    string(SUBSTRING "${manifest}" 0 ${start} manifest)
endif()

file(READ "${PRESETS}" presets)
string(APPEND manifest "${marker}${presets}")

# Hosts that tell factory presets from the user's own by a description (Ardour does) would
# otherwise list these as the user's and offer to delete them, rewriting the installed manifest
set(comment "\trdfs:comment \"Ein Klang aus der Werksbank von Tuutomat.\" ;\n")
string(REPLACE "\ta pset:Preset ;\n${comment}" "\ta pset:Preset ;\n" manifest "${manifest}")
string(REPLACE "\ta pset:Preset ;\n" "\ta pset:Preset ;\n${comment}" manifest "${manifest}")

file(WRITE "${MANIFEST}" "${manifest}")
