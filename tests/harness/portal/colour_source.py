#!/usr/bin/python3
"""A PipeWire video source for tests, standing in for a Wayland desktop's
screen: 1024 x 768 of one colour at 30 frames a second.

    colour_source.py NODE_FILE

Once the source is in the PipeWire graph, its node id goes into NODE_FILE
and "node ID" to standard output. Each line read from standard input is a
colour (#rrggbb) the source shows from then on, or "hold" (no more frames,
as a still desktop sends none) or "flow"; end of input ends it.
"""
import json
import subprocess
import sys
import threading
import time

import gi

gi.require_version("Gst", "1.0")
from gi.repository import GLib, Gst  # noqa: E402

NAME = "tavlo-test-screen"


def node_id():
    """The id of our node in the graph, or None while it is not there."""
    try:
        graph = json.loads(subprocess.run(["pw-dump"], capture_output=True, text=True,
                                          timeout=10).stdout or "[]")
    except (subprocess.TimeoutExpired, ValueError):
        return None
    for item in graph:
        props = (item.get("info") or {}).get("props") or {}
        if item.get("type") == "PipeWire:Interface:Node" and props.get("node.name") == NAME:
            return item["id"]
    return None


def main():
    Gst.init(None)
    # The format is fixed: a reader links to a source only when it is.
    pipeline = Gst.parse_launch(
        "videotestsrc name=paint is-live=true pattern=solid-color foreground-color=0xff000000 "
        "! video/x-raw,format=BGRx,width=1024,height=768,framerate=30/1 "
        "! valve name=hold drop=false ! pipewiresink stream-properties=\"p,media.class=Video/Source,node.name=%s\"" % NAME)
    paint = pipeline.get_by_name("paint")
    hold = pipeline.get_by_name("hold")
    pipeline.set_state(Gst.State.PLAYING)
    loop = GLib.MainLoop()

    def read_colours():
        for line in sys.stdin:
            word = line.strip()
            colour = word.lstrip("#")
            if word in ("hold", "flow"):
                GLib.idle_add(hold.set_property, "drop", word == "hold")
            elif len(colour) == 6:
                GLib.idle_add(paint.set_property, "foreground-color", 0xff000000 | int(colour, 16))
        GLib.idle_add(loop.quit)

    def announce():
        for _ in range(200):
            found = node_id()
            if found is not None:
                with open(sys.argv[1], "w") as f:
                    f.write("%d\n" % found)
                print("node %d" % found, flush=True)
                return
            time.sleep(0.05)
        print("no node", flush=True)

    threading.Thread(target=read_colours, daemon=True).start()
    threading.Thread(target=announce, daemon=True).start()
    loop.run()
    pipeline.set_state(Gst.State.NULL)


if __name__ == "__main__":
    main()
