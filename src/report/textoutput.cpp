#include "report/textoutput.h"

#include "db/big5.h"

#include <QMap>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

QByteArray big5Of(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        bool ok = true;
        const QByteArray b = db::toBig5(QString(c), &ok);
        out += ok && !b.isEmpty() ? b : QByteArray("?");
    }
    return out;
}

void put(QByteArray &line, int column, const QByteArray &bytes)
{
    column = std::max(column, 0);
    if (line.size() < column + bytes.size())
        line.append(QByteArray(column + bytes.size() - line.size(), ' '));
    std::copy(bytes.cbegin(), bytes.cend(), line.begin() + column);
}

QByteArray pageText(const Page &page)
{
    struct Piece
    {
        double top;
        int column;
        QByteArray bytes;
    };
    QList<Piece> pieces;
    for (const Primitive &p : page.items) {
        if (p.kind != Primitive::Kind::Text)
            continue;
        QString text = p.text;
        text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QByteArray bytes = big5Of(text.trimmed());
        if (bytes.isEmpty())
            continue;
        const int left = int(std::lround(p.rect.left() / kTextColumnMm));
        const int width = int(std::lround(p.rect.width() / kTextColumnMm));
        int column = left;
        if (p.align == HAlign::Right)
            column = left + width - int(bytes.size());
        else if (p.align == HAlign::Center)
            column = left + (width - int(bytes.size())) / 2;
        pieces.append({p.rect.top(), column, bytes});
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece &a, const Piece &b) { return a.top < b.top; });
    QMap<int, QByteArray> lines;
    int line = -1;
    double lastTop = 0;
    for (const Piece &p : pieces) {
        if (line < 0)
            line = 0;
        else if (p.top - lastTop > kTextLineMm / 4)
            line += std::max(1, int(std::lround((p.top - lastTop) / kTextLineMm)));
        lastTop = p.top;
        put(lines[line], p.column, p.bytes);
    }
    QByteArray out;
    const int last = lines.isEmpty() ? -1 : lines.lastKey();
    for (int i = 0; i <= last; ++i) {
        QByteArray l = lines.value(i);
        while (l.endsWith(' '))
            l.chop(1);
        out += l + "\r\n";
    }
    return out;
}

} // namespace

QByteArray documentText(const Document &doc)
{
    QByteArray out;
    for (int i = 0; i < doc.pages.size(); ++i) {
        if (i > 0)
            out += '\f';
        out += pageText(doc.pages.at(i));
    }
    return out;
}

base::Status writeDocumentText(const Document &doc, const QString &path)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return base::fail(QStringLiteral("無法寫入 %1：%2").arg(path, f.errorString()));
    const QByteArray text = documentText(doc);
    if (f.write(text) != text.size() || !f.commit())
        return base::fail(QStringLiteral("無法寫入 %1：%2").arg(path, f.errorString()));
    return base::ok();
}

} // namespace report
