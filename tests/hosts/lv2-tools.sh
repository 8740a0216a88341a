#!/usr/bin/env bash
# Checks the built LV2 bundle with Debian's LV2 tools, then plays it in a real LV2 host: jalv on
# a dummy JACK server, fed notes by jack_midiseq and recorded by jack_rec, and shown in jalv's
# generic interface (so the script runs under xvfb-run).
# Usage: lv2-tools.sh FOLDER_WITH_TUUTOMAT.LV2 MAKER_EMAIL
set -euo pipefail
. "$(dirname "$0")/../within.sh"
# sordi writes non-ASCII letters as \u escapes, which echo -e decodes only in a UTF-8 locale
export LC_ALL=C.UTF-8

# Without one of these the checks below would only wait out their bounds
missing=()
for tool in lv2ls lv2info lv2_validate lv2bench lv2file sordi jackd jack_lsp jack_connect jack_midiseq jack_rec jalv jalv.gtk3 sox stdbuf; do
    command -v "$tool" > /dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -ne 0 ]; then
    echo "missing: ${missing[*]} (scripts/deps.sh installs them; on Debian 13 the JACK tools are in jack-example-tools)" >&2
    exit 1
fi

folder=$(cd "$1" && pwd)
email=$2
bundle=$folder/Tuutomat.lv2
uri=https://velmovoro.com/plugins/tuutomat
export LV2_PATH=$folder:/usr/lib/lv2

work=$(mktemp -d)
pids=()
all_ended()
{
    local pid
    for pid in "${pids[@]}"; do ! kill -0 "$pid" 2>/dev/null || return 1; done
}
cleanup()
{
    exec 3>&- 2>/dev/null || true   # jalv's input ends, so that it is not left reading it
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done

    # What of JACK's programs has not ended on TERM a few seconds later is killed
    within 5 all_ended || true
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    stop_jack_server

    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../jack-server.sh"

failures=0
check() # DESCRIPTION COMMAND...
{
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# --- lv2ls and lv2info list an instrument with no audio inputs -----------------------------------
lv2ls > "$work/ls"
check "lv2ls lists $uri" grep -qx "$uri" "$work/ls"

lv2info "$uri" > "$work/info"
check "lv2info: Instrument Plugin" grep -Eq "^\s*Class:\s+Instrument Plugin$" "$work/info"
check "lv2info: name" grep -Eq "^\s*Name:\s+Tuutomat$" "$work/info"
check "lv2info: author e-mail" grep -Eq "^\s*Author Email:\s+mailto:$email$" "$work/info"
check "lv2info: author homepage" grep -Eq "^\s*Author Homepage:\s+https?://" "$work/info"

# Ports as "INDEX TYPE..." lines, from the blocks lv2info prints per port
awk '/^\tPort [0-9]+:/ { if (port != "") print port, types; port = $2; types = ""; next }
     port != "" && /^\t\t(Type:|  +http)/ { types = types " " $NF }
     END { if (port != "") print port, types }' "$work/info" > "$work/ports"
audio_in=$(grep AudioPort "$work/ports" | grep -c InputPort || true)
audio_out=$(grep AudioPort "$work/ports" | grep -c OutputPort || true)
check "no audio inputs (found $audio_in)" test "$audio_in" -eq 0
check "two audio outputs (found $audio_out)" test "$audio_out" -eq 2
check "a MIDI/atom input port" grep -Eq "AtomPort.*InputPort|InputPort.*AtomPort" "$work/ports"

# --- the twelve parameters in the Turtle: control ports and parameters, German labels, ranges ------
sordi "$bundle/dsp.ttl" > "$work/dsp.nt"

# The object of one triple (SUBJECT as N-Triples writes it), literals unquoted, \u escapes decoded
object()
{
    local line
    line=$(grep -F "$1 <$2> " "$work/dsp.nt" | head -n 1) || return 1
    line=${line#"$1 <$2> "}
    line=${line% .}
    line=${line%%^^*}
    line=${line#\"}
    line=${line%\"}
    echo -e "$line"
}

lv2=http://lv2plug.in/ns/lv2core#
# The port whose symbol is the ID (its blank node), and the same facts of both
port_of() { grep -F "<${lv2}symbol> \"$1\" ." "$work/dsp.nt" | awk '{ print $1 }'; } # ID
index=7 # after the wrapper's two audio outputs, event input and output, latency, free-wheeling, enabled
while read -r id label minimum maximum default; do
    parameter="<$uri:$id>"
    port=$(port_of "$id")
    check "$id is an lv2:Parameter" test "$(object "$parameter" http://www.w3.org/1999/02/22-rdf-syntax-ns#type)" = "<${lv2}Parameter>"
    check "$id is control input port $index" test "$(object "$port" "${lv2}index")" = "$index"
    check "$id's port is named $label" test "$(object "$port" "${lv2}name")" = "$label"
    check "$id is labelled $label" test "$(object "$parameter" http://www.w3.org/2000/01/rdf-schema#label)" = "$label"
    for subject in "$parameter" "$port"; do
        check "$id minimum $minimum" test "$(object "$subject" "${lv2}minimum")" = "$minimum"
        check "$id maximum $maximum" test "$(object "$subject" "${lv2}maximum")" = "$maximum"
        check "$id default $default" test "$(object "$subject" "${lv2}default")" = "$default"
    done
    index=$((index + 1))
done <<'TABLE'
type Typ 0 3 0
mode Spiel 0 1 0
pressure Druck 0 1 0.6
length Länge 0.2 8 3
flutter Flattern 0 1 0.4
wetness Feuchte 0 1 0.2
tension Spannung 0 1 0.5
cheeks Backen -1 1 0
sag Absacker 0 1 0.4
release Ausklang 0.01 2 0.15
cabin Kabine 0 1 0.15
gain Lautstärke -24 6 0
TABLE

# Hosts show each parameter once, as its port
properties=$(grep -cE "<$uri> <http://lv2plug.in/ns/ext/patch#(writable|readable)> " "$work/dsp.nt" || true)
check "no parameter is listed as a patch property too (found $properties)" test "$properties" -eq 0

# The choices' scale points carry their own values, as min and max do, on parameter and port
scale_points() # SUBJECT
{
    grep -F "$1 <${lv2}scalePoint> " "$work/dsp.nt" | awk '{ print $3 }' | while read -r node; do
        echo "$(object "$node" http://www.w3.org/1999/02/22-rdf-syntax-ns#value)=$(object "$node" http://www.w3.org/2000/01/rdf-schema#label)"
    done | sort | tr '\n' ' '
}
for subject in "<$uri:type>" "$(port_of type)"; do
    check "type scale points" test "$(scale_points "$subject")" = "0=Trompete 1=Knatterer 2=Schleicher 3=Feuchter "
done
for subject in "<$uri:mode>" "$(port_of mode)"; do
    check "mode scale points" test "$(scale_points "$subject")" = "0=Halten 1=Einmalig "
done
for id in type mode; do
    check "$id's port is an enumeration" grep -qF "$(port_of $id) <${lv2}portProperty> <${lv2}enumeration> ." "$work/dsp.nt"
done

# --- the preset, the version, and lv2_validate finding nothing ------------------------------------
check "lv2info: a preset is named Standard" grep -Pq "^\t *Standard$" "$work/info"
sordi "$bundle/manifest.ttl" > "$work/manifest.nt"
check "the manifest gives the version" grep -qF "<$uri> <${lv2}minorVersion> " "$work/manifest.nt"
# A preset with a description is a factory preset to hosts that tell them apart (Ardour)
undescribed=$(awk '$2 == "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>" && $3 == "<http://lv2plug.in/ns/ext/presets#Preset>" { preset[$1] = 1 }
                   $2 == "<http://www.w3.org/2000/01/rdf-schema#comment>" { described[$1] = 1 }
                   END { for (p in preset) if (! (p in described)) print p }' "$work/manifest.nt")
check "every preset has a description${undescribed:+, but not $undescribed}" test -z "$undescribed"
check "the release is 1.0.0" grep -qF "<http://usefulinc.com/ns/doap#revision> \"1.0.0\"" "$work/dsp.nt"

# Each error as "message | subject | predicate | object", blank nodes as _
(cd "$bundle" && lv2_validate manifest.ttl dsp.ttl ui.ttl) > "$work/validate" 2>&1 || true
awk '/^error: |^warning: / { if (entry != "") print entry; entry = $0; next }
     /^$/ { next }
     entry != "" && /^       / { sub (/^ +/, ""); if ($0 ~ /^b[0-9]+$/) $0 = "_"; entry = entry " | " $0; next }
     { if (entry != "") print entry; entry = "" }
     END { if (entry != "") print entry }' "$work/validate" > "$work/found"

# lv2core gives lv2:portProperty the domain lv2:Port, but hosts read lv2:enumeration on
# parameters too (JUCE's shows the choices' names only with it), so the choices keep it
cat > "$work/known" <<KNOWN
error: Subject not in domain <${lv2}Port> | $uri:mode | ${lv2}portProperty | ${lv2}enumeration
error: Subject not in domain <${lv2}Port> | $uri:type | ${lv2}portProperty | ${lv2}enumeration
KNOWN

unexpected=$(grep -vxF -f "$work/known" "$work/found" || true)
check "lv2_validate ran" grep -q "^Found [0-9]* errors\? among" "$work/validate"
check "lv2_validate finds nothing but the choices' lv2:enumeration" test -z "$unexpected"
[ -z "$unexpected" ] || { echo "unexpected lv2_validate output:"; echo "$unexpected"; }

# --- the simple tools, which give no longest block: lv2bench and lv2file run it -----------------
timeout 60 lv2bench -n 48000 "$uri" > "$work/bench" 2>&1 || true
check "lv2bench runs it" grep -qF " $uri" "$work/bench"
sox -n -r 48000 -c 1 "$work/silence.wav" trim 0 0.5
check "lv2file runs it with a factory preset and a port value" \
    timeout 60 lv2file -P Tuba -p gain:-3 -i "$work/silence.wav" -o "$work/lv2file.wav" "$uri"

# --- jalv on a dummy JACK server plays notes ------------------------------------------------------
check "the dummy JACK server runs" start_jack_server

# jalv reads commands from stdin and quits at its end: give it one that stays open
mkfifo "$work/jalv-input"
exec 3<>"$work/jalv-input"
# line-buffered, so that its answers can be read while it runs
stdbuf -oL jalv -n tuutomat "$uri" < "$work/jalv-input" > "$work/jalv.log" 2>&1 &
pids+=($!)
check "jalv runs the plug-in" wait_for_port tuutomat:in

# jalv lists the bundle's presets by name and loads one
echo presets >&3
check "jalv lists the factory presets" wait_for_line "(Nasser Lappen)" "$work/jalv.log"

# One second, looped: C4 for half a second, E4 from a quarter second
jack_midiseq notes 48000 0 60 24000 12000 64 24000 > "$work/midiseq.log" 2>&1 &
pids+=($!)
check "jack_midiseq runs" wait_for_port notes:out

peak() # WAV
{
    sox "$1" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }'
}

# jack_rec waits for the server's frames: a server that stops would hold it
jack_rec_for() # SECONDS WAV
{
    timeout 20 jack_rec -f "$2" -d "$1" tuutomat:audio_out_1 tuutomat:audio_out_2 > /dev/null 2>&1
}
jack_rec_for 0.5 "$work/before.wav"
jack_connect notes:out tuutomat:in
jack_rec_for 2 "$work/notes.wav"

before=$(peak "$work/before.wav")
played=$(peak "$work/notes.wav")
check "silent before the notes (peak $before)" awk "BEGIN { exit !($before == 0) }"
check "the recording of the notes is not silent (peak $played)" awk "BEGIN { exit !($played > 0.05) }"

# --- the host sees the parameters' real values, not 0 --------------------------------------------
# jalv's generic interface receives a patch:Set for each parameter when the plug-in starts,
# carrying its default, and when it starts from a saved state (here the factory preset "Tuba"
# in jalv's form of a saved state), the state's values

# "ID VALUE" for each parameter, from the last patch:Set the plug-in sent in a jalv dump
announced() # LOG
{
    awk -v prefix="<$uri:" '
        /^##? / { fromPlugin = /Plugin => UI/ }
        fromPlugin && /patch:property/ { id = $2; sub (prefix, "", id); sub (/>.*/, "", id) }
        fromPlugin && /patch:value/ && id != "" { v = $2; gsub (/"|\^\^.*/, "", v); value[id] = v; id = "" }
        END { for (id in value) print id, value[id] }' "$1" | sort
}

has_twelve() { [ "$(announced "$1" | wc -l)" -ge 12 ]; } # LOG

# Runs jalv with its generic interface until twelve values have come (at most 60 s), then ends it
announced_by_jalv() # NAME JALV-OPTIONS...
{
    local log=$work/$1.log
    shift
    stdbuf -oL jalv.gtk3 -g -d -n tuutomat-values "$@" "$uri" > "$log" 2>&1 &
    local pid=$!
    within 60 has_twelve "$log" || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    announced "$log"
}

# The same twelve numbers, to a float's precision
same_values() # FILE FILE
{
    join "$1" "$2" | awk 'function abs (x) { return x < 0 ? -x : x }
                          { n++; if (abs ($2 - $3) > 1e-6 * (1 + abs ($3))) bad = 1 }
                          END { exit (n == 12 && ! bad) ? 0 : 1 }'
}
not() { ! "$@"; }

for id in type mode pressure length flutter wetness tension cheeks sag release cabin gain; do
    echo "$id $(object "<$uri:$id>" "${lv2}default")"
done | sort > "$work/defaults"

mkdir "$work/saved"
cat > "$work/saved/manifest.ttl" <<TTL
@prefix lv2: <${lv2}> . @prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
<state.ttl> a pset:Preset ; lv2:appliesTo <$uri> ; rdfs:seeAlso <state.ttl> .
TTL
cat > "$work/saved/state.ttl" <<TTL
@prefix lv2: <${lv2}> . @prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
<> a pset:Preset ; lv2:appliesTo <$uri> ; state:state [
$(awk -v start="<$uri:factory-tuba>" -v key="<$uri:StateString>" '$0 == start { found = 1 } found && index ($0, key) { print; exit }' "$bundle/manifest.ttl")
] .
TTL

announced_by_jalv start > "$work/at-start"
check "at start jalv sees the twelve defaults: $(tr '\n' ' ' < "$work/at-start")" same_values "$work/at-start" "$work/defaults"
announced_by_jalv saved -l "$work/saved" > "$work/from-state"
check "from a saved state jalv sees twelve values" test "$(wc -l < "$work/from-state")" -eq 12
check "from a saved state jalv sees its values, not the defaults: $(tr '\n' ' ' < "$work/from-state")" \
    not same_values "$work/from-state" "$work/defaults"

# A crafted state whose text names a size of -1: jalv keeps running, at the defaults
mkdir "$work/crafted"
cp "$work/saved/manifest.ttl" "$work/crafted/"
sed -E 's/(StateString> ")[^"]*"/\1-1.AAAA"/' "$work/saved/state.ttl" > "$work/crafted/state.ttl"
announced_by_jalv crafted -l "$work/crafted" > "$work/from-crafted"
check "from a crafted state jalv runs on and sees the defaults: $(tr '\n' ' ' < "$work/from-crafted")" \
    same_values "$work/from-crafted" "$work/defaults"

echo
if [ "$failures" -ne 0 ]; then
    echo "$failures failed" >&2
    [ -s "$work/jalv.log" ] && { echo "jalv said:"; cat "$work/jalv.log"; } >&2
    exit 1
fi
echo "all LV2 tool checks passed"
