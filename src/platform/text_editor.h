#pragma once

#include "encoding.h"

#include <QByteArray>
#include <QIODevice>
#include <QKeyEvent>
#include <QString>
#include <Qsci/qsciscintilla.h>

#include <memory>

// A window's title as its title bar shows it: "[*]" stands for the mark of a modified
// window ("*" while it is modified, nothing otherwise), and a doubled one for the text
// "[*]" itself.
QString ShownTitle(const QWidget &window);

// The text editor control of a document window: a plain-text editor over the document's
// bytes. Positions are 0-based byte offsets; a CR LF counts two and is one caret step,
// a lone CR or LF stays one character. Text goes in and out as bytes in the document's
// encoding (encode() and decode() convert at the Qt boundary).
//
// Selection rule: a selection never starts between the CR and the LF of a pair. Setting
// SelStart there puts the caret before the CR; Find selects a match that begins with such
// an LF from the CR.
class TextEditor : public QsciScintilla
{
    Q_OBJECT

public:
    enum FindOption { FindWholeWord = 2, FindMatchCase = 4 };
    enum LoadType { LoadPlainText = 1 };

    explicit TextEditor(QWidget *parent = nullptr);

    // The whole text, read or replaced (replacing is one undoable edit).
    QByteArray Text() const;
    void SetText(QByteArrayView text);
    qsizetype Length() const;
    QByteArray TextRange(qsizetype from, qsizetype to) const;
    // The byte at pos, 0 beyond the end.
    uchar CharAt(qsizetype pos) const;

    // Caret or selection start; setting it empties the selection.
    qsizetype SelStart() const;
    void SetSelStart(qsizetype pos);
    // Setting it selects that many characters from SelStart.
    qsizetype SelLength() const;
    void SetSelLength(qsizetype length);
    // Setting it replaces the selection (or inserts at the caret); the caret ends after
    // the new text with nothing selected.
    QByteArray SelText() const;
    void SetSelText(QByteArrayView text);
    // Selects from..to exactly as given: a selection the control made itself (a hit of
    // Find, the caret after SetSelText), put back by a command that worked on the text
    // without the control. Not for positions a user chose: SetSelStart keeps those out of
    // a CR LF.
    void SetSelection(qsizetype from, qsizetype to);
    // Selects from the caret one caret step to the right, as Shift+Right does: one
    // character, or a whole CR LF pair.
    void SelectCaretStepRight();

    // Position of the first match from start that ends at or before end (-1: the end
    // of the text), or -1. A match becomes the selection; a failure leaves it. Letter
    // case is ignored unless options holds FindMatchCase; FindWholeWord asks for matches
    // that do not cut a word.
    qsizetype Find(QByteArrayView text, qsizetype start, qsizetype end = -1, int options = 0);

    int GetLineFromChar(qsizetype pos) const;

    // ---- bulk edits ----
    // For commands that change many places. Such a command reads the text run by run,
    // works out the new bytes in one pass, and writes them back in a few large
    // replacements grouped into one undo step:
    //
    //     editor.BeginUndoAction();
    //     for (each range to change, from the start of the text to its end)
    //         editor.ReplaceRange(from, to, newBytes);
    //     editor.EndUndoAction();
    //
    // Edits between BeginUndoAction and EndUndoAction are undone (and redone) as one step.
    // Pairs nest; the outermost pair makes the step. A pair with no edit leaves no step.
    void BeginUndoAction();
    void EndUndoAction();
    // Replaces the bytes from..to (an insertion when they are equal) by text, as one
    // undoable edit, and raises Change. The view stays as it is: nothing scrolls, and the
    // selection keeps its place in the text around the edit (a selection end inside the
    // range moves to its start). Costs time in proportion to the bytes replaced and the
    // distance from the previous edit, not to the document.
    void ReplaceRange(qsizetype from, qsizetype to, QByteArrayView text);
    // The bytes from pos towards end (-1: the end of the text) that the control holds in
    // one piece: a view straight into its buffer, never empty while pos < end. Reading a
    // range run by run copies and moves nothing:
    //
    //     for (qsizetype pos = from; pos < to;) {
    //         const QByteArrayView run = editor.RunAt(pos, to);
    //         ... run ...
    //         pos += run.size();
    //     }
    //
    // The view is valid until the text changes or events are processed; copy what must
    // outlive either.
    QByteArrayView RunAt(qsizetype pos, qsizetype end = -1) const;

    // Makes room for the text to grow by `bytes` without the buffer being moved again: a
    // command that will add much to a large text asks for the room before the undo
    // history fills, so the old and the new buffer are never held together late.
    void ReserveRoom(qsizetype bytes);
    // The bytes from..to in one piece, straight from the control's buffer. When the
    // buffer's gap lies inside the range it moves out of it (the bytes between are moved
    // once), so a search over a range read this way costs no copy after the first.
    QByteArrayView RangeView(qsizetype from, qsizetype to) const;

    // Replaces the text by the file's bytes, choosing UTF-8 when they are valid UTF-8 and
    // Windows-1252 otherwise. Only regular files are read, and only those the control can
    // hold (see TextFileLoader's limits). On failure the text is unchanged and *error says
    // why. *longLine is the number of the first line long enough to make typing in it slow
    // (TextFileLoader::kLongLine), 0 when there is none.
    bool LoadFile(const QString &path,
                  int type = LoadPlainText,
                  QString *error = nullptr,
                  qint64 *longLine = nullptr);

    // Writes the whole text to the device straight from the control's buffer; false when
    // the device refused a byte.
    bool WriteTo(QIODevice &device) const;

    TextEncoding Encoding() const { return m_encoding; }
    void SetEncoding(TextEncoding encoding);
    QByteArray encode(QStringView text, bool *ok = nullptr) const;
    QString decode(QByteArrayView bytes) const;

    QString FontName() const { return m_fontName; }
    void SetFontName(const QString &name);
    double FontSize() const { return m_fontSize; }
    void SetFontSize(double points);
    bool FontBold() const { return m_fontBold; }
    void SetFontBold(bool bold);

    void Undo();
    bool CanUndo() const;
    void EmptyUndoBuffer();

    void SetFocus();
    void Move(int left, int top, int width, int height);

    // The width, in pixels, that horizontal scrolling starts from; it grows to fit the
    // longest line shown.
    void SetScrollWidthHint(int pixels);

    // While deferred, selection changes do not scroll the caret into view, and a long line
    // shown is not drawn; switching it off scrolls and draws once. Long commands use it so
    // each step stays cheap.
    void SetDeferScrolling(bool defer);

signals:
    // After the text changed.
    void Change();
    // After the caret or the selection moved.
    void SelChange();
    // Before the control acts on a key: keyCode is the virtual-key code, shift the
    // Shift=1/Ctrl=2/Alt=4 mask. A handler that sets keyCode to 0 cancels the key.
    void KeyDown(int &keyCode, int shift);

protected:
    bool event(QEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    QByteArray fromMimeData(const QMimeData *source, bool &rectangular) const override;
    QMimeData *toMimeData(const QByteArray &text, bool rectangular) const override;

private:
    long send(unsigned int msg, unsigned long wParam = 0, long lParam = 0) const
    {
        return SendScintilla(msg, wParam, lParam);
    }
    void installDocument(void *document);
    // Assistive tools call the editor by the title of the window it fills (a document
    // window's caption), kept up to date as the title changes.
    void followWindowTitle();
    void applyDocumentSettings();
    void applyFont();
    // Paper, text, caret and selection in the colours of the widget's palette.
    void applyColours();
    void installKeyMap();
    static bool typesText(const QKeyEvent *e);
    // The same key, typing nothing.
    static std::unique_ptr<QKeyEvent> withoutText(const QKeyEvent *e);
    qsizetype selectionEnd() const;
    qsizetype clampPosition(qsizetype pos) const;
    qsizetype snapOutOfLineBreak(qsizetype pos) const;
    void select(qsizetype anchor, qsizetype caret);
    // Scrolls the caret into view.
    void scrollCaret();
    void replaceRange(qsizetype from, qsizetype to, QByteArrayView text);
    void textChanging(int position, int type, int length);
    void typeBytes(QByteArrayView bytes);
    void caretMoved();
    // Whether pos lies inside a word (word characters on both sides).
    bool splitsWord(qsizetype pos) const;
    // Raises Change and SelChange for what happened since the last call.
    void flushNotifications();
    // The caret blinks on ordinary lines and stays still on very long ones, since every
    // blink repaints the caret's line.
    void updateCaretBlink(qsizetype caret);
    qsizetype lineLength(qsizetype line) const;
    // Styles the long lines from where the text last changed up to the line of position,
    // as the control asks before it draws.
    void styleLongLines(qsizetype position);
    // Keeps track of what is to be styled again as the text changes: inserted is the
    // number of bytes going in at position, or minus those going out.
    void followForStyling(qsizetype position, qsizetype inserted);
    // Whether the long line from..to is to be styled.
    bool needsStyling(qsizetype from, qsizetype to) const;
    // The bytes from..to (one line) in two styles that look the same, taking turns.
    void styleByCharacter(qsizetype from, qsizetype to);
    // Whether a line shown is at least that long.
    bool showsLineOf(qsizetype length) const;

    QMetaObject::Connection m_titleFollowed;
    TextEncoding m_encoding = TextEncoding::Utf8;
    QString m_fontName;
    double m_fontSize = 0;
    bool m_fontBold = false;
    bool m_deferScrolling = false;
    bool m_paintDeferred = false; // a paint was left out while scrolling was deferred
    bool m_changePending = false;
    long m_caretPeriod = 0; // the control's blink period, restored on short lines
    qsizetype m_lastAnchor = 0;
    qsizetype m_lastCaret = 0;
    // A document without a style buffer leaves its long lines in long runs.
    bool m_hasStyles = true;
    // Long lines are styled up to here (but where text went in since, see kRestyledInsert).
    qsizetype m_styledThrough = 0;
    // Where a long stretch of text went in since, -1 when none did.
    qsizetype m_insertedFrom = -1;
    qsizetype m_insertedTo = -1;
};
