#pragma once

#include "tools.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace platform::testing {

// A MIME message as Python's mail parser reads it: subject, from, to, cc, receipt
// (Disposition-Notification-To), returnReceipt (Return-Receipt-To), the body's type, charset,
// text and raw bytes (bodyHex), and files: [name, md5 of the contents, contents in hex] of each
// attachment. Empty when no parser is at hand.
inline QJsonObject parsedByPython(const QByteArray &mime)
{
    const QString python = pythonWith(QStringLiteral("email.policy"));
    if (python.isEmpty())
        return {};
    const auto out = runTool(
        python,
        {QStringLiteral("-c"),
         QStringLiteral("import sys, json, email, email.policy, hashlib\n"
                        "m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)\n"
                        "b = m.get_body(('plain', 'html'))\n"
                        "print(json.dumps({'subject': str(m['subject']), 'from': str(m['from']), 'to': str(m['to']),\n"
                        "  'cc': str(m['cc']), 'receipt': str(m['Disposition-Notification-To']),\n"
                        "  'returnReceipt': str(m['Return-Receipt-To']),\n"
                        "  'body': b.get_content(), 'bodyHex': b.get_payload(decode=True).hex(),\n"
                        "  'type': b.get_content_type(), 'charset': b.get_content_charset(),\n"
                        "  'files': [[p.get_filename(), hashlib.md5(p.get_payload(decode=True)).hexdigest(),\n"
                        "             p.get_payload(decode=True).hex()] for p in m.iter_attachments()]}))\n")},
        mime);
    return out ? QJsonDocument::fromJson(*out).object() : QJsonObject();
}

} // namespace platform::testing
