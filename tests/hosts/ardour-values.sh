#!/usr/bin/env bash
# Shows what Ardour 7's controls read for the LV2 instrument's twelve parameters, headless
# (ardour7-lua): at its defaults, after the factory preset "Tuba", after a value set by the host,
# and after that session is saved and loaded again; counts the presets Ardour takes for factory
# ones and checks that none of this writes into the bundle. Run by hand; needs Debian's ardour.
# Usage: ardour-values.sh FOLDER_WITH_THE_LV2_BUNDLE [URI=Tuutomat's]
set -euo pipefail

folder=$(cd "$1" && pwd)
uri=${2:-https://velmovoro.com/plugins/tuutomat}
command -v ardour7-lua > /dev/null || { echo "ardour7-lua is missing (apt-get install ardour)"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home LV2_PATH=$folder:/usr/lib/lv2
mkdir -p "$HOME"
manifest=$(find "$folder" -name manifest.ttl -path "*Tuutomat.lv2*" | head -n 1)
before=$(md5sum < "$manifest")

# Ardour counts every control port, outputs too, in the index that get_processor_param takes
cat > "$work/values.lua" <<LUA
AudioEngine:set_backend ("None (Dummy)", "", "")
local function show (what, track)
    local proc = track:nth_plugin (0)
    local plugin = proc:to_insert ():plugin (0)
    local line, n = what .. ":", 0
    for i = 0, plugin:parameter_count () - 1 do
        if plugin:parameter_is_control (i) then
            if plugin:parameter_is_input (i) then
                local value, _ = ARDOUR.LuaAPI.get_processor_param (proc, n, true)
                line = line .. " " .. plugin:parameter_label (i) .. "=" .. string.format ("%.4g", value)
            end
            n = n + 1
        end
    end
    print (line)
end
local function only_track ()
    local found
    for t in Session:get_tracks ():iter () do found = t end
    return found
end

local session = create_session ("$work/session", "session", 48000)
assert (session, "no session")
local instrument = ARDOUR.LuaAPI.new_plugin_info ("$uri", ARDOUR.PluginType.LV2)
assert (not instrument:isnil (), "no plug-in $uri")
session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
    ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, instrument, nil, nil, 1, "Track",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local track = only_track ()
local proc = track:nth_plugin (0)
local plugin = proc:to_insert ():plugin (0)
show ("defaults", track)

local factory, user = 0, 0
for _, name in ipairs ({ "Standard", "Quietscher", "Platzer", "Pfeifer", "Tuba", "Sirene", "Motorrad",
                         "Donnerwetter", "Nasser Lappen", "Blubberblase", "Kellerknatterer",
                         "Heimlicher Schleicher", "Bahnhofsklo" }) do
    local preset = plugin:preset_by_label (name)
    if preset.user then user = user + 1 else factory = factory + 1 end
end
print ("presets: " .. factory .. " factory, " .. user .. " user")

assert (plugin:load_preset (plugin:preset_by_label ("Tuba")), "no preset Tuba")
show ("after Tuba", track)
local gain = -1 -- "Lautstärke", after latency, free-wheeling, enabled and the eleven others
for i = 0, plugin:parameter_count () - 1 do
    if plugin:parameter_is_control (i) then gain = gain + 1 end
    if plugin:parameter_label (i) == "Lautstärke" then break end
end
ARDOUR.LuaAPI.set_processor_param (proc, gain, -7.5)
show ("set by the host", track)
session:save_state ("", false, false, false, false, false)
close_session ()
LUA

# Loaded again by a second run: ardour7-lua does not end after loading a session it closed
cat > "$work/reload.lua" <<LUA
AudioEngine:set_backend ("None (Dummy)", "", "")
$(sed -n '/^local function show/,/^end$/p' "$work/values.lua")
load_session ("$work/session", "session")
for track in Session:get_tracks ():iter () do show ("after a reload", track) end
close_session ()
LUA
for script in values reload; do
    ardour7-lua "$work/$script.lua" < /dev/null 2> "$work/$script.log"
done | grep -E "^(defaults|presets|after|set by)" | tee "$work/shown"
[ "$(md5sum < "$manifest")" = "$before" ] && echo "the bundle's manifest is unchanged" || { echo "the bundle's manifest changed"; exit 1; }
[ "$(grep -c . "$work/shown")" -eq 5 ] || { echo "Ardour did not get through the session:"; tail -5 "$work/values.log" "$work/reload.log"; exit 1; }
[ "$(sed -n 's/^set by the host: //p' "$work/shown")" = "$(sed -n 's/^after a reload: //p' "$work/shown")" ] \
    || { echo "the reload shows other values than were saved"; exit 1; }
