#include "change_case.h"

#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/text_editor.h"

namespace CaseConversion {

namespace {

bool separatesWords(char32_t c)
{
    return c == 0 || c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32;
}

} // namespace

QString Convert(const QString &text, int mode, const std::function<bool(const QString &)> &canHold)
{
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    for (const char32_t c : text.toUcs4()) {
        const QString original = QString::fromUcs4(&c, 1);
        const bool upper = mode == Upper || (mode == Proper && wordStart);
        QString converted = upper ? original.toUpper() : original.toLower();
        if (!canHold(converted))
            converted = original;
        out += converted;
        wordStart = separatesWords(c);
    }
    return out;
}

} // namespace CaseConversion

namespace Module1 {

void ChangeCase(frmParent &frame, std::int16_t mode)
{
    frmChild *window = frame.ActiveDocument();
    if (!window || mode < CaseConversion::Upper || mode > CaseConversion::Proper)
        return;
    TextEditor &Text1 = *window->Text1;
    if (Text1.SelLength() == 0)
        Text1.SelectCaretStepRight(); // one whole character
    const QByteArray selected = Text1.SelText();
    if (selected.isEmpty())
        return; // at the end of the text
    const QString converted
            = CaseConversion::Convert(Text1.decode(selected), mode, [&Text1](const QString &text) {
                  bool ok = true;
                  Text1.encode(text, &ok);
                  return ok;
              });
    Text1.SetSelText(Text1.encode(converted));
}

} // namespace Module1
