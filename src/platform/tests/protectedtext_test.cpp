#include "platform/protectedtext.h"
#include "tools.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using platform::TextProtector;

namespace {

struct RoundTrip
{
    const char *name;
    QString text;
};

void PrintTo(const RoundTrip &c, std::ostream *os)
{
    *os << c.name;
}

class ProtectedTextRoundTrip : public ::testing::TestWithParam<RoundTrip>
{
};

TEST_P(ProtectedTextRoundTrip, ReadsBackWhatWasProtectedAndShowsNothingReadable)
{
    QTemporaryDir dir;
    const TextProtector p(dir.filePath(QStringLiteral("key/mail.key")));
    const base::Result<QString> line = p.protect(GetParam().text);
    ASSERT_TRUE(line.ok()) << line.error().toStdString();
    EXPECT_TRUE(TextProtector::isProtected(line.value()));
    const QByteArray decoded = QByteArray::fromBase64(line.value().toLatin1());
    if (!GetParam().text.isEmpty()) {
        EXPECT_FALSE(decoded.contains(GetParam().text.toUtf8()));
        EXPECT_FALSE(line.value().contains(GetParam().text));
    }
    const base::Result<QString> back = p.unprotect(line.value());
    ASSERT_TRUE(back.ok()) << back.error().toStdString();
    EXPECT_EQ(back.value(), GetParam().text);
    // A fresh nonce each time.
    EXPECT_NE(p.protect(GetParam().text).valueOr(QString()), line.value());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ProtectedTextRoundTrip,
    ::testing::Values(RoundTrip{"Ascii", QStringLiteral("mailer@example.com")},
                      RoundTrip{"Chinese", QStringLiteral("帳號 測試")},
                      RoundTrip{"Punctuation", QStringLiteral("p@ss word:=\"'\\")},
                      RoundTrip{"Empty", QString()},
                      RoundTrip{"FortyCharacters", QString(40, QLatin1Char('x'))}),
    [](const ::testing::TestParamInfo<RoundTrip> &info) { return std::string(info.param.name); });

TEST(ProtectedText, KeyFileIsMadeAtTheFirstProtectOwnerOnlyAndNeverInTheLine)
{
    QTemporaryDir dir;
    const QString keyFile = dir.filePath(QStringLiteral("cfg/mail.key"));
    const TextProtector p(keyFile);
    ASSERT_TRUE(p.unprotect(QStringLiteral("dXNlcg==")).ok());
    EXPECT_FALSE(QFile::exists(keyFile)) << "reading made a key";
    const base::Result<QString> line = p.protect(QStringLiteral("secret"));
    ASSERT_TRUE(line.ok());
    ASSERT_TRUE(QFile::exists(keyFile));
    EXPECT_EQ(QFile::permissions(keyFile) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                             | QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::Permissions());
    const QByteArray key = platform::testing::readFile(keyFile);
    EXPECT_EQ(key.size(), 32);
    EXPECT_FALSE(QByteArray::fromBase64(line.value().toLatin1()).contains(key));
    // The same key serves later protectors.
    const base::Result<QString> again = TextProtector(keyFile).unprotect(line.value());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), QStringLiteral("secret"));
    EXPECT_EQ(platform::testing::readFile(keyFile), key);
}

struct LegacyLine
{
    const char *name;
    QByteArray stored;   // the plain bytes an older file held in Base64
    QString value;
};

void PrintTo(const LegacyLine &c, std::ostream *os)
{
    *os << c.name;
}

class ProtectedTextLegacy : public ::testing::TestWithParam<LegacyLine>
{
};

TEST_P(ProtectedTextLegacy, PlainBase64IsTakenAsTheValue)
{
    QTemporaryDir dir;
    const TextProtector p(dir.filePath(QStringLiteral("mail.key")));
    const QString line = QString::fromLatin1(GetParam().stored.toBase64());
    EXPECT_FALSE(TextProtector::isProtected(line));
    const base::Result<QString> v = p.unprotect(line);
    ASSERT_TRUE(v.ok()) << v.error().toStdString();
    EXPECT_EQ(v.value(), GetParam().value);
}

QByteArray big5(const QString &s)
{
    QStringEncoder e("Big5");
    return e.encode(s);
}

INSTANTIATE_TEST_SUITE_P(
    OlderFiles, ProtectedTextLegacy,
    ::testing::Values(LegacyLine{"Ascii", "user@example.com", QStringLiteral("user@example.com")},
                      LegacyLine{"Big5", big5(QStringLiteral("密碼測試")), QStringLiteral("密碼測試")},
                      LegacyLine{"Utf8", QStringLiteral("帳號").toUtf8(), QStringLiteral("帳號")}),
    [](const ::testing::TestParamInfo<LegacyLine> &info) { return std::string(info.param.name); });

TEST(ProtectedText, DamagedLinesFailWithoutGivingAValue)
{
    QTemporaryDir dir;
    const TextProtector p(dir.filePath(QStringLiteral("a.key")));
    const QString good = p.protect(QStringLiteral("secret")).valueOr(QString());
    ASSERT_FALSE(good.isEmpty());
    QByteArray bytes = QByteArray::fromBase64(good.toLatin1());
    QByteArray flipped = bytes;
    flipped[flipped.size() - 1] = char(flipped.at(flipped.size() - 1) ^ 0x01);
    const struct
    {
        const char *name;
        QString line;
        const TextProtector &reader;
    } cases[] = {
        {"not Base64", QStringLiteral("@@not base64@@"), p},
        {"cut short", QString::fromLatin1(bytes.left(20).toBase64()), p},
        {"one byte changed", QString::fromLatin1(flipped.toBase64()), p},
    };
    for (const auto &c : cases) {
        const base::Result<QString> v = c.reader.unprotect(c.line);
        EXPECT_FALSE(v.ok()) << c.name;
        EXPECT_FALSE(v.error().contains(QStringLiteral("secret"))) << c.name;
    }
    // Another installation's key does not open it, and reading does not make a key.
    const QString otherKey = dir.filePath(QStringLiteral("b.key"));
    EXPECT_FALSE(TextProtector(otherKey).unprotect(good).ok());
    EXPECT_FALSE(QFile::exists(otherKey));
    ASSERT_TRUE(TextProtector(otherKey).protect(QStringLiteral("x")).ok());
    EXPECT_FALSE(TextProtector(otherKey).unprotect(good).ok());
}

TEST(ProtectedText, AKeyFileOfTheWrongSizeIsRefused)
{
    QTemporaryDir dir;
    const QString keyFile = dir.filePath(QStringLiteral("short.key"));
    ASSERT_TRUE(platform::testing::writeFile(keyFile, QByteArray(7, 'k')));
    const base::Result<QString> line = TextProtector(keyFile).protect(QStringLiteral("x"));
    EXPECT_FALSE(line.ok());
    EXPECT_EQ(platform::testing::readFile(keyFile), QByteArray(7, 'k'));
}

} // namespace
