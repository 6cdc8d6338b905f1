#include "db/big5.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <random>

namespace {

QByteArray bytes(const char *s) { return QByteArray(s); }

struct Big5Case
{
    const char *big5;      // exact bytes
    const char16_t *text;  // the text they stand for
};

// Decoding and encoding agree in both directions for these.
const Big5Case kRoundTrip[] = {
    {"abc 123", u"abc 123"},
    {"\xA4\xA4\xA4\xE5", u"中文"},            // ordinary characters
    {"\xBD\xD5\xAC\x64\xB3\xF8\xA7\x69", u"調查報告"},
    {"\xFA\x40", u"\uE000"},                   // user-defined area to private use
    {"\xFE\xFE", u"\uE310"},               // last user-defined code
    {"A\xA1\x40Z", u"A\u3000Z"},              // ideographic space
};

TEST(Big5, RoundTripsExactBytes)
{
    for (const Big5Case &c : kRoundTrip) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(db::fromBig5(bytes(c.big5)), text) << c.big5;
        bool ok = false;
        EXPECT_EQ(db::toBig5(text, &ok), bytes(c.big5)) << c.big5;
        EXPECT_TRUE(ok);
        EXPECT_EQ(db::big5Len(text), int(qstrlen(c.big5)));
    }
}

TEST(Big5, DuplicateCodesDecodeButReencodeToTheirTwins)
{
    EXPECT_EQ(db::fromBig5(bytes("\xA2\xCC")), QString(QChar(0x5341)));
    EXPECT_EQ(db::fromBig5(bytes("\xA2\xCE")), QString(QChar(0x5345)));
    EXPECT_EQ(db::toBig5(QString(QChar(0x5341))), bytes("\xA4\x51"));
    EXPECT_EQ(db::toBig5(QString(QChar(0x5345))), bytes("\xA4\xCA"));
}

TEST(Big5, RefusesCharactersItCannotHold)
{
    const QString cases[] = {QStringLiteral("ab\u00E9"), QString::fromUtf16(u"中\U0001F600"),
                             QStringLiteral("\u0410")};
    const int firstBad[] = {2, 1, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = true;
        EXPECT_TRUE(db::toBig5(cases[i], &ok).isEmpty());
        EXPECT_FALSE(ok);
        EXPECT_EQ(db::firstNonBig5(cases[i]), firstBad[i]);
    }
    EXPECT_EQ(db::firstNonBig5(QString::fromUtf16(u"中文abc\uE000")), -1);
}

TEST(Big5, CutsNeverSplitACharacter)
{
    const QString t = QString::fromUtf16(u"a中文b");  // 1 + 2 + 2 + 1 bytes
    const struct { int max; const char16_t *left; } cases[] = {
        {0, u""}, {1, u"a"}, {2, u"a"}, {3, u"a中"}, {4, u"a中"}, {5, u"a中文"}, {6, u"a中文b"}, {9, u"a中文b"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(db::big5Left(t, c.max), QString::fromUtf16(c.left)) << c.max;
        EXPECT_EQ(db::cutBig5Bytes(db::toBig5(t), c.max), db::toBig5(QString::fromUtf16(c.left))) << c.max;
    }
    EXPECT_EQ(db::big5PadRight(t, 4), QString::fromUtf16(u"a中 "));
    EXPECT_EQ(db::big5PadLeft(t, 8), QString::fromUtf16(u"  a中文b"));
    EXPECT_EQ(db::big5Len(db::big5PadRight(t, 4)), 4);
}

// Converters are kept between calls: nothing one call leaves behind may reach the next.
TEST(Big5, EachCallStandsAlone)
{
    EXPECT_EQ(db::fromBig5(bytes("ab\xA4")).left(2), QStringLiteral("ab")); // cut after a lead byte
    EXPECT_EQ(db::fromBig5(bytes("AB")), QStringLiteral("AB"));
    bool ok = true;
    EXPECT_TRUE(db::toBig5(QStringLiteral("\u0410"), &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(db::toBig5(QString::fromUtf16(u"中文"), &ok), bytes("\xA4\xA4\xA4\xE5"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(db::firstNonBig5(QString::fromUtf16(u"a\u0410b\u00E9")), 1);
    EXPECT_EQ(db::firstNonBig5(QStringLiteral("abc")), -1);
    EXPECT_EQ(db::big5Len(QString::fromUtf16(u"\u0410中a")), 5);
}

// Decoding gives what the code-page converter gives, for every double-byte code (assigned
// or not) between other text and for random byte strings, cut pairs and stray bytes included.
TEST(Big5, DecodesAsTheConverterDoes)
{
    QStringDecoder reference("windows-950", QStringConverter::Flag::Stateless);
    auto expected = [&](const QByteArray &b) {
        QStringDecoder dec("windows-950", QStringConverter::Flag::Stateless);
        return QString(dec.decode(b));
    };
    int mismatches = 0;
    for (int lead = 0x80; lead <= 0xFF; ++lead)
        for (int trail = 0x00; trail <= 0xFF; trail += (trail < 0x30 ? 0x10 : 1)) {
            QByteArray b("a");
            b.append(char(lead)).append(char(trail)).append("z");
            if (db::fromBig5(b) != QString(reference.decode(b)) && ++mismatches < 5)
                ADD_FAILURE() << std::hex << lead << " " << trail;
        }
    EXPECT_EQ(mismatches, 0);
    std::mt19937 rng(5);
    for (int k = 0; k < 2000; ++k) {
        QByteArray b;
        const int n = int(rng() % 12);
        for (int i = 0; i < n; ++i)
            b.append(char(rng() % 3 ? 0xA1 + rng() % 0x5E : rng() % 0x100));
        ASSERT_EQ(db::fromBig5(b), expected(b)) << b.toHex().constData();
    }
}

// Encoding gives what the code-page converter gives, ASCII included.
TEST(Big5, EncodesAsTheConverterDoes)
{
    std::mt19937 rng(9);
    const QString pool = QString::fromUtf16(u"中文測試電機\u3000\uE000\u0410\u00E9");
    for (int k = 0; k < 600; ++k) {
        QString text;
        const int n = int(rng() % 8);
        for (int i = 0; i < n; ++i)
            text += rng() % 2 ? QChar(char16_t(rng() % 0x80)) : pool.at(int(rng() % pool.size()));
        QStringEncoder enc("windows-950", QStringConverter::Flag::Stateless);
        const QByteArray want = enc.encode(text);
        bool ok = false;
        const QByteArray got = db::toBig5(text, &ok);
        ASSERT_EQ(ok, !enc.hasError()) << qPrintable(text);
        if (ok) {
            ASSERT_EQ(got, want) << qPrintable(text);
        }
    }
}

// The start-up check passes only for a converter that holds Big5 both ways; a platform
// without one is stood in for by names it does not have or that hold another code page.
TEST(Big5, TheCodePageCheckPassesOnlyForAConverterHoldingBig5)
{
    const struct { const char *converter; bool available; } cases[] = {
        {"windows-950", true},
        {"no-such-code-page", false},
        {"ISO-8859-1", false},  // present, but not Big5
        {"UTF-8", false},
    };
    for (const auto &c : cases) {
        const base::Status s = db::big5Available(c.converter);
        EXPECT_EQ(s.ok(), c.available) << c.converter;
        if (!c.available) {
            EXPECT_EQ(s.error(), QString::fromUtf8("系統缺少 Big5 (950) 字碼頁，無法執行。")) << c.converter;
        }
    }
    EXPECT_TRUE(db::big5Available().ok());
}

} // namespace
