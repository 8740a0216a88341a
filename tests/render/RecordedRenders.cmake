# The renderer's WAV files of a MIDI file of chords (chords.mid: chords of 3 to 6 notes, a bend
# and the mod wheel) through each factory preset, written into a folder named with umlauts,
# against the SHA-256 sums recorded in recorded-renders.txt: the Linux renderer and the Windows
# one under Wine must both give these bytes. (FLAC files hold the same samples, but the encoder's
# choices follow each C library's maths.) With RECORD set, writes the sums instead.
# cmake -DRENDER=PROGRAM [-DEMULATOR=COMMAND] -DSOURCE=FOLDER -DWORK=FOLDER [-DRECORD=1] -P RecordedRenders.cmake
string(RANDOM LENGTH 12 run)
set(folder "${WORK}/recorded-renders-${run}/Fürze für Größen")
file(MAKE_DIRECTORY "${folder}")

execute_process(COMMAND ${EMULATOR} "${RENDER}" --midi "${SOURCE}/chords.mid" --all-presets --out "${folder}/%s.wav"
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    file(REMOVE_RECURSE "${WORK}/recorded-renders-${run}")
    message(FATAL_ERROR "the renderer failed (${status}): ${errors}")
endif()

file(GLOB files RELATIVE "${folder}" "${folder}/*")
list(SORT files)
set(sums "")
foreach(name IN LISTS files)
    file(SHA256 "${folder}/${name}" sum)
    string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(REMOVE_RECURSE "${WORK}/recorded-renders-${run}")

if(RECORD)
    file(WRITE "${SOURCE}/recorded-renders.txt" "${sums}")
    return()
endif()

file(READ "${SOURCE}/recorded-renders.txt" recorded)
if(NOT sums STREQUAL recorded)
    message(FATAL_ERROR "the renders differ from the recorded ones:\nrecorded:\n${recorded}\nrendered:\n${sums}")
endif()
list(LENGTH files count)
message(STATUS "${count} files as recorded")
