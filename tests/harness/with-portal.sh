#!/usr/bin/env bash
# Runs one command against a private D-Bus session of its own, with the real
# desktop portal (xdg-desktop-portal) and the test backend of portal/
# (portal_backend.py: grants every request, records each call), and nothing
# of the machine's own desktop.
#
#   with-portal.sh [--no-portal] [--kglobalaccel] [--tray-watcher] [--pipewire] -- COMMAND...
#
# COMMAND sees DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, PORTAL_RECORD (the
# backend's record, one JSON call a line) and PORTAL_DIR (a scratch folder).
# --no-portal leaves the portal out (a desktop without one); --kglobalaccel
# adds a stand-in of KDE's global shortcut service (portal/kglobalaccel.py,
# recording to $PORTAL_DIR/kglobalaccel.jsonl); --tray-watcher a stand-in of
# a panel's StatusNotifierWatcher without a host (portal/statusnotifierwatcher.py,
# recording to $PORTAL_DIR/tray.jsonl); --pipewire a PipeWire daemon and its
# session manager of this test's own (PIPEWIRE_RUNTIME_DIR), whose node a
# screen cast names once the test writes its id to $PORTAL_DIR/stream-node.
# Exits 77 (skipped) where the portal, dbus-daemon or PipeWire is not
# installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
portal=1 kglobalaccel=0 tray=0 pipewire=0
while [ $# -gt 0 ]; do
  case $1 in
    --no-portal) portal=0; shift ;;
    --kglobalaccel) kglobalaccel=1; shift ;;
    --tray-watcher) tray=1; shift ;;
    --pipewire) pipewire=1; shift ;;
    --) shift; break ;;
    *) echo "with-portal.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "with-portal.sh: no command" >&2; exit 2; }
python=/usr/bin/python3 # Debian's, with the D-Bus and GLib bindings
for need in dbus-daemon /usr/libexec/xdg-desktop-portal "$python"; do
  command -v "$need" >/dev/null || { echo "SKIP: $need is not installed"; exit 77; }
done
if [ "$pipewire" = 1 ]; then
  for need in pipewire wireplumber pw-dump; do
    command -v "$need" >/dev/null || { echo "SKIP: $need is not installed"; exit 77; }
  done
fi

dir=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  # Services the bus started for the portal end with the bus; a mount left
  # by one must not stop the clean-up.
  mountpoint -q "$dir/runtime/doc" 2>/dev/null && fusermount -u "$dir/runtime/doc" 2>/dev/null
  rm -rf "$dir" 2>/dev/null || true
}
trap cleanup EXIT
mkdir -m 700 "$dir/runtime"
export XDG_RUNTIME_DIR=$dir/runtime PORTAL_DIR=$dir PORTAL_RECORD=$dir/portal.jsonl
export XDG_CURRENT_DESKTOP=${XDG_CURRENT_DESKTOP_FOR_TEST:-tavlotest}
# Only the desktop's own portal file: the portal falls back to any other that
# has an interface the desktop's lacks.
mkdir "$dir/portals"
[ ! -f "$here/portal/$XDG_CURRENT_DESKTOP.portal" ] ||
  cp "$here/portal/$XDG_CURRENT_DESKTOP.portal" "$dir/portals/"
export XDG_DESKTOP_PORTAL_DIR=$dir/portals
# No desktop of the machine's own may answer: a bus of our own, and no
# session type that would make programs look for one.
unset DISPLAY WAYLAND_DISPLAY XDG_SESSION_TYPE
# A session bus that starts only what this test allows: the portal's own
# helpers when the portal runs, nothing otherwise (not the machine's portal).
mkdir "$dir/services"
if [ "$portal" = 1 ]; then
  # The permission store keeps screen-cast restore tokens; the document
  # portal (a FUSE mount in the runtime folder) is left out.
  for service in org.freedesktop.impl.portal.PermissionStore; do
    [ -f "/usr/share/dbus-1/services/$service.service" ] &&
      cp "/usr/share/dbus-1/services/$service.service" "$dir/services/"
  done
fi
cat >"$dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path=$dir/bus</listen><auth>EXTERNAL</auth>
 <servicedir>$dir/services</servicedir>
 <policy context="default"><allow user="*"/><allow own="*"/>
  <allow send_destination="*"/><allow receive_sender="*"/></policy></busconfig>
CONF
dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile --print-address=3 \
  3>"$dir/address" >"$dir/dbus.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$dir/address" ] && break; sleep 0.05; done
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$dir/address")

if [ "$pipewire" = 1 ]; then
  # The runtime folder is this test's: the machine's own PipeWire is not
  # seen, and the session manager links a reader to the test's source.
  export PIPEWIRE_RUNTIME_DIR=$XDG_RUNTIME_DIR
  pipewire >"$dir/pipewire.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.05; done
  wireplumber >"$dir/wireplumber.log" 2>&1 &
  pids+=($!)
fi

if [ "$portal" = 1 ]; then
  "$python" "$here/portal/portal_backend.py" "$PORTAL_RECORD" "${PORTAL_STREAM_NODE:-0}" \
    >"$dir/backend.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q '"ready"' "$PORTAL_RECORD" 2>/dev/null && break; sleep 0.05; done
  /usr/libexec/xdg-desktop-portal >"$dir/portal.log" 2>&1 &
  pids+=($!)
  # Ready once it answers for the portal.
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.portal.Desktop \
      /org/freedesktop/portal/desktop org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break
    sleep 0.1
  done
fi
if [ "$kglobalaccel" = 1 ]; then
  "$python" "$here/portal/kglobalaccel.py" "$dir/kglobalaccel.jsonl" >"$dir/kglobalaccel.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q '"ready"' "$dir/kglobalaccel.jsonl" 2>/dev/null && break; sleep 0.05; done
fi

if [ "$tray" = 1 ]; then
  "$python" "$here/portal/statusnotifierwatcher.py" "$dir/tray.jsonl" >"$dir/tray.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q '"ready"' "$dir/tray.jsonl" 2>/dev/null && break; sleep 0.05; done
fi

set +e
"$@"
status=$?
set -e
if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
  for log in portal backend kglobalaccel tray pipewire wireplumber; do
    [ -s "$dir/$log.log" ] && { echo "--- $log.log"; tail -20 "$dir/$log.log"; }
  done
fi
exit $status
