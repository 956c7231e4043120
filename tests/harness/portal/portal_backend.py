#!/usr/bin/python3
"""A desktop portal backend for tests: grants every request of the
GlobalShortcuts, ScreenCast and RemoteDesktop portals, records each call as
one JSON line, and lets a test emit a shortcut's Activated signal.

    portal_backend.py RECORD_FILE [STREAM_NODE]

RECORD_FILE gets one JSON object a line: {"call": NAME, "args": [...]}.
STREAM_NODE: the PipeWire node ScreenCast and RemoteDesktop sessions name as
their stream (default 0); a number in $PORTAL_DIR/stream-node, when there at
Start, takes its place. It owns org.freedesktop.impl.portal.desktop.tavlotest
on the session bus; a test calls org.tavlo.PortalTest.Activate(session, id)
on /org/tavlo/PortalTest to emit Activated from the backend.
"""
import json
import os
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.impl.portal.desktop.tavlotest"
PATH = "/org/freedesktop/portal/desktop"
IMPL = "org.freedesktop.impl.portal."


def plain(value):
    """D-Bus values as JSON-able ones."""
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Boolean,)):
        return bool(value)
    if isinstance(value, (dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32,
                          dbus.UInt64, dbus.Byte)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    return str(value)


class Session(dbus.service.Object):
    def __init__(self, bus, path, backend):
        super().__init__(bus, path)
        self.backend = backend

    @dbus.service.method(IMPL + "Session", in_signature="", out_signature="")
    def Close(self):
        self.backend.record("Session.Close", [self._object_path])
        self.remove_from_connection()

    @dbus.service.signal(IMPL + "Session", signature="")
    def Closed(self):
        pass


class BackendBase(dbus.service.Object):
    def __init__(self, bus, record_file, node):
        super().__init__(bus, PATH)
        self.bus = bus
        self.out = open(record_file, "a", buffering=1)
        self.node = node
        self.sessions = {}

    def record(self, call, args):
        self.out.write(json.dumps({"call": call, "args": plain(args)}) + "\n")

    def session(self, path):
        if path not in self.sessions:
            self.sessions[path] = Session(self.bus, path, self)

    def create_session(self, portal, handle, session_handle, app_id, options):
        self.record(portal + ".CreateSession", [handle, session_handle, app_id, options])
        self.session(session_handle)
        return 0, {"session_handle": session_handle}

    def start(self, portal, handle, session_handle, app_id, parent_window, options):
        self.record(portal + ".Start", [handle, session_handle, app_id, parent_window, options])
        node = self.node
        try:
            with open(os.path.join(os.environ.get("PORTAL_DIR", ""), "stream-node")) as f:
                node = int(f.read().strip())
        except (OSError, ValueError):
            pass
        stream = dbus.Struct((dbus.UInt32(node), dbus.Dictionary(
            {"position": dbus.Struct((0, 0), signature="ii"),
             "size": dbus.Struct((1024, 768), signature="ii"),
             "source_type": dbus.UInt32(1)}, signature="sv")), signature=None)
        results = {"streams": dbus.Array([stream], signature="(ua{sv})"),
                   "persist_mode": dbus.UInt32(2),
                   "restore_data": dbus.Struct(("tavlotest", dbus.UInt32(1),
                                                dbus.String("restore-1", variant_level=1)),
                                               signature="suv")}
        if portal == "RemoteDesktop":
            results["devices"] = dbus.UInt32(7)
        return 0, results

    @dbus.service.method(IMPL + "GlobalShortcuts", in_signature="ooa(sa{sv})sa{sv}",
                         out_signature="ua{sv}")
    def BindShortcuts(self, handle, session_handle, shortcuts, parent_window, options):
        self.record("BindShortcuts", [handle, session_handle, shortcuts, parent_window, options])
        bound = []
        for shortcut_id, props in shortcuts:
            trigger = props.get("preferred_trigger", "")
            bound.append(dbus.Struct((shortcut_id, dbus.Dictionary(
                {"description": props.get("description", ""),
                 "trigger_description": dbus.String(trigger)}, signature="sv")),
                signature=None))
        return 0, {"shortcuts": dbus.Array(bound, signature="(sa{sv})")}

    @dbus.service.method(IMPL + "GlobalShortcuts", in_signature="oo", out_signature="ua{sv}")
    def ListShortcuts(self, handle, session_handle):
        self.record("ListShortcuts", [handle, session_handle])
        return 0, {"shortcuts": dbus.Array([], signature="(sa{sv})")}

    @dbus.service.signal(IMPL + "GlobalShortcuts", signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(IMPL + "GlobalShortcuts", signature="osta{sv}")
    def Deactivated(self, session_handle, shortcut_id, timestamp, options):
        pass

    # ScreenCast
    @dbus.service.method(IMPL + "ScreenCast", in_signature="oosa{sv}", out_signature="ua{sv}")
    def SelectSources(self, handle, session_handle, app_id, options):
        self.record("ScreenCast.SelectSources", [handle, session_handle, app_id, options])
        return 0, {}


    # RemoteDesktop
    @dbus.service.method(IMPL + "RemoteDesktop", in_signature="oosa{sv}", out_signature="ua{sv}")
    def SelectDevices(self, handle, session_handle, app_id, options):
        self.record("RemoteDesktop.SelectDevices", [handle, session_handle, app_id, options])
        return 0, {}

    @dbus.service.method(IMPL + "RemoteDesktop", in_signature="oa{sv}udd", out_signature="")
    def NotifyPointerMotionAbsolute(self, session_handle, options, stream, x, y):
        self.record("NotifyPointerMotionAbsolute", [session_handle, stream, x, y])

    @dbus.service.method(IMPL + "RemoteDesktop", in_signature="oa{sv}iu", out_signature="")
    def NotifyPointerButton(self, session_handle, options, button, state):
        self.record("NotifyPointerButton", [session_handle, button, state])

    @dbus.service.method(IMPL + "RemoteDesktop", in_signature="oa{sv}iu", out_signature="")
    def NotifyKeyboardKeycode(self, session_handle, options, keycode, state):
        self.record("NotifyKeyboardKeycode", [session_handle, keycode, state])

    @dbus.service.method(IMPL + "RemoteDesktop", in_signature="oa{sv}uudd", out_signature="")
    def NotifyTouchDown(self, session_handle, options, stream, slot, x, y):
        self.record("NotifyTouchDown", [session_handle, stream, slot, x, y])

    @dbus.service.method(IMPL + "RemoteDesktop", in_signature="oa{sv}uudd", out_signature="")
    def NotifyTouchMotion(self, session_handle, options, stream, slot, x, y):
        self.record("NotifyTouchMotion", [session_handle, stream, slot, x, y])

    @dbus.service.method(IMPL + "RemoteDesktop", in_signature="oa{sv}u", out_signature="")
    def NotifyTouchUp(self, session_handle, options, slot):
        self.record("NotifyTouchUp", [session_handle, slot])

    # Properties of every interface.
    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        return self.GetAll(interface)[prop]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface == IMPL + "ScreenCast":
            return {"AvailableSourceTypes": dbus.UInt32(1), "AvailableCursorModes": dbus.UInt32(7),
                    "version": dbus.UInt32(4)}
        if interface == IMPL + "RemoteDesktop":
            return {"AvailableDeviceTypes": dbus.UInt32(7), "version": dbus.UInt32(1)}
        if interface == IMPL + "GlobalShortcuts":
            return {"version": dbus.UInt32(1)}
        return {}


# CreateSession and Start exist in several portal interfaces under the same
# name: dbus-python finds a method by its name along the class order, so each
# interface's one lives in a class of its own.
class GlobalShortcutsSessions:
    @dbus.service.method(IMPL + "GlobalShortcuts", in_signature="oosa{sv}",
                         out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        return self.create_session("GlobalShortcuts", handle, session_handle, app_id, options)


class ScreenCastSessions:
    @dbus.service.method(IMPL + "ScreenCast", in_signature="oosa{sv}", out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        return self.create_session("ScreenCast", handle, session_handle, app_id, options)

    @dbus.service.method(IMPL + "ScreenCast", in_signature="oossa{sv}", out_signature="ua{sv}")
    def Start(self, handle, session_handle, app_id, parent_window, options):
        return self.start("ScreenCast", handle, session_handle, app_id, parent_window, options)


class RemoteDesktopSessions:
    @dbus.service.method(IMPL + "RemoteDesktop", in_signature="oosa{sv}",
                         out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        return self.create_session("RemoteDesktop", handle, session_handle, app_id, options)

    @dbus.service.method(IMPL + "RemoteDesktop", in_signature="oossa{sv}",
                         out_signature="ua{sv}")
    def Start(self, handle, session_handle, app_id, parent_window, options):
        return self.start("RemoteDesktop", handle, session_handle, app_id, parent_window, options)


class Backend(BackendBase, GlobalShortcutsSessions, ScreenCastSessions, RemoteDesktopSessions):
    pass


class Control(dbus.service.Object):
    def __init__(self, bus, backend):
        super().__init__(bus, "/org/tavlo/PortalTest")
        self.backend = backend

    @dbus.service.method("org.tavlo.PortalTest", in_signature="os", out_signature="")
    def Activate(self, session_handle, shortcut_id):
        self.backend.record("test.Activate", [session_handle, shortcut_id])
        stamp = dbus.UInt64(int(time.time() * 1000))
        self.backend.Activated(session_handle, shortcut_id, stamp, {})
        self.backend.Deactivated(session_handle, shortcut_id, stamp, {})


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    node = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    backend = Backend(bus, sys.argv[1], node)
    Control(bus, backend)
    name = dbus.service.BusName(NAME, bus)  # noqa: F841 (kept while running)
    backend.record("ready", [])
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
