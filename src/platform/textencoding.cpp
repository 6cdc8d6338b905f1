#include "platform/textencoding.h"

#include <QStringDecoder>

namespace platform {

QString fromUtf8OrBig5(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder big5("windows-950", QStringConverter::Flag::Stateless);
    return big5.decode(bytes);
}

} // namespace platform
