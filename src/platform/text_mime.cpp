/*
 * Builds clipboard and drag data for document bytes and reads it back. MimeData stores the bytes
 * twice: as plain text decoded from the encoding, and in the private format packed by packBytes.
 * BytesFor prefers the private format and recodes its bytes to the target encoding; when that
 * format is absent or has an unknown name, it encodes the plain text instead.
 */
#include "text_mime.h"

#include <QMimeData>

namespace TextMime {

namespace {

// The private format: the encoding's name, a line feed, then the bytes.
constexpr QByteArrayView Utf8Name = "utf-8";
constexpr QByteArrayView Windows1252Name = "windows-1252";

QByteArray packBytes(QByteArrayView bytes, TextEncoding encoding)
{
    QByteArray packed = (encoding == TextEncoding::Utf8 ? Utf8Name : Windows1252Name).toByteArray();
    packed.reserve(packed.size() + 1 + bytes.size());
    packed.append('\n');
    packed.append(bytes);
    return packed;
}

// False when the data is not in the private format's shape.
bool unpackBytes(const QByteArray &packed, QByteArrayView *bytes, TextEncoding *encoding)
{
    // The first line feed ends the name, since neither name holds one; later line feeds belong to
    // the bytes, so "utf-8\nab\ncd" gives "ab\ncd".
    const qsizetype newline = packed.indexOf('\n');
    if (newline < 0)
        return false;
    const QByteArrayView name = QByteArrayView(packed).first(newline);
    if (name == Utf8Name)
        *encoding = TextEncoding::Utf8;
    else if (name == Windows1252Name)
        *encoding = TextEncoding::Windows1252;
    else
        return false;
    *bytes = QByteArrayView(packed).sliced(newline + 1);
    return true;
}

} // namespace

QMimeData *MimeData(QByteArrayView bytes, TextEncoding encoding)
{
    auto *data = new QMimeData;
    data->setText(Encoding::decode(bytes, encoding));
    data->setData(QString::fromLatin1(BytesFormat), packBytes(bytes, encoding));
    return data;
}

QByteArray BytesFor(const QMimeData *data, TextEncoding encoding, bool *ok)
{
    // Set before the null check, so null data reads as an empty, successful result.
    if (ok)
        *ok = true;
    if (!data)
        return {};
    const QString format = QString::fromLatin1(BytesFormat);
    if (data->hasFormat(format)) {
        const QByteArray packed = data->data(format);
        QByteArrayView bytes;
        TextEncoding from = TextEncoding::Utf8;
        // The view points into packed, which stays alive until recode returns.
        if (unpackBytes(packed, &bytes, &from))
            return Encoding::recode(bytes, from, encoding, ok);
    }
    return Encoding::encode(data->text(), encoding, ok);
}

} // namespace TextMime
