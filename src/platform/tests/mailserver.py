#!/usr/bin/env python3
"""A local SMTP server for the mail tests (aiosmtpd).

Serves on 127.0.0.1 on a free port and prints the port as one line on standard output.
Every command verb it is given goes as one line into <out>/commands.txt, each accepted
login into <out>/auth.txt ("mechanism user password"), and each message into
<out>/message-<n>.eml, with its envelope in <out>/envelope-<n>.txt. The process ends by
itself after --lifetime seconds.

Modes: plain (no TLS offered), starttls (STARTTLS offered), tls (TLS from the first byte).
--auth offers AUTH PLAIN and LOGIN (in plain mode also without TLS) and accepts only
--user/--password. --refuse answers MAIL FROM with 550.
"""

import argparse
import asyncio
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--mode", choices=["plain", "starttls", "tls"], default="plain")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--out", required=True)
    p.add_argument("--auth", action="store_true")
    p.add_argument("--user", default="")
    p.add_argument("--password", default="")
    p.add_argument("--refuse", action="store_true")
    p.add_argument("--lifetime", type=float, default=60.0)
    a = p.parse_args()

    out = a.out
    counter = {"n": 0}

    def record(name, line):
        with open(os.path.join(out, name), "a", encoding="utf-8") as f:
            f.write(line + "\n")

    class Handler:
        async def handle_MAIL(self, server, session, envelope, address, options):
            if a.refuse:
                return "550 5.7.1 sender refused"
            envelope.mail_from = address
            envelope.mail_options.extend(options)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            counter["n"] += 1
            n = counter["n"]
            with open(os.path.join(out, "message-%d.eml" % n), "wb") as f:
                f.write(envelope.original_content or envelope.content)
            with open(os.path.join(out, "envelope-%d.txt" % n), "w", encoding="utf-8") as f:
                f.write("from %s\n" % envelope.mail_from)
                for r in envelope.rcpt_tos:
                    f.write("to %s\n" % r)
                f.write("tls %s\n" % ("yes" if session.ssl or a.mode == "tls" else "no"))
            return "250 Message accepted"

    def authenticator(server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            return AuthResult(success=False, handled=False)
        user = auth_data.login.decode("utf-8", "replace")
        password = auth_data.password.decode("utf-8", "replace")
        record("auth.txt", "%s %s %s" % (mechanism, user, password))
        return AuthResult(success=(user == a.user and password == a.password))

    class Recording(SMTP):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, **kwargs)
            for verb, method in list(self._smtp_methods.items()):
                self._smtp_methods[verb] = self._recorded(verb, method)

        @staticmethod
        def _recorded(verb, method):
            async def call(arg):
                record("commands.txt", verb)
                return await method(arg)
            return call

    context = None
    if a.mode in ("starttls", "tls"):
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)

    def factory():
        kwargs = dict(hostname="localhost", timeout=30)
        if a.mode == "starttls":
            kwargs["tls_context"] = context
        if a.auth:
            kwargs["authenticator"] = authenticator
            kwargs["auth_require_tls"] = a.mode == "starttls"
        return Recording(Handler(), **kwargs)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(
        loop.create_server(factory, host="127.0.0.1", port=0, ssl=context if a.mode == "tls" else None))
    port = server.sockets[0].getsockname()[1]
    sys.stdout.write("%d\n" % port)
    sys.stdout.flush()
    loop.call_later(a.lifetime, loop.stop)
    loop.run_forever()


if __name__ == "__main__":
    main()
