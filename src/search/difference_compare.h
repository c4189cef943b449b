#pragma once

#include <QtGlobal>

#include <functional>

class TextEditor;

// The comparison behind Search > Difference: two documents read side by side from a
// position in each, character by character, until they differ.
namespace Difference {

// The comparison goes through the texts in pairs of chunks of this many positions. A
// pass over a pair ends when either chunk is down to its last position (which becomes the
// first of the next pair) or, at the latest, after its first step; pending events are let
// through and Esc is noticed before each pair, and the end position is checked there.
inline constexpr qsizetype kChunkSize = 15000;

struct Reached
{
    qsizetype p1 = 0; // position reached in the first document
    qsizetype p2 = 0; // position reached in the second (may lie beyond its end)
};

// Compares text1 from p1 with text2 from p2 while p1 is below limit at the start of a
// pair of chunks, and stops at the first difference, or when carryOn (asked before each
// pair) says no. Characters that differ only in letter case are equal (by the case fold
// that searches use, CaseFold, so the same whichever text holds which); a carriage return
// that differs from the other side's character is passed over, so CR LF and a bare LF
// compare equal. Past the end of text2 it reads blanks.
//
// UTF-8 documents are read by characters (a byte that begins none is compared as that
// byte), so a position reached never cuts a character; Windows-1252 documents by bytes,
// each the character it stands for.
//
// Works on the controls' buffers in place; runs of equal bytes are compared in bulk. The
// views taken into the buffers are not held across a call of carryOn.
Reached Compare(const TextEditor &text1,
                qsizetype p1,
                const TextEditor &text2,
                qsizetype p2,
                qsizetype limit,
                const std::function<bool()> &carryOn,
                qsizetype chunkSize = kChunkSize);

// Selects the character at pos, where a comparison stopped: a whole character in UTF-8,
// the CR LF pair when pos is its line feed (a selection never starts between the two).
// When nothing can be selected there (the end of the text), a line feed between pos - 1
// and pos + 2 is selected if there is one; positions beyond the text select nothing.
void SelectStop(TextEditor &text, qsizetype pos);

} // namespace Difference
