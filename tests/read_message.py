"""Reads a delivered message as a mail reader does (Python's email package).

Usage: python3 read_message.py FILE
Prints one JSON object: the decoded Subject, From, the Date as the moment it reads
(ISO 8601), Message-ID, Content-Type's charset, the body as text, and the defects the
parser found (in the header and the body).
"""
import email
import email.policy
import json
import sys

with open(sys.argv[1], "rb") as f:
    msg = email.message_from_binary_file(f, policy=email.policy.default)

defects = [type(d).__name__ for d in msg.defects]
for name in ("Subject", "From", "Date", "Message-ID"):
    value = msg[name]
    if value is not None:
        defects += [type(d).__name__ for d in value.defects]

print(json.dumps({
    "subject": str(msg["Subject"]) if msg["Subject"] is not None else None,
    "from": str(msg["From"]) if msg["From"] is not None else None,
    "date": msg["Date"].datetime.isoformat() if msg["Date"] is not None else None,
    "message_id": str(msg["Message-ID"]) if msg["Message-ID"] is not None else None,
    "charset": msg.get_content_charset(),
    "body": msg.get_content(),
    "defects": defects,
}, ensure_ascii=False))
