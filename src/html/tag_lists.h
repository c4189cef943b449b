#pragma once

#include <QString>

class frmParent;

// The user's tag and attribute lists (Quillix.tag and Quillix.att) and their picker.
//
// The lists live in the program's directory (AppDir) while the program runs from its
// build tree and that directory can be written. An installed copy (its help file under
// share/), or one whose directory cannot be written, keeps them in the per-user data
// directory instead (QStandardPaths::AppDataLocation, ~/.local/share/ZR/Quillix/), so
// that the user can make and change them. One spelling names each file: "Quillix." + kind.
namespace TagLists {

// The directory that holds the lists, ending with "/".
QString ListDirectory(frmParent &frame);
// The list file of that kind ("tag" or "att").
QString ListPath(frmParent &frame, const QString &kind);

// Insert > Tag... / Tag Attribute..., Alt+Insert / Ctrl+Insert: sets ListKind to the kind
// and shows the picker of that list (frmAttrib::ShowForm), or starts a new list file when
// there is none.
void ShowPicker(frmParent &frame, const QString &kind);
// Edit > Tags file / Attributes file: opens the list file as a document. With
// createWhenMissing (a document window's menu) a missing file is started as a new list
// (ListKind set to the kind, then NewListFile); without it (the frame's menu) a missing
// file is reported by OpenDocument and nothing else happens.
void OpenListFile(frmParent &frame, const QString &kind, bool createWhenMissing);

} // namespace TagLists

namespace Module1 {

// Creates the list file that ListKind names when it does not exist (an existing file is
// left as it is), opens it as a document and puts the instruction for writing the list
// into it, selected, so that the first thing typed replaces it. The document counts as
// changed; the file stays as it was until the user saves. When the file cannot be made or
// opened, the user is told why and no document changes. A link in the file's place that
// leads to no file is not followed: the message says where it points.
void NewListFile(frmParent &frame);

} // namespace Module1
