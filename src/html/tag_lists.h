#pragma once

#include <QString>

class frmParent;

// The user's tag and attribute lists (Quillix.tag and Quillix.att) and their picker.
namespace TagLists {

// Insert > Tag... / Tag Attribute..., Alt+Insert / Ctrl+Insert: the picker of the list
// of that kind ("tag" or "att"), or a new list file when there is none.
void ShowPicker(frmParent &frame, const QString &kind);
// Edit > Tags file / Attributes file: opens the list file as a document; when it does not
// exist and createWhenMissing is set (a document window's menu), starts a new one.
void OpenListFile(frmParent &frame, const QString &kind, bool createWhenMissing);

} // namespace TagLists
