#include "db/big5.h"
#include "db/codec.h"

#include "fieldmaker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include <QMap>

namespace {

using dbtest::fd;

// A memo store in memory that records what it was given.
class MapMemos final : public db::MemoStore
{
public:
    bool readMemo(quint32 block, QByteArray &data, QString *err) override
    {
        if (block == 0) { data.clear(); return true; }
        if (!m.contains(block)) { if (err) *err = QStringLiteral("past end"); return false; }
        data = m.value(block).second;
        return true;
    }
    quint32 writeMemo(quint32 oldBlock, const QByteArray &data, int type, QString *) override
    {
        if (data.isEmpty()) return 0;
        const quint32 b = (oldBlock && m.value(oldBlock).second.size() >= data.size()) ? oldBlock : next++;
        m[b] = {type, data};
        return b;
    }
    QMap<quint32, QPair<int, QByteArray>> m;
    quint32 next = 8;
};

TEST(Structure, LaysOutOffsetsAndNullBitsInFieldOrder)
{
    const db::Structure s({fd("a", 'C', 10, 0, true), fd("v", 'V', 5, 0, true), fd("n", 'N', 8, 2),
                           fd("m", 'M', 10), fd("q", 'Q', 4), fd("d", 'D', 3, 0, true)});
    ASSERT_EQ(s.count(), 7);
    const struct { int offset, width, nullBit, varBit; } want[] = {
        {1, 10, 0, -1}, {11, 5, 2, 1}, {16, 8, -1, -1}, {24, 4, -1, -1}, {28, 4, -1, 3}, {32, 8, 4, -1}, {40, 1, -1, -1}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(s.field(i).offset, want[i].offset) << i;
        EXPECT_EQ(s.field(i).width, want[i].width) << i;
        EXPECT_EQ(s.field(i).nullBit, want[i].nullBit) << i;
        EXPECT_EQ(s.field(i).varBit, want[i].varBit) << i;
    }
    EXPECT_EQ(s.field(6).name, QStringLiteral("_NullFlags"));
    EXPECT_TRUE(s.field(6).system);
    EXPECT_EQ(s.nullFlagsIndex(), 6);
    EXPECT_EQ(s.recordLength(), 41);
    EXPECT_EQ(s.userFields().size(), 6);
    EXPECT_EQ(s.indexOf(QStringLiteral("V")), 1);
    EXPECT_EQ(s.indexOf(QStringLiteral("x")), -1);
    EXPECT_TRUE(s.hasMemo());
    // Nine bits need two bytes; no bits need no column.
    QList<db::FieldDef> nine;
    for (int i = 0; i < 9; ++i) nine.append(fd(QByteArray("f" + QByteArray::number(i)).constData(), 'C', 1, 0, true));
    EXPECT_EQ(db::Structure(nine).field(9).width, 2);
    EXPECT_EQ(db::Structure({fd("a", 'C', 3)}).nullFlagsIndex(), -1);
}

struct RoundTrip
{
    db::FieldDef field;
    db::Value in;
    const char *stored;  // exact field bytes, nullptr to skip
    int storedLen;
    db::Value out;       // what reads back
};

TEST(Codec, RoundTripsEveryType)
{
    const QDateTime dt(QDate(2024, 3, 1), QTime(13, 45, 30, 250));
    const RoundTrip cases[] = {
        {fd("c", 'C', 6), db::Value("ab"), "ab    ", 6, db::Value("ab    ")},
        {fd("c", 'C', 5), db::Value(QString::fromUtf16(u"中文字")), "\xA4\xA4\xA4\xE5 ", 5, db::Value(QString::fromUtf16(u"中文 "))},
        {fd("n", 'N', 8, 2), db::Value(2.675), "    2.68", 8, db::Value(2.68)},
        {fd("n", 'N', 6), db::Value(-42), "   -42", 6, db::Value(-42)},
        {fd("f", 'F', 10, 3), db::Value(1.0005), "     1.001", 10, db::Value(1.001)},
        {fd("d", 'D'), db::Value(QDate(2026, 1, 31)), "20260131", 8, db::Value(QDate(2026, 1, 31))},
        {fd("d", 'D'), db::Value::emptyDate(), "        ", 8, db::Value::emptyDate()},
        {fd("l", 'L'), db::Value(true), "T", 1, db::Value(true)},
        {fd("l", 'L'), db::Value(false), "F", 1, db::Value(false)},
        {fd("i", 'I'), db::Value(-2), "\xFE\xFF\xFF\xFF", 4, db::Value(-2)},
        {fd("b", 'B'), db::Value(0.1), "\x9A\x99\x99\x99\x99\x99\xB9\x3F", 8, db::Value(0.1)},
        {fd("y", 'Y'), db::Value(1999.99), "\x9C\x2C\x31\x01\0\0\0\0", 8, db::Value(1999.99)},
        {fd("t", 'T'), db::Value(dt), "\xD3\x8A\x25\x00\x8A\xC5\xF3\x02", 8, db::Value(dt)},
        {fd("t", 'T'), db::Value(QDateTime()), "\0\0\0\0\0\0\0\0", 8, db::Value(QDateTime())},
        {fd("v", 'V', 6), db::Value("abc"), "abc\0\0\x03", 6, db::Value("abc")},
        {fd("v", 'V', 3), db::Value("abc"), "abc", 3, db::Value("abc")},
        {fd("q", 'Q', 4), db::Value::binary(QByteArray("\x00\xFF", 2)), "\x00\xFF\x00\x02", 4, db::Value::binary(QByteArray("\x00\xFF", 2))},
    };
    for (const RoundTrip &c : cases) {
        const db::Structure s({c.field});
        QByteArray raw = db::blankRecord(s);
        QString err;
        ASSERT_TRUE(db::encodeField(s, 0, c.in, raw, nullptr, &err)) << c.field.type << qPrintable(err);
        EXPECT_EQ(db::rawField(s, 0, raw), QByteArray(c.stored, c.storedLen)) << c.field.type << c.in.toString().toStdString();
        db::Value back;
        ASSERT_TRUE(db::decodeField(s, 0, raw, nullptr, back, &err));
        if (c.out.isNumber())
            EXPECT_DOUBLE_EQ(back.toDouble(), c.out.toDouble()) << c.field.type;
        else
            EXPECT_EQ(back, c.out) << c.field.type << back.toString().toStdString();
    }
}

TEST(Codec, NumbersRoundHalfAwayFromZeroOnTheDecimalValue)
{
    const struct { double v; int width, dec; const char *text; } cases[] = {
        {2.675, 8, 2, "    2.68"}, {-2.675, 8, 2, "   -2.68"}, {1.005, 6, 2, "  1.01"},
        {0.5, 3, 0, "  1"}, {-0.5, 3, 0, " -1"}, {1.4999, 3, 0, "  1"}, {9.995, 5, 2, "10.00"},
        {-0.001, 5, 2, " 0.00"}, {0, 4, 0, "   0"}, {1e15, 16, 0, "1000000000000000"},
        {123.45, 5, 2, "*****"}, {99999, 4, 0, "****"}, {-999, 3, 0, "***"}, {12.5, 4, 1, "12.5"},
        {1e300, 10, 2, "**********"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(db::formatNumber(c.v, c.width, c.dec), QByteArray(c.text)) << c.v;
}

TEST(Codec, BlankFieldsStayBlankAndAreToldFromZero)
{
    const db::Structure s({fd("n", 'N', 5, 1), fd("d", 'D'), fd("c", 'C', 3), fd("m", 'M')});
    QByteArray raw = db::blankRecord(s);
    EXPECT_EQ(raw, QByteArray(" ") + QByteArray(16, ' ') + QByteArray(4, '\0'));
    db::Value v;
    ASSERT_TRUE(db::decodeField(s, 0, raw, nullptr, v, nullptr));
    EXPECT_EQ(v, db::Value(0.0));
    ASSERT_TRUE(db::decodeField(s, 1, raw, nullptr, v, nullptr));
    EXPECT_EQ(v, db::Value::emptyDate());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(db::isBlankField(s, i, raw)) << i;
    ASSERT_TRUE(db::encodeField(s, 0, db::Value(0), raw, nullptr, nullptr));
    EXPECT_FALSE(db::isBlankField(s, 0, raw));
    ASSERT_TRUE(db::encodeField(s, 0, db::Value(""), raw, nullptr, nullptr));
    EXPECT_TRUE(db::isBlankField(s, 0, raw));
}

TEST(Codec, NullFlagsSetAndClearOnlyTheirBit)
{
    const db::Structure s({fd("a", 'N', 4, 0, true), fd("b", 'C', 2, 0, true), fd("c", 'C', 2)});
    QByteArray raw = db::blankRecord(s);
    ASSERT_TRUE(db::encodeField(s, 0, db::Value(7), raw, nullptr, nullptr));
    ASSERT_TRUE(db::encodeField(s, 1, db::Value(), raw, nullptr, nullptr));
    EXPECT_EQ(db::rawField(s, 3, raw), QByteArray("\x02"));
    EXPECT_TRUE(db::isNullField(s, 1, raw));
    EXPECT_FALSE(db::isNullField(s, 0, raw));
    db::Value v;
    ASSERT_TRUE(db::decodeField(s, 1, raw, nullptr, v, nullptr));
    EXPECT_TRUE(v.isNull());
    ASSERT_TRUE(db::decodeField(s, 0, raw, nullptr, v, nullptr));
    EXPECT_EQ(v, db::Value(7));
    // A field without a null bit given Null becomes blank, not null.
    ASSERT_TRUE(db::encodeField(s, 2, db::Value("xy"), raw, nullptr, nullptr));
    ASSERT_TRUE(db::encodeField(s, 2, db::Value(), raw, nullptr, nullptr));
    EXPECT_EQ(db::rawField(s, 2, raw), QByteArray("  "));
    ASSERT_TRUE(db::encodeField(s, 1, db::Value("ok"), raw, nullptr, nullptr));
    EXPECT_EQ(db::rawField(s, 3, raw), QByteArray("\x00", 1));
}

TEST(Codec, MemosCarryTextAndEveryByteValue)
{
    const db::Structure s({fd("m", 'M'), fd("g", 'G')});
    MapMemos memos;
    QByteArray all;
    for (int i = 0; i < 256; ++i) all.append(char(i));
    QByteArray raw = db::blankRecord(s);
    const QString text = QString::fromUtf16(u"備註\uE000 text");
    ASSERT_TRUE(db::encodeField(s, 0, db::Value(text), raw, &memos, nullptr));
    ASSERT_TRUE(db::encodeField(s, 1, db::Value::binary(all), raw, &memos, nullptr));
    EXPECT_EQ(memos.m.value(8), qMakePair(1, db::toBig5(text)));
    EXPECT_EQ(memos.m.value(9), qMakePair(2, all));
    db::Value v;
    ASSERT_TRUE(db::decodeField(s, 0, raw, &memos, v, nullptr));
    EXPECT_EQ(v, db::Value(text));
    ASSERT_TRUE(db::decodeField(s, 1, raw, &memos, v, nullptr));
    EXPECT_EQ(v, db::Value::binary(all));
    // A shorter value is rewritten in its old blocks; an empty one frees the pointer.
    ASSERT_TRUE(db::encodeField(s, 0, db::Value("x"), raw, &memos, nullptr));
    EXPECT_EQ(db::rawField(s, 0, raw), QByteArray("\x08\0\0\0", 4));
    ASSERT_TRUE(db::encodeField(s, 0, db::Value(""), raw, &memos, nullptr));
    EXPECT_TRUE(db::isBlankField(s, 0, raw));
    // A pointer to a block the store does not have is an error, not an empty value.
    QByteArray bad = raw;
    bad.replace(1, 4, QByteArray("\x50\0\0\0", 4));
    QString err;
    EXPECT_FALSE(db::decodeField(s, 0, bad, &memos, v, &err));
    EXPECT_FALSE(err.isEmpty());
}

TEST(Codec, RefusedTextLeavesTheRecordUnchanged)
{
    const db::Structure s({fd("c", 'C', 6), fd("m", 'M')});
    MapMemos memos;
    QByteArray raw = db::blankRecord(s);
    ASSERT_TRUE(db::encodeField(s, 0, db::Value("keep"), raw, &memos, nullptr));
    const QByteArray before = raw;
    for (int i = 0; i < 2; ++i) {
        QString err;
        EXPECT_FALSE(db::encodeField(s, i, db::Value(QStringLiteral("caf\u00E9")), raw, &memos, &err));
        EXPECT_TRUE(err.contains(s.field(i).name)) << qPrintable(err);
        EXPECT_EQ(raw, before);
    }
    EXPECT_TRUE(memos.m.isEmpty());
}

TEST(Codec, RawBytesOfAnUnchangedFieldGoBackUntouched)
{
    // A2CC decodes to U+5341, which would re-encode as A451: raw copy keeps the original.
    const db::Structure s({fd("c", 'C', 4)});
    QByteArray raw = QByteArray(" \xA2\xCC\xA2\xCE");
    db::Value v;
    ASSERT_TRUE(db::decodeField(s, 0, raw, nullptr, v, nullptr));
    EXPECT_EQ(v, db::Value(QString::fromUtf16(u"\u5341\u5345")));
    QByteArray other = db::blankRecord(s);
    ASSERT_TRUE(db::setRawField(s, 0, db::rawField(s, 0, raw), other));
    EXPECT_EQ(other, raw);
    EXPECT_FALSE(db::setRawField(s, 0, QByteArray("abc"), other));
    ASSERT_TRUE(db::encodeField(s, 0, v, other, nullptr, nullptr));
    EXPECT_EQ(other, QByteArray(" \xA4\x51\xA4\xCA"));
}

// Stored number and date texts, common and odd, read as the general readers read them.
TEST(Codec, StoredNumbersAndDatesReadAsWritten)
{
    const db::Structure s({fd("n", 'N', 12, 3), fd("d", 'D', 8)});
    const struct { const char *n; double want; } numbers[] = {
        {"     123.450", 123.45}, {"      -0.125", -0.125}, {"        7   ", 7}, {"     -.5    ", -0.5},
        {"  12.        ", 12}, {"   1,5      ", 1.5}, {"    1e3     ", 1000}, {"   +42      ", 42},
        {"************", 0}, {"            ", 0}, {"  1.2.3     ", 0}, {"      -     ", 0},
        {"0.1000000000", 0.1}, {"999999999999", 999999999999.0},
    };
    for (const auto &c : numbers) {
        QByteArray raw = db::blankRecord(s);
        raw.replace(1, 12, QByteArray(c.n).left(12).leftJustified(12, ' '));
        db::Value v;
        ASSERT_TRUE(db::decodeField(s, 0, raw, nullptr, v, nullptr));
        EXPECT_EQ(v.toDouble(), c.want) << c.n;
    }
    const struct { const char *d; QDate want; } dates[] = {
        {"20240229", QDate(2024, 2, 29)}, {"20230229", QDate()}, {"00000000", QDate()}, {"        ", QDate()},
        {"00010101", QDate(1, 1, 1)}, {"2024 101", QDate()}, {"19991231", QDate(1999, 12, 31)},
        {"20241301", QDate()},
    };
    for (const QDate &d : {QDate(1, 1, 1), QDate(999, 5, 7), QDate(2024, 2, 29), QDate(9999, 12, 31)}) {
        QByteArray raw = db::blankRecord(s);
        ASSERT_TRUE(db::encodeField(s, 1, db::Value(d), raw, nullptr, nullptr));
        EXPECT_EQ(raw.mid(13, 8), d.toString(QStringLiteral("yyyyMMdd")).toLatin1());
    }
    for (const auto &c : dates) {
        QByteArray raw = db::blankRecord(s);
        raw.replace(13, 8, QByteArray(c.d));
        db::Value v;
        ASSERT_TRUE(db::decodeField(s, 1, raw, nullptr, v, nullptr));
        EXPECT_TRUE(v.isDate()) << c.d;
        EXPECT_EQ(v.toDate(), c.want) << c.d;
    }
}

// Numbers of every digit count and point position read as the C library reads their text.
TEST(Codec, StoredNumbersReadAsTheLibraryReadsTheirText)
{
    std::mt19937_64 rng(5);
    for (int width = 1; width <= 20; ++width) {
        for (int decimals = 0; decimals <= std::min(width - 2, 9); ++decimals) {
            const db::Structure s({fd("n", 'N', width, decimals)});
            for (int k = 0; k < 200; ++k) {
                QByteArray text;
                const int digits = 1 + int(rng() % unsigned(width));
                for (int i = 0; i < digits; ++i)
                    text.append(char('0' + rng() % 10));
                if (decimals > 0 && digits > 1 && rng() % 4 != 0)
                    text.insert(int(rng() % unsigned(digits)), '.');
                if (text.size() < width && rng() % 3 == 0)
                    text.prepend('-');
                text = text.right(width).rightJustified(width, ' ');
                QByteArray raw = db::blankRecord(s);
                raw.replace(1, width, text);
                db::Value v;
                ASSERT_TRUE(db::decodeField(s, 0, raw, nullptr, v, nullptr));
                const QByteArray t = text.trimmed();
                const bool plain = !t.isEmpty() && t != "-" && t != "." && t != "-."
                                   && t.count('.') <= 1;
                if (plain) {
                    EXPECT_EQ(v.toDouble(), std::strtod(t.constData(), nullptr)) << t.constData();
                }
            }
        }
    }
}

} // namespace
