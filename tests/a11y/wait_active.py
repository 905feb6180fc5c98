#!/usr/bin/python3
"""Waits until application NAME shows an active window on AT-SPI.

  /usr/bin/python3 wait_active.py NAME SECONDS [--role ROLE]

Exits 0 then, or 1 with one line after SECONDS, or at once when the window's role is not
ROLE (AT-SPI's name of it, such as "frame").
"""
import sys
import time

import pyatspi

name, seconds = sys.argv[1], float(sys.argv[2])
deadline = time.monotonic() + seconds
while True:
    try:
        for app in pyatspi.Registry.getDesktop(0):
            if app and app.name == name:
                for win in app:
                    if win and win.getState().contains(pyatspi.STATE_ACTIVE):
                        if "--role" in sys.argv[3:]:
                            want = sys.argv[sys.argv.index("--role") + 1]
                            if win.getRoleName() != want:
                                print(f"FAIL: the window of {name!r} is a {win.getRoleName()!r}, not a {want!r}")
                                sys.exit(1)
                        if "-v" in sys.argv[3:]:
                            print("active:", app, win, round(time.monotonic() - deadline + seconds, 3))
                        sys.exit(0)
    except Exception:
        pass
    if time.monotonic() >= deadline:
        print(f"FAIL: no active window of {name!r} on AT-SPI within {seconds:g} s")
        sys.exit(1)
    time.sleep(0.1)
