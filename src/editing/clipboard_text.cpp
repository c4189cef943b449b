/*
 * Moves document text between the editor and the system clipboard, leaving the clipboard formats
 * and the encoding check to TextMime's MimeData and BytesFor.
 */
#include "clipboard_text.h"

#include "platform/text_editor.h"
#include "platform/text_mime.h"

#include <QApplication>
#include <QClipboard>

namespace ClipboardText {

void PutSelection(const TextEditor &editor)
{
    QApplication::clipboard()->setMimeData(TextMime::MimeData(editor.SelText(), editor.Encoding()));
}

QByteArray ClipboardBytes(TextEncoding encoding, bool *ok)
{
    return TextMime::BytesFor(QApplication::clipboard()->mimeData(), encoding, ok);
}

} // namespace ClipboardText
