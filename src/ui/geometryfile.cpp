#include "ui/geometryfile.h"

#include <QFile>
#include <QSaveFile>

namespace ui {

namespace {

QByteArray recordKey(const QString &name)
{
    return ':' + name.toUtf8() + ':';
}

QByteArray numbers(const WindowGeometry &g)
{
    return geometryNumber(g.left) + geometryNumber(g.top) + geometryNumber(g.width) + geometryNumber(g.height);
}

} // namespace

QByteArray geometryNumber(int v)
{
    if (v < -999 || v > 9999)
        return QByteArrayLiteral("****");
    return QByteArray::number(v).rightJustified(4, ' ');
}

int readGeometryNumber(QByteArrayView four)
{
    qsizetype i = 0;
    while (i < four.size() && four[i] == ' ')
        ++i;
    bool negative = false;
    if (i < four.size() && (four[i] == '-' || four[i] == '+'))
        negative = four[i++] == '-';
    int v = 0;
    for (; i < four.size() && four[i] >= '0' && four[i] <= '9'; ++i)
        v = v * 10 + (four[i] - '0');
    return negative ? -v : v;
}

std::optional<WindowGeometry> findGeometry(const QByteArray &file, const QString &name)
{
    const QByteArray key = recordKey(name);
    const qsizetype at = file.indexOf(key);
    if (at < 0)
        return std::nullopt;
    const QByteArray rest = file.mid(at + key.size(), 16);
    auto part = [&](int i) { return rest.mid(4 * i, 4); };
    return WindowGeometry{readGeometryNumber(part(0)), readGeometryNumber(part(1)), readGeometryNumber(part(2)),
                          readGeometryNumber(part(3))};
}

QByteArray storeGeometry(QByteArray file, const QString &name, const WindowGeometry &g)
{
    const QByteArray key = recordKey(name);
    const qsizetype at = file.indexOf(key);
    if (at < 0)
        return file + key + numbers(g) + '\r';
    return file.replace(at + key.size(), 16, numbers(g));
}

QByteArray readGeometryFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeGeometryFile(const QString &path, const QByteArray &content)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(content);
    return f.commit();
}

} // namespace ui
