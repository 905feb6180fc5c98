#!/usr/bin/python3
"""Waits until application NAME shows an active window on AT-SPI.

  /usr/bin/python3 wait_active.py NAME SECONDS

Exits 0 then, or 1 with one line after SECONDS.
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
                        if "-v" in sys.argv[3:]:
                            print("active:", app, win, round(time.monotonic() - deadline + seconds, 3))
                        sys.exit(0)
    except Exception:
        pass
    if time.monotonic() >= deadline:
        print(f"FAIL: no active window of {name!r} on AT-SPI within {seconds:g} s")
        sys.exit(1)
    time.sleep(0.1)
