#!/usr/bin/env bash
# One program of ours per UDP 16021, in the private test network: while
# `tavlo-cli receive` serves it on PC A (10.77.0.1), `tavlo-cli offer` started
# there too refuses to run and names the receiver; once that ended, the offer
# takes the port and a simulated device (10.77.0.2) fetches the file.
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${LAN_SH:-}" ]; then
  exec "$HARNESS/with-lan.sh" --devices 1 -- bash "$here/cli_one_server.sh"
fi
source "$here/lib.sh"

DEVICE=10.77.0.2
PIDS=()
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
on_a() { "$LAN_SH" x cli "$@"; }

"$LAN_SH" x dev1 "$SIM" --address "$DEVICE" --store "$TMP/store" --fetch-offers \
  >"$TMP/dev.log" 2>&1 &
PIDS+=($!)
wait_for_line "$TMP/dev.log" "^listening $DEVICE " 30
head -c 100000 /dev/urandom >"$TMP/notes.bin"

on_a "$CLI" --data-dir "$TMP/receiver" receive --yes --dir "$TMP/in" \
  >"$TMP/receive.out" 2>"$TMP/receive.err" &
receive_job=$!
PIDS+=("$receive_job")
wait_for_line "$TMP/receive.out" "^receiving into"
receiver=$(pgrep -f "^$CLI --data-dir $TMP/receiver receive")

rc=0
on_a "$CLI" --data-dir "$TMP/sender" offer "$TMP/notes.bin" --device "$DEVICE" --wait 10 \
  >"$TMP/refused.out" 2>"$TMP/refused.err" || rc=$?
check "offer beside a running receive: exit 1" [ "$rc" = 1 ]
check "offer beside a running receive: names it" grep -qxF \
  "tavlo-cli: UDP 16021 is already served by tavlo-cli receive (pid $receiver) on this PC; only one Tavlo program can take the requests of other PCs and devices: end it first" \
  "$TMP/refused.err"
check "offer beside a running receive: the device was offered nothing" \
  bash -c "! grep -q file_distribution '$TMP/dev.log'"
check "receive still runs" kill -0 "$receiver"

kill -INT "$receiver"
wait "$receive_job" || true
rc=0
on_a "$CLI" --data-dir "$TMP/sender" offer "$TMP/notes.bin" --device "$DEVICE" --wait 30 \
  >"$TMP/alone.out" 2>"$TMP/alone.err" || rc=$?
check "offer once receive ended: confirmed" [ "$rc" = 0 ]
check "offer once receive ended: the device fetched the file" \
  cmp -s "$TMP/notes.bin" "$TMP/store/fetched/notes.bin"

[ "$failures" = 0 ] || { for f in refused.out refused.err alone.out alone.err receive.err dev.log; do
  echo "--- $f"; cat "$TMP/$f"; done; }
finish
