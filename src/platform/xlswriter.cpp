#include "platform/xlswriter.h"

#include <QSaveFile>
#include <QStringEncoder>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// Little-endian record builder.
class Bytes
{
public:
    Bytes &u8(unsigned v)
    {
        m_data.append(char(v & 0xFF));
        return *this;
    }
    Bytes &u16(unsigned v) { return u8(v).u8(v >> 8); }
    Bytes &u32(quint32 v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes &f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        return u32(quint32(bits & 0xFFFFFFFFu)).u32(quint32(bits >> 32));
    }
    Bytes &raw(const QByteArray &b)
    {
        m_data.append(b);
        return *this;
    }
    Bytes &str8(const QByteArray &b) { return u8(unsigned(b.size())).raw(b); }
    const QByteArray &data() const { return m_data; }

private:
    QByteArray m_data;
};

void record(QByteArray &out, quint16 type, const Bytes &body)
{
    Bytes head;
    head.u16(type).u16(unsigned(body.data().size()));
    out += head.data();
    out += body.data();
}

// The byte length of the longest head of Big5 bytes within maxBytes, never splitting a character.
qsizetype big5Cut(const QByteArray &bytes, qsizetype maxBytes)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype step = static_cast<unsigned char>(bytes.at(i)) >= 0x81 ? 2 : 1;
        if (i + step > maxBytes)
            break;
        i += step;
    }
    return i < bytes.size() ? i : bytes.size();
}

QByteArray toBig5(const QString &text, int *replaced)
{
    QStringEncoder enc("windows-950");
    QByteArray out = enc.encode(text);
    if (!enc.hasError())
        return out;
    out.clear();
    const QList<uint> points = text.toUcs4();
    for (uint cp : points) {
        QStringEncoder one("windows-950");
        const QByteArray b = one.encode(QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1));
        if (one.hasError() || b.isEmpty()) {
            out.append('?');
            ++*replaced;
        } else {
            out.append(b);
        }
    }
    return out;
}

constexpr quint16 kXfDefault = 15;
constexpr quint16 kXfDate = 16;
constexpr quint16 kXfBold = 17;
constexpr quint16 kDateFormat = 164;

constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr int kSector = 512;

void putU16(QByteArray &b, int at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void putU32(QByteArray &b, int at, quint32 v)
{
    putU16(b, at, quint16(v & 0xFFFF));
    putU16(b, at + 2, quint16(v >> 16));
}

QByteArray directoryEntry(const QString &name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e(128, '\0');
    putU32(e, 68, kNoStream);
    putU32(e, 72, kNoStream);
    putU32(e, 76, kNoStream);
    if (type == 0)
        return e;
    const QString n = name.left(31);
    for (int i = 0; i < n.size(); ++i)
        putU16(e, i * 2, n.at(i).unicode());
    putU16(e, 64, quint16((n.size() + 1) * 2));
    e[66] = char(type);
    e[67] = 1; // black
    putU32(e, 76, child);
    putU32(e, 116, start);
    putU32(e, 120, size);
    return e;
}

} // namespace

double excelSerial(const QDate &date)
{
    // Excel counts the non-existent 1900-02-29 as day 60.
    const qint64 days = date.toJulianDay() - QDate(1899, 12, 30).toJulianDay();
    return date < QDate(1900, 3, 1) ? double(days - 1) : double(days);
}

QByteArray compoundFile(const QByteArray &stream, const QString &streamName)
{
    QByteArray data = stream;
    if (data.size() < 4096)
        data.append(QByteArray(4096 - data.size(), '\0'));
    const quint32 dataSectors = quint32((data.size() + kSector - 1) / kSector);
    data.append(QByteArray(qsizetype(dataSectors) * kSector - data.size(), '\0'));

    // Sector order: stream, directory, FAT, DIFAT.
    quint32 fat = 1, difat = 0;
    for (;;) {
        const quint32 total = dataSectors + 1 + fat + difat;
        const quint32 needFat = (total + 127) / 128;
        const quint32 needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fat && needDifat == difat)
            break;
        fat = needFat;
        difat = needDifat;
    }
    const quint32 dirSector = dataSectors;
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDifat = firstFat + fat;

    std::vector<quint32> table(size_t(fat) * 128, kFreeSect);
    for (quint32 s = 0; s < dataSectors; ++s)
        table[s] = s + 1 < dataSectors ? s + 1 : kEndOfChain;
    table[dirSector] = kEndOfChain;
    for (quint32 s = 0; s < fat; ++s)
        table[firstFat + s] = kFatSect;
    for (quint32 s = 0; s < difat; ++s)
        table[firstDifat + s] = kDifSect;

    QByteArray header(kSector, '\0');
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (int i = 0; i < 8; ++i)
        header[i] = char(signature[i]);
    putU16(header, 24, 0x003E);
    putU16(header, 26, 0x0003);
    putU16(header, 28, 0xFFFE);
    putU16(header, 30, 9);
    putU16(header, 32, 6);
    putU32(header, 44, fat);
    putU32(header, 48, dirSector);
    putU32(header, 56, 4096);
    putU32(header, 60, kEndOfChain);
    putU32(header, 68, difat ? firstDifat : kEndOfChain);
    putU32(header, 72, difat);
    for (quint32 i = 0; i < 109; ++i)
        putU32(header, int(76 + i * 4), i < fat ? firstFat + i : kFreeSect);

    QByteArray out = header;
    out += data;
    out += directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    out += directoryEntry(streamName, 2, kNoStream, 0, quint32(stream.size() < 4096 ? 4096 : stream.size()));
    out += directoryEntry(QString(), 0, 0, 0, 0);
    out += directoryEntry(QString(), 0, 0, 0, 0);
    QByteArray fatBytes(qsizetype(fat) * kSector, '\0');
    for (size_t i = 0; i < table.size(); ++i)
        putU32(fatBytes, int(i * 4), table[i]);
    out += fatBytes;
    for (quint32 d = 0; d < difat; ++d) {
        QByteArray sector(kSector, '\0');
        for (quint32 i = 0; i < 127; ++i) {
            const quint32 index = 109 + d * 127 + i;
            putU32(sector, int(i * 4), index < fat ? firstFat + index : kFreeSect);
        }
        putU32(sector, 508, d + 1 < difat ? firstDifat + d + 1 : kEndOfChain);
        out += sector;
    }
    return out;
}

int XlsWriter::addSheet(const QString &name)
{
    QString clean;
    for (QChar c : name) {
        clean += QStringLiteral(":\\/?*[]").contains(c) ? QLatin1Char('_') : c;
    }
    clean = clean.trimmed();
    if (clean.isEmpty())
        clean = QStringLiteral("Sheet%1").arg(m_sheets.size() + 1);
    QByteArray bytes = toBig5(clean, &m_replaced);
    bytes.truncate(big5Cut(bytes, 31));
    const QByteArray base = bytes;
    for (int n = 2;; ++n) {
        bool taken = false;
        for (const Sheet &s : m_sheets)
            taken = taken || s.name.toLower() == bytes.toLower();
        if (!taken)
            break;
        const QByteArray suffix = '(' + QByteArray::number(n) + ')';
        bytes = base.left(big5Cut(base, 31 - suffix.size())) + suffix;
    }
    Sheet sheet;
    sheet.name = bytes;
    m_sheets.push_back(std::move(sheet));
    return int(m_sheets.size()) - 1;
}

QString XlsWriter::sheetName(int sheet) const
{
    if (sheet < 0 || sheet >= sheetCount())
        return QString();
    QStringDecoder dec("windows-950");
    return dec.decode(m_sheets[size_t(sheet)].name);
}

bool XlsWriter::inRange(int sheet, int row, int col) const
{
    return sheet >= 0 && sheet < sheetCount() && row >= 0 && row < kMaxRows && col >= 0 && col < kMaxColumns;
}

bool XlsWriter::setText(int sheet, int row, int col, const QString &text, Style style)
{
    if (!inRange(sheet, row, col))
        return false;
    Cell c;
    c.kind = Kind::Text;
    c.xf = style == Style::Bold ? kXfBold : kXfDefault;
    c.text = toBig5(text, &m_replaced);
    c.text.truncate(big5Cut(c.text, kMaxTextBytes));
    m_sheets[size_t(sheet)].cells[{row, col}] = c;
    return true;
}

bool XlsWriter::setNumber(int sheet, int row, int col, double value, Style style)
{
    if (!inRange(sheet, row, col) || !std::isfinite(value))
        return false;
    Cell c;
    c.kind = Kind::Number;
    c.xf = style == Style::Bold ? kXfBold : kXfDefault;
    c.number = value;
    m_sheets[size_t(sheet)].cells[{row, col}] = c;
    return true;
}

bool XlsWriter::setDate(int sheet, int row, int col, const QDate &date)
{
    if (!inRange(sheet, row, col))
        return false;
    auto &cells = m_sheets[size_t(sheet)].cells;
    if (!date.isValid()) {
        cells.erase({row, col});
        return true;
    }
    Cell c;
    c.kind = Kind::Number;
    c.xf = kXfDate;
    c.number = excelSerial(date);
    cells[{row, col}] = c;
    return true;
}

bool XlsWriter::setColumnWidth(int sheet, int col, double characters)
{
    if (!inRange(sheet, 0, col) || !(characters >= 0) || characters > 255)
        return false;
    m_sheets[size_t(sheet)].widths[col] = quint16(std::lround(characters * 256));
    return true;
}

QByteArray XlsWriter::sheetStream(const Sheet &sheet, bool first) const
{
    QByteArray out;
    record(out, 0x0809, Bytes().u16(0x0500).u16(0x0010).u16(0x0DBB).u16(0x07CC));
    for (const auto &[col, width] : sheet.widths)
        record(out, 0x007D, Bytes().u16(unsigned(col)).u16(unsigned(col)).u16(width).u16(kXfDefault).u16(0).u16(0));
    int firstRow = 0, lastRow = 0, firstCol = 0, lastCol = 0;
    if (!sheet.cells.empty()) {
        firstRow = sheet.cells.begin()->first.first;
        lastRow = sheet.cells.rbegin()->first.first + 1;
        firstCol = kMaxColumns;
        for (const auto &entry : sheet.cells) {
            firstCol = std::min(firstCol, entry.first.second);
            lastCol = std::max(lastCol, entry.first.second + 1);
        }
    }
    record(out, 0x0200, Bytes().u16(unsigned(firstRow)).u16(unsigned(lastRow)).u16(unsigned(firstCol))
                            .u16(unsigned(lastCol)).u16(0));
    for (const auto &[pos, cell] : sheet.cells) {
        Bytes b;
        b.u16(unsigned(pos.first)).u16(unsigned(pos.second)).u16(cell.xf);
        if (cell.kind == Kind::Text)
            record(out, 0x0204, b.u16(unsigned(cell.text.size())).raw(cell.text));
        else
            record(out, 0x0203, b.f64(cell.number));
    }
    record(out, 0x023E, Bytes().u16(first ? 0x06B6 : 0x00B6).u16(0).u16(0).u32(0x40));
    record(out, 0x000A, Bytes());
    return out;
}

QByteArray XlsWriter::bookStream() const
{
    std::vector<QByteArray> sheets;
    for (size_t i = 0; i < m_sheets.size(); ++i)
        sheets.push_back(sheetStream(m_sheets[i], i == 0));

    QByteArray globals;
    record(globals, 0x0809, Bytes().u16(0x0500).u16(0x0005).u16(0x0DBB).u16(0x07CC));
    record(globals, 0x0042, Bytes().u16(950));
    record(globals, 0x003D, Bytes().u16(0).u16(0).u16(0x3A00).u16(0x2000).u16(0x0038).u16(0).u16(0).u16(1).u16(0x0258));
    record(globals, 0x0022, Bytes().u16(0));
    int unused = 0;
    const QByteArray fontName = toBig5(QStringLiteral("新細明體"), &unused);
    // Font indexes skip 4: the fifth FONT record is font 5, our bold one.
    for (int i = 0; i < 5; ++i) {
        const bool bold = i == 4;
        record(globals, 0x0031, Bytes().u16(240).u16(bold ? 0x0001 : 0).u16(0x7FFF).u16(bold ? 700 : 400).u16(0)
                                    .u8(0).u8(0).u8(0x88).u8(0).str8(fontName));
    }
    record(globals, 0x041E, Bytes().u16(kDateFormat).str8(QByteArrayLiteral("yyyy/mm/dd")));
    auto xf = [&](unsigned font, unsigned format, unsigned type, unsigned align) {
        record(globals, 0x00E0, Bytes().u16(font).u16(format).u16(type).u16(align).u16(0x20C0).u16(0).u16(0).u16(0));
    };
    for (int i = 0; i < 15; ++i)
        xf(0, 0, 0xFFF5, 0x0020);
    xf(0, 0, 0x0001, 0xF820);          // 15 default cell
    xf(0, kDateFormat, 0x0001, 0xFC20); // 16 date
    xf(5, 0, 0x0001, 0xF820);          // 17 bold
    record(globals, 0x0293, Bytes().u16(0x8000).u8(0).u8(0xFF));

    // BOUNDSHEET sizes do not depend on the offsets, so measure them first.
    qsizetype boundSize = 0;
    for (const Sheet &s : m_sheets)
        boundSize += 4 + 4 + 2 + 1 + s.name.size();
    quint32 offset = quint32(globals.size() + boundSize + 4);
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        record(globals, 0x0085, Bytes().u32(offset).u16(0).str8(m_sheets[i].name));
        offset += quint32(sheets[i].size());
    }
    record(globals, 0x000A, Bytes());
    for (const QByteArray &s : sheets)
        globals += s;
    return globals;
}

bool XlsWriter::save(const QString &path, QString *error) const
{
    if (m_sheets.empty()) {
        if (error)
            *error = QStringLiteral("活頁簿沒有工作表");
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(compoundFile(bookStream())) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("無法寫入 %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace platform
