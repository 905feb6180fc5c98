"""The oracle of tst_message_round_trip: what mail readers get of each delivered message.

Usage: /usr/bin/python3 round_trip_check.py DIR
DIR holds cases.json (for each message what was typed: the subject, the body, the name and
the address of the sender and of the recipient, the code page) and the messages as the SMTP
server took them, N.eml and N.env (tests/smtp_sink.py). Three readers, each as Debian ships
it and none helped, read every message:
  - Python's email package (policy=default), here;
  - Perl's Email::MIME with Encode (read_perl.pl);
  - neomutt, decoding as it shows a message (read_neomutt.sh).
Each must give back what was typed, as the code page holds it (a character CP932 lacks is
"?"), less what no field can show (a control character of a one-line field but the tab, a
NUL of the body): the Subject, the name and the address of From and To, and the body, its
lines whole. The envelope must carry the addresses; every line of the message must be within
998 octets, with no bare CR or LF, a line of a header field that holds an encoded-word
within 76; Python's parser must find no defect.

Where a reader is wrong for a reason of its own, EXCUSED says why, next to the test that
confirms it is that reason and no other.

Prints one JSON object: {"checked": N, "excused": {...}, "failures": [...]}.
"""
import email
import email.policy
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

MAX_LINE = 998
HERE = os.path.dirname(os.path.abspath(__file__))


def through_code_page(text, code_page):
    """The text as the code page holds it: a character it lacks becomes "?"."""
    if code_page == "UTF-8":
        return text
    return text.encode("cp932", errors="replace").decode("cp932")


def shown(text):
    """A one-line field's text as a header carries it: no control character but the tab."""
    return "".join(c for c in text if c == "\t" or not (ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F))


def ascii_domain(address):
    local, at, domain = address.rpartition("@")
    if not at or domain.isascii():
        return address
    try:
        return local + "@" + domain.encode("idna").decode("ascii")
    except UnicodeError:
        return address


def lines_of(text):
    return re.split(r"\r\n|\r|\n", text)


def body_read(text):
    """A reader's body as lines: its own last line end is no line of the body."""
    text = text.replace("\r\n", "\n")
    if text.endswith("\n"):
        text = text[:-1]
    return text.split("\n")


def only_blanks_added(want, got):
    """Whether got is want with some blanks put in, one in every 900 octets at most. Bytes are
    compared, for a blank may stand inside a character's UTF-8 (got read with
    surrogateescape)."""
    want = want.encode()
    got = got.encode("utf-8", "surrogateescape")
    extra = len(got) - len(want)
    if extra <= 0 or extra > len(want) // 900 + 1:
        return False
    i = 0
    for c in got:
        if i < len(want) and c == want[i]:
            i += 1
        elif c != 0x20:
            return False
    return i == len(want)


# Each excuse: (reader, what, reason, test). The test gets what was wanted and what the
# reader gave, and holds only when the reader is wrong for just that reason.
EXCUSED = [
    ("perl", "address",
     "Email::MIME reads the raw bytes of a header as Latin-1: it knows no UTF-8 header "
     "(RFC 6532), the one form a local part that is not ASCII has",
     lambda want, got: not want.isascii() and got == want.encode("utf-8").decode("latin-1")),
    ("python", "address",
     "email's address parser is RFC 5322's: the UTF-8 bytes of a local part that is not "
     "ASCII stay undecoded (surrogate escapes), though str() of the field shows them right",
     lambda want, got: not want.isascii()
     and got.encode("ascii", "surrogateescape") == want.encode("utf-8")),
    ("python", "name",
     "email keeps the blank between two encoded-words of a name (RFC 2047, 6.2: it is no "
     "part of the text), as a long name needs several",
     lambda want, got: len(got) > len(want) and got.replace(" ", "") == want.replace(" ", "")),
    ("neomutt", "subject",
     "neomutt shows a tab in a header as \"?\"",
     lambda want, got: "\t" in want and got == want.replace("\t", "?")),
    ("neomutt", "subject",
     "neomutt writes a decoded field of more than 998 octets folded, a line break and a blank "
     "put inside its words, a UTF-8 character cut in two there",
     lambda want, got: len(want.encode()) > 990 and only_blanks_added(want, got)),
    ("neomutt", "name",
     "neomutt drops the quotation marks that a quoted name holds when it shows the name",
     lambda want, got: '"' in want and got == want.replace('"', "")),
]


class Checker:
    def __init__(self):
        self.failures = []
        self.excused = {}

    def compare(self, case, reader, what, want, got):
        if want == got:
            return
        for who, field, reason, holds in EXCUSED:
            if who == reader and field == what and holds(want, got):
                self.excused[f"{reader} {what}: {reason}"] = \
                    self.excused.get(f"{reader} {what}: {reason}", 0) + 1
                return
        self.fail(case, f"{reader}: {what} {got!r} for {want!r}")

    def fail(self, case, problem):
        self.failures.append({"case": case["n"], "code_page": case["code_page"], "problem": problem})

    def wanted(self, case):
        cp = case["code_page"]
        return {
            "subject": through_code_page(shown(case["subject"]), cp),
            "from": (through_code_page(case["sender"]["name"], cp),
                     ascii_domain(case["sender"]["address"])),
            "to": (through_code_page(case["recipient"]["name"], cp),
                   ascii_domain(case["recipient"]["address"])),
            "body": lines_of(through_code_page(case["body"].replace("\0", ""), cp)),
        }

    def compare_all(self, case, reader, read):
        want = self.wanted(case)
        self.compare(case, reader, "subject", want["subject"], read["subject"])
        for field, typed in (("from", case["sender"]), ("to", case["recipient"])):
            name, address = read[field]
            self.compare(case, reader, "name", want[field][0], name)
            # An international domain may be shown in its ASCII form or as it was typed.
            if address != typed["address"]:
                self.compare(case, reader, "address", want[field][1], address)
        if want["body"] != read["body"]:
            self.fail(case, f"{reader}: body {read['body'][:3]!r}... for {want['body'][:3]!r}...")

    def check_wire(self, case, raw, envelope):
        lines = raw.split(b"\r\n")[:-1]
        head = lines[:lines.index(b"")] if b"" in lines else lines
        for line in lines:
            if len(line) > MAX_LINE:
                self.fail(case, f"a line of {len(line)} octets")
            if b"\r" in line or b"\n" in line:
                self.fail(case, "a bare CR or LF")
        for line in head:
            if b"=?" in line and len(line) > 76:
                self.fail(case, f"a header line of {len(line)} octets with an encoded-word")
            if any(c < 0x20 and c != 0x09 or c == 0x7F for c in line):
                self.fail(case, f"a control character in the header: {line!r}")
        want = self.wanted(case)
        if envelope != [want["from"][1], want["to"][1]]:
            self.fail(case, f"envelope {envelope!r} for {[want['from'][1], want['to'][1]]!r}")


def read_python(raw):
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    defects = [type(d).__name__ for d in msg.defects]
    read = {}
    for name in ("Subject", "From", "To"):
        if msg[name] is None:
            return None, [f"no {name}"]
        defects += [type(d).__name__ for d in msg[name].defects]
    read["subject"] = str(msg["Subject"])
    for name in ("From", "To"):
        mailbox = msg[name].addresses[0]
        read[name.lower()] = (mailbox.display_name, mailbox.addr_spec)
    read["body"] = body_read(msg.get_content())
    return read, defects


def read_perl(files):
    out = subprocess.run(["perl", os.path.join(HERE, "read_perl.pl")] + files,
                         capture_output=True, check=True, timeout=300).stdout
    reads = {}
    for line in out.decode("utf-8").split("\n"):
        if not line:
            continue
        r = json.loads(line)
        if "error" in r:
            reads[r["file"]] = r
            continue
        reads[r["file"]] = {"subject": r["subject"],
                            "from": (r["from"]["name"], r["from"]["address"]),
                            "to": (r["to"]["name"], r["to"]["address"]),
                            "body": body_read(r["body"])}
    return reads


def unquoted_name(text):
    text = text.strip()
    if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
        return re.sub(r"\\(.)", r"\1", text[1:-1])
    return text


def mailbox_shown(value):
    """A From or To field as neomutt shows it: "Name <addr>", "\"Name\" <addr>" or "addr"."""
    m = re.fullmatch(r"(.*?)\s*<([^<>]*)>", value.strip(), re.S)
    if not m:
        return ("", value.strip())
    return (unquoted_name(m.group(1)), m.group(2))


def read_neomutt(directory, cases):
    """Every message read by neomutt, by its Message-ID."""
    maildir = tempfile.mkdtemp(prefix="vostrel-maildir-")
    try:
        for sub in ("cur", "new", "tmp"):
            os.mkdir(os.path.join(maildir, sub))
        # A Maildir holds each message as a file with LF line ends, as a local delivery
        # writes it.
        for case in cases:
            with open(os.path.join(directory, f"{case['n']}.eml"), "rb") as f:
                raw = f.read()
            with open(os.path.join(maildir, "cur", f"{case['n']:05d}.vostrel:2,S"), "wb") as f:
                f.write(raw.replace(b"\r\n", b"\n"))
        out = os.path.join(maildir, "out")
        subprocess.run(["bash", os.path.join(HERE, "read_neomutt.sh"), maildir, out],
                       check=True, timeout=300, stdin=subprocess.DEVNULL)
        with open(out, "rb") as f:
            # A character that neomutt cut in two stays as its bytes.
            text = f.read().decode("utf-8", errors="surrogateescape")
        if os.environ.get("VOSTREL_DEBUG_NEOMUTT"):
            shutil.copy(out, os.environ["VOSTREL_DEBUG_NEOMUTT"])
    finally:
        shutil.rmtree(maildir)
    reads = {}
    for chunk in text.split("\n=====END=====\n"):
        if not chunk.strip():
            continue
        head, _, body = chunk.partition("\n\n")
        fields = {}
        for m in re.finditer(r"^([A-Za-z-]+): ?(.*(?:\n[ \t].*)*)", head, re.M):
            fields.setdefault(m.group(1).lower(), m.group(2).replace("\n", ""))
        reads[fields.get("message-id", "")] = {
            "subject": fields.get("subject", ""),
            "from": mailbox_shown(fields.get("from", "")),
            "to": mailbox_shown(fields.get("to", "")),
            "body": body_read(body),
        }
    return reads


def main():
    directory = sys.argv[1]
    with open(os.path.join(directory, "cases.json"), encoding="utf-8") as f:
        cases = json.load(f)
    checker = Checker()
    files = [os.path.join(directory, f"{case['n']}.eml") for case in cases]
    perl = read_perl(files)
    neomutt = read_neomutt(directory, cases)
    for case, file in zip(cases, files):
        with open(file, "rb") as f:
            raw = f.read()
        with open(os.path.join(directory, f"{case['n']}.env"), encoding="utf-8",
                  errors="surrogateescape") as f:
            envelope = f.read().splitlines()
        checker.check_wire(case, raw, envelope)

        read, defects = read_python(raw)
        if read is None:
            checker.fail(case, f"python: {defects}")
            continue
        # A local part that is not ASCII is RFC 6532's; RFC 5322's parser says so.
        if not all(case[w]["address"].split("@")[0].isascii() for w in ("sender", "recipient")):
            defects = [d for d in defects
                       if d not in ("NonASCIILocalPartDefect", "UndecodableBytesDefect")]
        if defects:
            checker.fail(case, "python: defects: " + ", ".join(defects))
        checker.compare_all(case, "python", read)

        if "error" in perl[file]:
            checker.fail(case, "perl: " + perl[file]["error"])
        else:
            checker.compare_all(case, "perl", perl[file])

        message_id = email.message_from_bytes(raw, policy=email.policy.compat32)["Message-ID"]
        if message_id not in neomutt:
            checker.fail(case, "neomutt: the message was not read")
        else:
            checker.compare_all(case, "neomutt", neomutt[message_id])
    print(json.dumps({"checked": len(cases), "excused": checker.excused,
                      "failures": checker.failures}, ensure_ascii=False))


main()
