# cmake -DBUNDLE=<folder of Tuutomat.lv2> -P Lv2Data.cmake
#
# Mends the Turtle that JUCE 7.0.5 writes into the LV2 bundle after every link, so that hosts
# read it right and lv2_validate finds nothing in it. Keeps the URI, the parameters and their
# order, and is idempotent.

# Turtle is full of semicolons, which CMake's lists split on, and of brackets, inside which
# they do not: a Turtle text as a list of its blocks (split at empty lines), and back
function(tuutomat_turtle_blocks variable ttl)
    string(REPLACE ";" "<semicolon>" ttl "${ttl}")
    string(REPLACE "[" "<open>" ttl "${ttl}")
    string(REPLACE "]" "<close>" ttl "${ttl}")
    string(REPLACE "\n\n" ";" blocks "${ttl}")
    set(${variable} "${blocks}" PARENT_SCOPE)
endfunction()

function(tuutomat_turtle_text variable blocks)
    list(JOIN blocks "\n\n" ttl)
    string(REPLACE "<semicolon>" ";" ttl "${ttl}")
    string(REPLACE "<open>" "[" ttl "${ttl}")
    string(REPLACE "<close>" "]" ttl "${ttl}")
    set(${variable} "${ttl}" PARENT_SCOPE)
endfunction()

# JUCE writes the scale points of a choice parameter with normalised values (0, 0.333333,
# 0.666667, 1) while it gives the parameter its plain range (0 to 3), so hosts label the choices
# wrongly and set the wrong one from their lists. Gives the k-th scale point of such a parameter
# the plain value minimum + k. Leaves every other parameter alone.
function(tuutomat_mend_scale_points variable)
    tuutomat_turtle_blocks(blocks "${${variable}}")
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

    tuutomat_turtle_text(ttl "${fixed}")
    set(${variable} "${ttl}" PARENT_SCOPE)
endfunction()

# Hosts that show only ports (Ardour) see no value of a parameter that is a patch property
# alone. Gives every parameter a control input port after JUCE's ports, in parameter order, with
# the parameter's local name as its symbol and its label, range and scale points; the plug-in's
# entry point (processor/Lv2StateGuard.cpp) serves them. The properties stay defined, and the
# plug-in still takes them, but are no longer listed as writable or readable, so that hosts show
# each parameter once.
function(tuutomat_add_parameter_ports variable)
    set(ttl "${${variable}}")

    if(ttl MATCHES "lv2:symbol \"type\"")
        return()
    endif()

    string(REGEX MATCHALL "lv2:index [0-9]+" indices "${ttl}")
    list(LENGTH indices index)

    tuutomat_turtle_blocks(blocks "${ttl}")
    set(ports "")

    foreach(block IN LISTS blocks)
        if(block MATCHES "^plug:([A-Za-z0-9_]+)\n\ta lv2:Parameter <semicolon>\n(.*) [.]$")
            set(symbol ${CMAKE_MATCH_1})
            set(body "${CMAKE_MATCH_2}")
            string(REPLACE "\trdfs:range atom:Float <semicolon>\n" "" body "${body}")
            string(REGEX REPLACE "^\trdfs:label " "\tlv2:name " body "${body}")
            string(REPLACE "lv2:portProperty lv2:enumeration" "lv2:portProperty lv2:enumeration , lv2:integer" body "${body}")
            string(REPLACE "\n" "\n\t" body "${body}")
            string(APPEND ports " , <open>\n\t\ta lv2:InputPort , lv2:ControlPort <semicolon>\n"
                                "\t\tlv2:index ${index} <semicolon>\n\t\tlv2:symbol \"${symbol}\" <semicolon>\n"
                                "\t${body} <semicolon>\n\t<close>")
            math(EXPR index "${index} + 1")
        endif()
    endforeach()

    tuutomat_turtle_text(ports "${ports}")
    string(REPLACE "\t] ;\n\topts:supportedOption" "\t]${ports} ;\n\topts:supportedOption" ttl "${ttl}")
    string(REGEX REPLACE "\tpatch:(writable|readable)\n(\t\tplug:[A-Za-z0-9_]+ [,;]\n)+" "" ttl "${ttl}")
    set(${variable} "${ttl}" PARENT_SCOPE)
endfunction()

# --- dsp.ttl: the plug-in and its parameters ---------------------------------------------------
file(READ "${BUNDLE}/dsp.ttl" dsp)
tuutomat_mend_scale_points(dsp)
tuutomat_add_parameter_ports(dsp)

# The entry point gives the wrapper a maximum block length where the host names none
string(REPLACE "\tlv2:optionalFeature\n\t\tlv2:hardRTCapable ;\n\tlv2:extensionData\n\t\tstate:interface ;\n\tlv2:requiredFeature\n\t\turid:map ,\n\t\topts:options ,\n\t\tbufs:boundedBlockLength ;\n"
               "\tlv2:optionalFeature\n\t\tlv2:hardRTCapable ,\n\t\topts:options ,\n\t\tbufs:boundedBlockLength ;\n\tlv2:extensionData\n\t\tstate:interface ;\n\tlv2:requiredFeature\n\t\turid:map ;\n"
               dsp "${dsp}")

# The maintainer and the release are doap:Project properties; lv2core does not make a plug-in one
if(NOT dsp MATCHES "a doap:Project")
    string(REPLACE "\tdoap:name " "\ta doap:Project ;\n\tdoap:name " dsp "${dsp}")
endif()

string(REGEX MATCH "lv2:minorVersion ([0-9]+) ;\n\tlv2:microVersion ([0-9]+) ;" version "${dsp}")
set(minor_version ${CMAKE_MATCH_1})
set(micro_version ${CMAKE_MATCH_2})
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

# --- ui.ttl: the editor ------------------------------------------------------------------------
# JUCE lists ui:noUserResize among the extension data (it is a feature) and opts:interface among
# the features (it is extension data, listed there too)
file(READ "${BUNDLE}/ui.ttl" ui)
string(REPLACE "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;"
               "\t\topts:interface ,\n\t\tui:resize ;" ui "${ui}")
string(REPLACE " ,\n\t\topts:interface ,\n\t\topts:options ;" " ,\n\t\topts:options ;" ui "${ui}")
file(WRITE "${BUNDLE}/ui.ttl" "${ui}")

# --- manifest.ttl: what hosts read first ---------------------------------------------------------
file(READ "${BUNDLE}/manifest.ttl" manifest)

# Hosts take the version from the manifest only
if(version AND NOT manifest MATCHES "lv2:minorVersion")
    string(REPLACE "\ta lv2:Plugin ;\n"
                   "\ta lv2:Plugin ;\n\tlv2:minorVersion ${minor_version} ;\n\tlv2:microVersion ${micro_version} ;\n"
                   manifest "${manifest}")
endif()

# JUCE lists each program as a preset that only names its number; the factory bank adds the same
# programs as presets that carry all their values (Lv2AddPresets.cmake)
string(REGEX REPLACE "<[^>\n]+:preset[0-9]+>\n\ta pset:Preset ;\n[^\n]*\n[^\n]*\n[^\n]*:Program> \"[0-9]+\"\\^\\^xsd:int ; \\] \\.\n\n?"
       "" manifest "${manifest}")
file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")
