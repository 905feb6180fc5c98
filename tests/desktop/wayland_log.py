#!/usr/bin/python3
"""What the program's main window told a Wayland compositor, from its WAYLAND_DEBUG=client log.

  wayland_log.py LOG [UNTIL_LINE]

Prints one line of JSON about the toplevel titled "Vostrel":
  app_id         the app_id it gave
  server_side    whether the compositor decorates it (xdg-decoration mode 2)
  mapped_hints   [min_w, min_h, max_w, max_h] as the window was mapped (its first buffer)
  geometry       [w, h] of its first window geometry
  last_geometry  [w, h] of its last window geometry
  changed        the size hints sent after mapping, up to line UNTIL_LINE, that differ from
                 those at mapping: [[line, "set_min_size", w, h], ...]
  last_hints     [min_w, min_h, max_w, max_h] last sent
  fatal          the compositor's protocol error, if any
"""
import json
import re
import sys

path = sys.argv[1]
until = int(sys.argv[2]) if len(sys.argv) > 2 else None
lines = open(path, errors="replace").read().splitlines()

out = {"app_id": None, "server_side": False, "mapped_hints": None, "geometry": None,
       "last_geometry": None, "changed": [], "last_hints": None, "fatal": None}
surface = xdg_surface = toplevel = decoration = None
pending = {}  # toplevel id -> (min, max) as sent
hints = [0, 0, 0, 0]
configured = mapped = False
candidates = {}  # xdg_surface -> (wl_surface, toplevel)

for n, line in enumerate(lines, 1):
    if "wl_display@1.error" in line and out["fatal"] is None:
        out["fatal"] = line.split("]", 1)[-1].strip()
    m = re.search(r"get_xdg_surface\(new id xdg_surface@(\d+), wl_surface@(\d+)\)", line)
    if m:
        candidates[m.group(1)] = [m.group(2), None, [0, 0, 0, 0], None]
        continue
    m = re.search(r"xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@(\d+)\)", line)
    if m and m.group(1) in candidates:
        candidates[m.group(1)][1] = m.group(2)
        continue
    m = re.search(r"get_toplevel_decoration\(new id zxdg_toplevel_decoration_v1@(\d+), xdg_toplevel@(\d+)\)", line)
    if m:
        for c in candidates.values():
            if c[1] == m.group(2):
                c[3] = m.group(1)
        continue
    m = re.search(r"-> xdg_toplevel@(\d+)\.set_(min|max)_size\((\d+), (\d+)\)", line)
    if m:
        tid, kind, w, h = m.group(1), m.group(2), int(m.group(3)), int(m.group(4))
        for xs, c in candidates.items():
            if c[1] == tid:
                if kind == "min":
                    c[2][0:2] = [w, h]
                else:
                    c[2][2:4] = [w, h]
                if tid == toplevel:
                    if mapped and (until is None or n <= until) and c[2] != out["mapped_hints"]:
                        out["changed"].append([n, "set_%s_size" % kind, w, h])
                    out["last_hints"] = list(c[2])
        continue
    m = re.search(r"-> xdg_toplevel@(\d+)\.set_title\(\"Vostrel\"\)", line)
    if m and toplevel is None:
        toplevel = m.group(1)
        for xs, c in candidates.items():
            if c[1] == toplevel:
                xdg_surface, surface, decoration = xs, c[0], c[3]
                out["last_hints"] = list(c[2])
        continue
    if toplevel is None:
        continue
    m = re.search(r"-> xdg_toplevel@%s\.set_app_id\(\"([^\"]*)\"\)" % toplevel, line)
    if m:
        out["app_id"] = m.group(1)
    if decoration and re.search(r"zxdg_toplevel_decoration_v1@%s\.configure\(2\)" % decoration, line):
        out["server_side"] = True
    if re.search(r"-> xdg_surface@%s\.ack_configure" % xdg_surface, line):
        configured = True
    m = re.search(r"-> xdg_surface@%s\.set_window_geometry\(-?\d+, -?\d+, (\d+), (\d+)\)" % xdg_surface, line)
    if m:
        g = [int(m.group(1)), int(m.group(2))]
        if out["geometry"] is None:
            out["geometry"] = g
        out["last_geometry"] = g
    if configured and not mapped and re.search(r"-> wl_surface@%s\.attach\(wl_buffer@" % surface, line):
        mapped = True
        out["mapped_hints"] = list(out["last_hints"])

print(json.dumps(out))
