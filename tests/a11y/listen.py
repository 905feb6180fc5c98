#!/usr/bin/python3
"""Prints the AT-SPI events that a screen reader would act on, one line each.

  /usr/bin/python3 listen.py [--app NAME] [--ready FILE]

Needs Debian's python3-pyatspi (so /usr/bin/python3), a session bus and the accessibility
bus. Each line:
  EVENT <type> detail1=<d1> role=<role> name=<name> parent=<parent's role> text=<text>
where text is the name of the source, or for a notification the names of its children
joined (the text Orca presents for it); for a notification, " reached=yes" follows when
walking its parent's children finds it (as a screen reader's review of the status bar does). Touches FILE once the listeners are registered.
Runs until killed.
"""
import argparse
import signal

import pyatspi

EVENTS = [
    "object:state-changed:showing",
    "object:property-change:accessible-name",
    "object:text-changed",
    "window:activate",
]

p = argparse.ArgumentParser()
p.add_argument("--app")
p.add_argument("--ready")
a = p.parse_args()


def safe(f, default="?"):
    try:
        return f()
    except Exception:
        return default


def on_event(e):
    app = safe(lambda: e.host_application.name if e.host_application else "")
    if a.app and app != a.app:
        return
    src = e.source
    role = safe(src.getRoleName)
    name = safe(lambda: src.name)
    parent = safe(lambda: src.parent.getRoleName() if src.parent else "-")
    text = name
    if role == "notification":
        text = " ".join(safe(lambda: c.name, "") for c in src) or name
    line = f"EVENT {e.type} detail1={e.detail1} role={role} name={name!r} parent={parent} text={text!r}"
    if role == "notification":
        found = safe(lambda: any(c == src for c in src.parent), False)
        line += " reached=" + ("yes" if found else "no")
    print(line, flush=True)


signal.signal(signal.SIGTERM, lambda *_: pyatspi.Registry.stop())
pyatspi.Registry.registerEventListener(on_event, *EVENTS)
if a.ready:
    open(a.ready, "w").close()
pyatspi.Registry.start()
