#include "search_text.h"

#include "platform/text_editor.h"

namespace {

// The box shows every line break, CR LF or lone, as one line break.
QString withBoxLineBreaks(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

SearchText::SearchText(const QString &boxText)
    : m_boxText(withBoxLineBreaks(boxText))
{}

SearchText SearchText::fromDocument(QByteArrayView bytes, const TextEditor &document)
{
    SearchText text(document.decode(bytes));
    text.m_bytes = bytes.toByteArray();
    text.m_encoding = document.Encoding();
    return text;
}

std::optional<QByteArray> SearchText::bytesFor(const TextEditor &document) const
{
    if (!m_bytes.isEmpty() && document.Encoding() == m_encoding)
        return m_bytes;
    QString text = m_boxText;
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    bool ok = true;
    QByteArray bytes = document.encode(text, &ok);
    if (!ok)
        return std::nullopt;
    return bytes;
}
