#include "platform/textencoding.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEncoding, ValidUtf8IsReadAsSuchAndAnythingElseAsBig5)
{
    struct Case { const char *bytes; const char16_t *text; } const cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"\xE4\xB8\xAD\xE6\x96\x87", u"中文"},        // UTF-8
        {"\xA4\xA4\xA4\xE5", u"中文"},                // Big5
        {"ab\xA4\xA4", u"ab中"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::fromUtf8OrBig5(QByteArray(c.bytes)), QString::fromUtf16(c.text)) << c.bytes;
}

} // namespace
