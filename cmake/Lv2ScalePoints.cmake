# cmake -DTTL=<bundle>/dsp.ttl -P Lv2ScalePoints.cmake
#
# JUCE 7.0.5 writes the scale points of a choice parameter with normalised values (0, 0.333333,
# 0.666667, 1) while it gives the parameter its plain range (0 to 3), so hosts label the choices
# wrongly and set the wrong one from their lists. Gives the k-th scale point of such a parameter
# the plain value minimum + k. Leaves every other parameter alone, and is idempotent.

file(READ "${TTL}" ttl)

# Turtle is full of semicolons, which CMake's lists split on, and of brackets, inside which they
# do not
string(REPLACE ";" "<semicolon>" ttl "${ttl}")
string(REPLACE "[" "<open>" ttl "${ttl}")
string(REPLACE "]" "<close>" ttl "${ttl}")
string(REPLACE "\n\n" ";" blocks "${ttl}")

set(fixed "")

foreach(block IN LISTS blocks)
    if(block MATCHES "lv2:scalePoint"
       AND block MATCHES "lv2:minimum (-?[0-9]+)[ \t]"
       AND block MATCHES "lv2:maximum (-?[0-9]+)[ \t]")
        string(REGEX MATCH "lv2:minimum (-?[0-9]+)[ \t]" unused "${block}")
        set(minimum ${CMAKE_MATCH_1})
        string(REGEX MATCH "lv2:maximum (-?[0-9]+)[ \t]" unused "${block}")
        set(maximum ${CMAKE_MATCH_1})

        string(REPLACE "rdf:value " ";" pieces "${block}")
        list(LENGTH pieces count)
        math(EXPR points "${count} - 1")
        math(EXPR choices "${maximum} - ${minimum} + 1")

        if(points EQUAL choices)
            list(POP_FRONT pieces block)
            set(value ${minimum})

            foreach(piece IN LISTS pieces)
                string(REGEX REPLACE "^[-0-9.eE+]+" "" rest "${piece}")
                string(APPEND block "rdf:value ${value}${rest}")
                math(EXPR value "${value} + 1")
            endforeach()
        endif()
    endif()

    list(APPEND fixed "${block}")
endforeach()

list(JOIN fixed "\n\n" ttl)
string(REPLACE "<semicolon>" ";" ttl "${ttl}")
string(REPLACE "<open>" "[" ttl "${ttl}")
string(REPLACE "<close>" "]" ttl "${ttl}")
file(WRITE "${TTL}" "${ttl}")
