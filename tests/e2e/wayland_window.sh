#!/usr/bin/env bash
# The window on a real Wayland compositor: sway, headless, in the private test
# network with one simulated device. The client must run natively (an
# xdg-shell window; the compositor has no X server to fall back to), find the
# device, and choose the Wayland back ends. Its picture (grim) lands in
# build/screenshots/window-wayland.png.
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${LAN_SH:-}" ]; then
  for need in sway swaymsg grim setpriv; do
    command -v "$need" >/dev/null || { echo "SKIP: $need is not installed"; exit 77; }
  done
  exec "$HARNESS/with-lan.sh" --devices 1 --avahi "cli dev1" -- bash "$here/wayland_window.sh"
fi
. "$here/lib.sh"
shots=$(cd "$BIN/.." && pwd)/screenshots
mkdir -p "$shots"

# sway refuses to run as root: it runs as nobody, in a runtime folder of its
# own; the client (root) reaches its socket by path.
user=nobody group=$(id -gn nobody)
# (In /tmp: nobody may not pass through the folders of the build.)
wl=$(mktemp -d /tmp/tavlo-wayland-XXXXXX)
trap 'rm -rf "$wl"' EXIT
cat >"$wl/config" <<'CONFIG'
xwayland disable
output HEADLESS-1 resolution 1280x800 background #3c4a5c solid_color
default_border pixel 1
for_window [app_id=".*"] floating enable
CONFIG
chown -R "$user:$group" "$wl"
"$LAN_SH" x cli setpriv --reuid="$user" --regid="$group" --clear-groups \
  env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$wl" WLR_BACKENDS=headless WLR_RENDERER=pixman \
  WLR_LIBINPUT_NO_DEVICES=1 sway -c "$wl/config" >"$TMP/sway.log" 2>&1 &
sway_pid=$!
for _ in $(seq 200); do
  socket=$(ls "$wl"/wayland-* 2>/dev/null | grep -v '\.lock$' | head -1 || true)
  [ -n "$socket" ] && break
  sleep 0.05
done
[ -n "$socket" ] || { cat "$TMP/sway.log"; fail "sway started"; finish; }
swaysock=$(ls "$wl"/sway-ipc.*.sock 2>/dev/null | head -1)
sway_msg() { SWAYSOCK=$swaysock swaymsg "$@"; }
shoot() { WAYLAND_DISPLAY=$socket XDG_RUNTIME_DIR=$wl grim "$1"; }

"$LAN_SH" x dev1 "$SIM" --name "Room 301 Tavlo" --sample-files --store "$TMP/store" \
  --announce "Room 301" >"$TMP/sim.log" 2>&1 &
wait_for_line "$TMP/sim.log" "^listening"

# The client's own folders; the session says Wayland, Qt picks its platform.
mkdir -m 700 "$TMP/runtime"
env -u QT_QPA_PLATFORM -u DISPLAY XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY="$socket" \
  XDG_RUNTIME_DIR="$TMP/runtime" XDG_CONFIG_HOME="$TMP/config" XDG_DATA_HOME="$TMP/data" \
  XDG_STATE_HOME="$TMP/state" LANG=C.UTF-8 \
  "$LAN_SH" x cli "$BIN/tavlo-client" >"$TMP/client.log" 2>&1 &
client=$!

# The window appears as a native Wayland view.
view=""
for _ in $(seq 300); do
  view=$(sway_msg -t get_tree -r 2>/dev/null |
    python3 -c 'import json, sys
def walk(n):
    if n.get("pid") and n.get("name"):
        yield n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from walk(c)
for v in walk(json.load(sys.stdin)):
    r = v["rect"]
    print(v.get("shell"), v.get("visible"), r["width"], r["height"], v["name"])' | head -1)
  [ -n "$view" ] && break
  sleep 0.1
done
echo "window: $view"
check "the window shows as an xdg-shell view" grep -q '^xdg_shell True [1-9][0-9]* [1-9]' <<<"$view"
check "the window is the client's" grep -q 'Tavlo' <<<"$view"

# It finds the device (the device is asked what it is), and the session's back
# ends are the Wayland ones.
check "the device is asked by the client" wait_for_line "$TMP/sim.log" "request " 30
check "the client runs without X11" kill -0 "$client"
env -u QT_QPA_PLATFORM -u DISPLAY XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY="$socket" \
  XDG_RUNTIME_DIR="$TMP/runtime" "$LAN_SH" x cli "$BIN/tavlo-client" --help >"$TMP/help.txt" 2>&1
check "--help names the native window" grep -q 'window: *Wayland, native' "$TMP/help.txt"
check "--help names the command to bind for the hot key" \
  grep -q 'cast hot key: *a key the user binds to "tavlo-client --cast"' "$TMP/help.txt"

# The picture, once two in a row agree (the window has settled).
previous=""
for i in $(seq 40); do
  shoot "$TMP/shot-$i.png"
  sum=$(md5sum <"$TMP/shot-$i.png")
  [ "$sum" = "$previous" ] && [ "$i" -gt 5 ] && break
  previous=$sum
  sleep 0.25
done
cp "$TMP/shot-$i.png" "$shots/window-wayland.png"
check "a picture of the window was taken" test -s "$shots/window-wayland.png"

kill "$client" 2>/dev/null || true
wait "$client" 2>/dev/null || true
kill "$sway_pid" 2>/dev/null || true
wait "$sway_pid" 2>/dev/null || true
finish
