"""A real SMTP server for the tests (aiosmtpd), on loopback.

Usage: /usr/bin/python3 smtp_sink.py OUTDIR
Prints the port it listens on, then writes each message it accepts to OUTDIR as
N.env (envelope sender and recipients, one a line) and N.eml (the data as received).
Ends when its standard input closes.
"""
import asyncio
import os
import sys

from aiosmtpd.smtp import SMTP


class Sink:
    def __init__(self, outdir):
        self.outdir = outdir
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.outdir, str(self.count))
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".env", "w", encoding="utf-8") as f:
            f.write("\n".join([envelope.mail_from] + list(envelope.rcpt_tos)) + "\n")
        os.replace(base + ".eml.tmp", base + ".eml")
        return "250 2.0.0 Ok: queued"


async def main():
    outdir = sys.argv[1]
    loop = asyncio.get_running_loop()
    handler = Sink(outdir)
    server = await loop.create_server(
        # SMTPUTF8 on: a local part in UTF-8 is taken, as Exim and Postfix take it; aiosmtpd
        # refuses it otherwise ("500 Error: strict ASCII mode").
        lambda: SMTP(handler, decode_data=False, hostname="sink.test", enable_SMTPUTF8=True),
        "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    # Stop when the test closes our standard input (or dies).
    await loop.run_in_executor(None, sys.stdin.read)
    server.close()


asyncio.run(main())
