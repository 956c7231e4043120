#!/usr/bin/python3
"""A stand-in of KDE's global shortcut service for tests: records the calls
(one JSON line each) and presses a component's shortcut on request.

    kglobalaccel.py RECORD_FILE

A test calls org.tavlo.KGlobalAccelTest.Press(component, action) on
/org/tavlo/KGlobalAccelTest to emit globalShortcutPressed on
/component/COMPONENT.
"""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib


class Component(dbus.service.Object):
    @dbus.service.signal("org.kde.kglobalaccel.Component", signature="ssx")
    def globalShortcutPressed(self, component, action, timestamp):
        pass


class Service(dbus.service.Object):
    def __init__(self, bus, record):
        super().__init__(bus, "/kglobalaccel")
        self.bus = bus
        self.out = open(record, "a", buffering=1)
        self.components = {}

    def record(self, call, args):
        self.out.write(json.dumps({"call": call, "args": args}) + "\n")

    @dbus.service.method("org.kde.KGlobalAccel", in_signature="as", out_signature="")
    def doRegister(self, action_id):
        self.record("doRegister", [str(a) for a in action_id])
        name = "".join(c if c.isalnum() or c == "_" else "_" for c in action_id[0])
        if name not in self.components:
            self.components[name] = Component(self.bus, "/component/" + name)

    @dbus.service.method("org.kde.KGlobalAccel", in_signature="asaiu", out_signature="ai")
    def setShortcut(self, action_id, keys, flags):
        self.record("setShortcut", [[str(a) for a in action_id], [int(k) for k in keys], int(flags)])
        return keys

    @dbus.service.method("org.tavlo.KGlobalAccelTest", in_signature="ss", out_signature="")
    def Press(self, component, action):
        name = "".join(c if c.isalnum() or c == "_" else "_" for c in component)
        self.components[name].globalShortcutPressed(component, action, dbus.Int64(0))


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = Service(bus, sys.argv[1])
    name = dbus.service.BusName("org.kde.kglobalaccel", bus)  # noqa: F841
    test = dbus.service.BusName("org.tavlo.KGlobalAccelTest", bus)  # noqa: F841
    service.record("ready", [])
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
