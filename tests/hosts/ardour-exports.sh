#!/usr/bin/env bash
# Exports a small Ardour 7 session N times in a row with ardour7-export and counts the exports that
# did not finish within a bound. The session is one MIDI track: a Lua note generator (a note every
# half second) in front of the LV2 instrument, ten seconds long. Run by hand; needs Debian's
# ardour package (ardour7-lua, ardour7-export).
# Usage: ardour-exports.sh FOLDER_WITH_THE_LV2_BUNDLE [COUNT=100] [URI=Tuutomat's] [BOUND_SECONDS=60]
set -euo pipefail

folder=$(cd "$1" && pwd)
count=${2:-100}
uri=${3:-https://velmovoro.com/plugins/tuutomat}
bound=${4:-60}
for tool in ardour7-lua ardour7-export sox; do
    command -v "$tool" > /dev/null || { echo "$tool is missing (apt-get install ardour sox)"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home LV2_PATH=$folder:/usr/lib/lv2
mkdir -p "$HOME/.config/ardour7/scripts"

cat > "$HOME/.config/ardour7/scripts/export_test_notes.lua" <<'LUA'
ardour { ["type"] = "dsp", name = "Export Test Notes", category = "Utility", license = "GPL",
         author = "Tuutomat tests", description = [[A note every half second, held for a quarter second.]] }

function dsp_ioconfig () return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } } end

local position = 0
local rate = 48000
function dsp_init (r) rate = r end

function dsp_run (_, _, n_samples)
    local count = 1
    local period = math.floor (rate / 2)
    for s = 0, n_samples - 1 do
        local phase = (position + s) % period
        local note = 48 + ((position + s) // period) % 24
        if phase == 0 or phase == period // 2 then
            midiout[count] = { time = s + 1, data = { phase == 0 and 0x90 or 0x80, note, phase == 0 and 100 or 0 } }
            count = count + 1
        end
    end
    position = position + n_samples
end
LUA

cat > "$work/make.lua" <<LUA
AudioEngine:set_backend ("None (Dummy)", "", "")
local session = create_session ("$work/session", "session", 48000)
assert (session, "no session")
local instrument = ARDOUR.LuaAPI.new_plugin_info ("$uri", ARDOUR.PluginType.LV2)
assert (not instrument:isnil (), "no plug-in $uri")
local tracks = session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
    ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, instrument, nil, nil, 1, "Track",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
for track in tracks:iter () do
    assert (track:add_processor_by_index (ARDOUR.LuaAPI.new_luaproc (session, "Export Test Notes"), 0, nil, true) == 0)
end
session:save_state ("", false, false, false, false, false)
close_session ()
LUA
ardour7-lua "$work/make.lua" > "$work/make.log" 2>&1 || { cat "$work/make.log"; exit 1; }

# Ten seconds of session range (positions in superclock ticks, 282240000 per second)
sed -i 's|<Locations/>|<Locations><Location id="900000" name="session" start="a0" end="a2822400000" flags="IsSessionRange" locked="0" timestamp="0" cue="0"/></Locations>|' \
    "$work/session/session.ardour"

finished=0 hung=0 failed=0 silent=0
for i in $(seq "$count"); do
    status=0
    timeout -s KILL "$bound" ardour7-export -o "$work/out.wav" "$work/session" session > "$work/export.log" 2>&1 || status=$?
    if [ "$status" -eq 137 ]; then
        hung=$((hung + 1)); echo "export $i did not finish within $bound s"
    elif [ "$status" -ne 0 ]; then
        failed=$((failed + 1)); echo "export $i failed ($status):"; tail -3 "$work/export.log"
    else
        finished=$((finished + 1))
        peak=$(sox "$work/out.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')
        awk "BEGIN { exit !($peak > 0.01) }" || { silent=$((silent + 1)); echo "export $i is silent"; }
    fi
    rm -f "$work/out.wav"
done
echo "$count exports of $uri: $finished finished ($silent of them silent), $hung did not finish, $failed failed"
[ "$hung" -eq 0 ] && [ "$failed" -eq 0 ] && [ "$silent" -eq 0 ]
