"""The oracle of tst_message_round_trip: what a mail reader gets of each delivered message.

Usage: /usr/bin/python3 round_trip_check.py DIR
DIR holds cases.json (what was typed for each message: subject, body, the sender's and
the recipient's fields and the addresses inside them, the code page) and the messages as
the SMTP server took them, N.eml and N.env (tests/smtp_sink.py). Each message is read with
Python's email package (policy=default), as a mail reader reads it, and must give back what
was typed, as the code page holds it: the Subject, the body (a line cut to keep within the
line limit joined again), the addresses of From and To, and the envelope. Every line of the message must be
within 998 octets, with no bare CR or LF, a line of the Subject that holds an encoded-word
within 76, and the parser must find no defect.

Prints one JSON object: {"checked": N, "failures": [...]}, each failure naming the case.
"""
import email
import email.policy
import json
import os
import re
import sys

MAX_LINE = 998


def through_code_page(text, code_page):
    """The text as the code page holds it: a character it lacks becomes "?"."""
    if code_page == "UTF-8":
        return text
    return text.encode("cp932", errors="replace").decode("cp932")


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


def joins_back(typed_lines, read_lines):
    """Whether the reader's lines are the typed lines, each maybe cut into pieces."""
    i = 0
    for typed in typed_lines:
        if typed == "":
            if i >= len(read_lines) or read_lines[i] != "":
                return False
            i += 1
            continue
        got = ""
        while got != typed:
            if i >= len(read_lines) or not read_lines[i] or not typed.startswith(got + read_lines[i]):
                return False
            got += read_lines[i]
            i += 1
    return i == len(read_lines)


def check(case, directory):
    n = case["n"]
    cp = case["code_page"]
    problems = []
    with open(os.path.join(directory, f"{n}.eml"), "rb") as f:
        raw = f.read()
    lines = raw.split(b"\r\n")[:-1]
    for line in lines:
        if len(line) > MAX_LINE:
            problems.append(f"a line of {len(line)} octets")
        if b"\r" in line or b"\n" in line:
            problems.append("a bare CR or LF")
    # A line of the Subject that holds an encoded-word: at most 76 octets (RFC 2047, 2).
    subject = [i for i, line in enumerate(lines) if line.startswith(b"Subject:")]
    i = subject[0] if subject else len(lines)
    while i < len(lines) and (i == subject[0] or lines[i][:1] in (b" ", b"\t")):
        if b"=?" in lines[i] and len(lines[i]) > 76:
            problems.append(f"a Subject line of {len(lines[i])} octets with an encoded-word")
        i += 1
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    defects = [type(d).__name__ for d in msg.defects]
    for name in ("Subject", "From", "To"):
        if msg[name] is None:
            problems.append(f"no {name}")
        else:
            defects += [type(d).__name__ for d in msg[name].defects]
    if defects:
        problems.append("defects: " + ", ".join(defects))

    want_subject = through_code_page(case["subject"], cp)
    if msg["Subject"] is not None and str(msg["Subject"]) != want_subject:
        problems.append(f"subject {str(msg['Subject'])!r} for {want_subject!r}")
    want_from = ascii_domain(through_code_page(case["sender_address"], cp))
    want_to = ascii_domain(through_code_page(case["recipient_address"], cp))
    if msg["From"] is not None and msg["From"].addresses[0].addr_spec != want_from:
        problems.append(f"From {str(msg['From'])!r} for {want_from!r}")
    if msg["To"] is not None and msg["To"].addresses[0].addr_spec != want_to:
        problems.append(f"To {str(msg['To'])!r} for {want_to!r}")
    with open(os.path.join(directory, f"{n}.env"), encoding="utf-8", errors="replace") as f:
        envelope = f.read().splitlines()
    if envelope != [want_from, want_to]:
        problems.append(f"envelope {envelope!r} for {[want_from, want_to]!r}")

    read = msg.get_content().replace("\r\n", "\n")
    if read.endswith("\n"):
        read = read[:-1]
    if not joins_back(lines_of(through_code_page(case["body"], cp)), read.split("\n")):
        problems.append(f"body {read[:120]!r}... for {case['body'][:120]!r}...")
    return problems


def main():
    directory = sys.argv[1]
    with open(os.path.join(directory, "cases.json"), encoding="utf-8") as f:
        cases = json.load(f)
    failures = []
    for case in cases:
        for problem in check(case, directory):
            failures.append({"case": case["n"], "code_page": case["code_page"], "problem": problem})
    print(json.dumps({"checked": len(cases), "failures": failures}, ensure_ascii=False))


main()
