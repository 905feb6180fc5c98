"""vostrel.ini as editors and the older tool write it, read by the real window and saved again.

Usage: python3 settings_files.py SETTINGS_PROBE [FILES]

A small generator makes FILES settings files (300 by default) as others write them: the
older tool's CP932 with CR LF, UTF-8 with and without a byte order mark, UTF-16 LE and BE
with one (Windows Notepad's "Unicode"), UTF-32 LE and BE with one, ASCII alone; LF, CR LF, CR or any mix of them, a
final line end or none, fewer than seven lines, long bodies, Japanese, emoji, half-width
kana, blanks and blank lines at either end of the body; and some that no code reads (a
write cut short, binary bytes). Each is loaded by the real window (settings_probe) under a
UTF-8 locale (C.UTF-8) and under a Shift_JIS one (ja_JP.SJIS, made here with localedef),
shown, and closed without an edit; and, from a fresh copy, loaded, one field typed into
through the window, and closed.

This file reads the settings file by its own implementation of the rules, with Python's
codecs, and checks:
- the fields show what the file means (a file no code reads aside: what the window makes
  of those bytes is its own guess);
- the file after the close is, byte for byte, the values shown in the code the rules name,
  as this file writes it (so a file in the program's own form comes back unchanged), and
  it reads back whole;
- a file no code reads is in vostrel.ini.bak as it was, and no other file is;
- after the edit, the field typed into holds what was typed after what it held, every
  other field what it held, and the file is saved by the same rules.

The generator's seed is in every failure; VOSTREL_SEED=N repeats a run. Prints one line
per locale, and one per failure; exits 1 on any failure.
"""
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

TEXT_FIELDS = ["txtSmtpHost", "txtSendSpan", "txtSender", "txtRcpt", "txtRcpt2", "txtSubject"]
BODY = "txtData"
LOCALES = {"C.UTF-8": "utf-8", "ja_JP.SJIS": "cp932"}
UNICODE = ("utf-8", "utf-16-le", "utf-16-be", "utf-32-le", "utf-32-be")
BOMS = {"utf-8": b"\xef\xbb\xbf", "utf-16-le": b"\xff\xfe", "utf-16-be": b"\xfe\xff",
        "utf-32-le": b"\xff\xfe\x00\x00", "utf-32-be": b"\x00\x00\xfe\xff"}

# What a Japanese user's files hold. Characters of CP932 (as Windows writes it, with the NEC
# and IBM rows: ① 髙 﨑), and those it lacks, that only a Unicode file holds.
ASCII = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_@:/+!#$%&'()*=?^`{|}~[]<>,;\"\\"
JAPANESE = "件名送信者宛先本文日本語漢字表示設定確認東京大阪あいうえおかきくけこアイウエオカキクケコー・「」、。①②髙﨑～Ωα"
HALF_KANA = "ｱｲｳｴｵｶｷｸｹｺﾃｽﾄｰﾞﾟ｡｢｣､"
CP932_BLANKS = " \t\u3000"
UNICODE_ONLY = "😀🎉👍🍣éñ한€\u00a0"

# ---------------------------------------------------------------------------------------
# CP932 as Windows writes it: where a character has two codes, Windows writes the IBM
# row's (FA40 to FC4B) and never the NEC-selected copy of it (ED40 to EEFC), which Python's
# codec prefers.
IBM_ROWS = {}
for lead in range(0xFA, 0xFD):
    for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
        try:
            IBM_ROWS[bytes([lead, trail]).decode("cp932")] = bytes([lead, trail])
        except UnicodeDecodeError:
            pass
# Bytes Python's codec reads as Windows' best fit, which are no characters of CP932 to the
# program (nor to a strict reader): 0x80, 0xA0, 0xFD to 0xFF.
CP932_NONE = {"\u0080", "\uf8f0", "\uf8f1", "\uf8f2", "\uf8f3"}


def cp932_encode(text):
    """Windows' CP932, "?" for each character it lacks."""
    out = bytearray()
    for c in text:
        try:
            b = c.encode("cp932")
        except UnicodeEncodeError:
            b = b"?"
        if c in CP932_NONE:
            b = b"?"
        out += IBM_ROWS.get(c, b) if b[:1] in (b"\xed", b"\xee") else b
    return bytes(out)


def cp932_holds(text):
    try:
        return all(c not in CP932_NONE for c in text) and text.encode("cp932").decode("cp932") == text
    except UnicodeError:
        return False


def decode_in(b, code):
    """(text, None) where every byte is read, else (None, offset of the first one not)."""
    try:
        text, bad = b.decode(code), None
    except UnicodeDecodeError as e:
        text, bad = b[:e.start].decode(code), e.start
    if code == "cp932":
        for i, c in enumerate(text):
            if c in CP932_NONE:
                return None, len(cp932_encode(text[:i]))
    return (text, None) if bad is None else (None, bad)


def encode(text, code):
    name, bom = code
    body = cp932_encode(text) if name == "cp932" else text.encode(name, "surrogatepass")
    return (BOMS[name] if bom else b"") + body


# ---------------------------------------------------------------------------------------
# The rules, read independently.

def read_rule(b, locale):
    """What the bytes read as: (text or None when no code reads every byte, code read in)."""
    # UTF-32 LE's mark begins with UTF-16 LE's.
    for name in ("utf-32-le", "utf-32-be", "utf-16-le", "utf-16-be", "utf-8"):
        if b.startswith(BOMS[name]):
            text, _ = decode_in(b[len(BOMS[name]):], name)
            return text, (name, True)
    best = None
    for name in dict.fromkeys(("utf-8", locale, "cp932")):
        text, bad = decode_in(b, name)
        if text is not None:
            return text, (name, False)
        if best is None or bad > best[0]:
            best = (bad, name)
    return None, (best[1], False)


def split_rule(text):
    """Lines 1 to 7 and the body (None when the file does not reach it)."""
    ends = re.compile(r"\r\n|\r|\n")
    lines, pos = [], 0
    while len(lines) < 7 and pos < len(text):
        m = ends.search(text, pos)
        if m is None:
            lines.append(text[pos:])
            pos = len(text)
        else:
            lines.append(text[pos:m.start()])
            pos = m.end()
    if len(lines) < 7 or pos >= len(text):
        return lines, None
    body = text[pos:]
    body = body[:-2] if body.endswith("\r\n") else body[:-1] if body.endswith(("\r", "\n")) else body
    return lines, ends.sub("\r\n", body)


def check_state(line):
    try:
        n = int(float(line.strip()) // 1)
    except ValueError:
        return None
    return n if 0 <= n <= 2 else None


def fields_of(text, defaults):
    """The fields the window shows for a file's text: {field: text, "check": n}."""
    lines, body = split_rule(text)
    fields = dict(defaults)
    for name, line in zip(TEXT_FIELDS, lines):
        fields[name] = line
    if len(lines) > 6 and check_state(lines[6]) is not None:
        fields["check"] = check_state(lines[6])
    if body is not None:
        fields[BODY] = body
    return fields


def format_rule(fields, code):
    text = "".join(fields[name] + "\r\n" for name in TEXT_FIELDS)
    text += " %d \r\n" % fields["check"] + fields[BODY] + "\r\n"
    return encode(text, code)


def write_code(file_code, fields, locale):
    """The code a save writes in; file_code None for a new file or one of ASCII alone."""
    if file_code is None:
        code = (locale, False)
    elif file_code[0] in UNICODE or file_code[0] == locale:
        code = file_code
    elif all(cp932_holds(fields[name]) for name in TEXT_FIELDS + [BODY]):
        code = file_code
    else:
        code = ("utf-8", False)
    if code[0] == "cp932":
        b = format_rule(fields, code)
        if not b.isascii() and read_rule(b, locale)[1][0] != "cp932":
            code = ("utf-8", False)  # it would read as UTF-8 at the next start
    return code


# ---------------------------------------------------------------------------------------
# The generator.

def one_line(rng, pool):
    n = rng.choice([0, 1, 3, 8, 20])
    text = "".join(rng.choice(pool) for _ in range(n))
    if rng.random() < 0.2:
        text = rng.choice(CP932_BLANKS) + text + rng.choice(CP932_BLANKS)
    return text


def generate(rng, index):
    """(file bytes or None for no file, what it was made as)."""
    kind = rng.choice(["older tool", "older tool", "own UTF-8", "editor CP932", "editor UTF-8",
                       "UTF-8 with BOM", "Notepad UTF-16LE", "UTF-16BE with BOM",
                       "UTF-32LE with BOM", "UTF-32BE with BOM", "ASCII",
                       "cut short", "binary"])
    if index == 0:
        return None, "no file"
    name, bom = {"older tool": ("cp932", False), "own UTF-8": ("utf-8", False),
                 "editor CP932": ("cp932", False), "editor UTF-8": ("utf-8", False),
                 "UTF-8 with BOM": ("utf-8", True), "Notepad UTF-16LE": ("utf-16-le", True),
                 "UTF-16BE with BOM": ("utf-16-be", True),
                 "UTF-32LE with BOM": ("utf-32-le", True), "UTF-32BE with BOM": ("utf-32-be", True),
                 "ASCII": ("utf-8", False),
                 "cut short": (rng.choice(["utf-8", "cp932"]), False),
                 "binary": ("utf-8", False)}[kind]
    if kind == "binary":
        return bytes(rng.randrange(256) for _ in range(rng.randrange(1, 200))), kind
    pool = ASCII if kind == "ASCII" else ASCII + JAPANESE + HALF_KANA + CP932_BLANKS
    if name in UNICODE and kind != "ASCII":
        pool += UNICODE_ONLY
    lines = [one_line(rng, pool) for _ in range(6)]
    lines[1] = rng.choice(["5", " 10 ", "60", "１５", "abc", "", "2"])
    lines.append(rng.choice([" 0 ", " 1 ", " 2 ", " 0 ", "1", "2.5", "x", ""]))
    body = [one_line(rng, pool) for _ in range(rng.choice([0, 1, 2, 5, 30]))]
    if body and rng.random() < 0.3:
        body = [""] * rng.randrange(1, 3) + body + [""] * rng.randrange(1, 3)
    canonical = kind in ("older tool", "own UTF-8") or rng.random() < 0.3
    short = not canonical and rng.random() < 0.15
    all_lines = (lines[:rng.randrange(0, 7)] if short else lines + body) or [""]
    if canonical and not body:
        all_lines.append("")  # the program writes an empty body as an empty line
    style = "crlf" if canonical else rng.choice(["crlf", "lf", "cr", "mixed"])
    text = ""
    previous_end = ""
    for i, line in enumerate(all_lines):
        last = i == len(all_lines) - 1
        if last and not canonical and line != "" and rng.random() < 0.4:
            end = ""  # no final line end
        else:
            end = {"crlf": "\r\n", "lf": "\n", "cr": "\r"}.get(style) or rng.choice(["\r\n", "\n", "\r"])
            if previous_end == "\r" and line == "" and end == "\n":
                end = "\r\n"  # CR, then LF alone, would be one CR LF
        text += line + end
        previous_end = end
    b = encode(text, (name, bom))
    if kind == "cut short":
        b = b[:-1] if b.endswith((b"\r", b"\n")) else b
        b = b + rng.choice([b"\x82", b"\xe4\xbb", b"\xe6"])
    return b, kind


# ---------------------------------------------------------------------------------------

def probe(program, env, rows):
    """Runs the window over rows of (dir, field or "-", typed); its JSON lines by dir."""
    with tempfile.NamedTemporaryFile("w", suffix=".list", delete=False) as f:
        for d, field, typed in rows:
            f.write("%s\t%s\t%s\n" % (d, field, typed.encode("utf-8").hex()))
        listing = f.name
    try:
        p = subprocess.run([program, listing], env=env, capture_output=True, timeout=240)
    finally:
        os.unlink(listing)
    said = {}
    # One JSON line a window, ended by LF; a field may hold U+0085 or U+2028, at which
    # splitlines() would cut the line too.
    for line in p.stdout.decode("utf-8").split("\n"):
        if not line:
            continue
        item = json.loads(line)
        said[item["dir"]] = item
    if p.returncode != 0 or len(said) != len(rows):
        raise RuntimeError("settings_probe exited %d after %d of %d files: %s"
                           % (p.returncode, len(said), len(rows), p.stderr.decode()[-2000:]))
    return said


def shown_fields(item):
    fields = dict(zip(TEXT_FIELDS + [BODY], item["fields"]))
    fields["check"] = item["check"]
    return fields


TYPED = ["x1", "追記", "ﾃｽﾄ", "é", "😀", "\n次の行", "a\u301cb"]


def main():
    program = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    seed = int(os.environ.get("VOSTREL_SEED") or random.randrange(2**32))
    failures = []

    def fail(what, index, kind, locale, detail=""):
        failures.append("seed %d, file %d (%s), %s: %s%s" % (seed, index, kind, locale, what,
                                                            "\n    " + detail if detail else ""))

    work = tempfile.mkdtemp(prefix="vostrel-settings-")
    try:
        locales = os.path.join(work, "locales")
        os.mkdir(locales)
        made = subprocess.run(["localedef", "-c", "-i", "ja_JP", "-f", "SHIFT_JIS",
                               os.path.join(locales, "ja_JP.SJIS")], capture_output=True)
        if not os.path.exists(os.path.join(locales, "ja_JP.SJIS", "LC_CTYPE")):
            print("localedef could not make a ja_JP Shift_JIS locale (Debian's locales): "
                  + made.stderr.decode()[-500:])
            return 1
        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)

        rng = random.Random(seed)
        files = [generate(rng, i) for i in range(count)]
        edits = []
        for b, kind in files:
            edits.append((rng.choice(TEXT_FIELDS + [BODY, BODY]), rng.choice(TYPED)))

        for locale_name, locale in LOCALES.items():
            env = dict(os.environ, LC_ALL=locale_name, LANG=locale_name, QT_QPA_PLATFORM="offscreen",
                       LOCPATH=locales + ":/usr/lib/locale", XDG_RUNTIME_DIR=runtime)
            env.pop("LANGUAGE", None)
            base = os.path.join(work, locale_name)
            os.mkdir(base)
            empty = os.path.join(base, "defaults")
            os.mkdir(empty)
            defaults = shown_fields(probe(program, env, [(empty, "-", "")])[empty])

            rows, plans = [], []
            for i, (b, kind) in enumerate(files):
                text, read_code = (None, None) if b is None else read_rule(b, locale)
                meaning = defaults if b is None else fields_of(text, defaults) if text is not None else None
                own_code = None if b is None or b.isascii() else read_code
                plain = os.path.join(base, "%d" % i)
                edited = os.path.join(base, "%d-edited" % i)
                for d in (plain, edited):
                    os.mkdir(d)
                    if b is not None:
                        with open(os.path.join(d, "vostrel.ini"), "wb") as f:
                            f.write(b)
                field, typed = edits[i]
                if meaning is not None and meaning["check"] != 0 and field == "txtSubject":
                    field = BODY  # the subject's box is off while the check box is on
                rows.append((plain, "-", ""))
                if meaning is not None:
                    rows.append((edited, field, typed))
                plans.append((i, kind, b, meaning, own_code, plain, edited, field, typed))
            said = probe(program, env, rows)

            same = kept = 0
            for i, kind, b, meaning, own_code, plain, edited, field, typed in plans:
                item = said[plain]
                shown = shown_fields(item)
                if item["boxes"] or item["ended"] != 1:
                    fail("the close showed %s, ended %d" % (item["boxes"], item["ended"]), i, kind,
                         locale_name)
                if meaning is not None and shown != meaning:
                    fail("the window shows other values than the file means", i, kind, locale_name,
                         "file  %r\n    shown %r\n    means %r" % (b, shown, meaning))
                after = read_bytes(os.path.join(plain, "vostrel.ini"))
                bak = read_bytes(os.path.join(plain, "vostrel.ini.bak"))
                extra = sorted(set(os.listdir(plain)) - {"vostrel.ini", "vostrel.ini.bak"})
                if extra:
                    fail("left beside the file: %s" % extra, i, kind, locale_name)
                if meaning is None:
                    if bak != b:
                        fail("a file no code reads is not in vostrel.ini.bak as it was", i, kind,
                             locale_name, "file %r\n    .bak %r" % (b, bak))
                    own_code = read_rule(b, locale)[1]
                    kept += 1
                elif bak is not None:
                    fail("a vostrel.ini.bak for a file that reads whole", i, kind, locale_name)
                code = write_code(own_code, shown, locale)
                expected = format_rule(shown, code)
                if after != expected:
                    fail("the file after the close is not the values shown in %s" % (code,), i,
                         kind, locale_name, "file   %r\n    after  %r\n    wanted %r"
                         % (b, after, expected))
                same += after == b
                if meaning is None:
                    continue

                # The edit: the field typed into holds what it held and what was typed.
                item = said[edited]
                if shown_fields(item) != meaning or item["boxes"] or item["ended"] != 1:
                    fail("the window for the edit shows other values, or boxes", i, kind,
                         locale_name, "%r" % item)
                wanted = dict(meaning)
                # Return starts a line in the body; in a one-line field it types nothing.
                wanted[field] += typed.replace("\n", "\r\n" if field == BODY else "")
                code = write_code(own_code, wanted, locale)
                expected = format_rule(wanted, code)
                after = read_bytes(os.path.join(edited, "vostrel.ini"))
                if after != expected:
                    fail("after typing %r into %s the file is not what it should be" % (typed, field),
                         i, kind, locale_name, "file   %r\n    after  %r\n    wanted %r (%s)"
                         % (b, after, expected, code))
                elif read_rule(after, locale)[0] is None:
                    fail("the file after the edit does not read whole", i, kind, locale_name)
            print("%s: %d files loaded, shown and saved: %d back byte for byte, %d no code reads"
                  " (kept in .bak), %d edited"
                  % (locale_name, len(plans), same, kept, sum(1 for p in plans if p[3] is not None)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures[:40]:
        print("FAIL: " + f)
    if failures:
        print("%d failures (seed %d; VOSTREL_SEED=%d repeats the run)" % (len(failures), seed, seed))
        return 1
    print("settings files: all passed (seed %d)" % seed)
    return 0


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


if __name__ == "__main__":
    sys.exit(main())
