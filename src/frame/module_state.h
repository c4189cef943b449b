#pragma once

#include "documents/doc_table.h"

#include <QString>

#include <cstdint>

// The program's shared state: one object, owned by the frame and living as long as it.
struct ModuleState
{
    DocTable Docs;
    // The "Include Optional End Tags" option: non-zero is on.
    std::int16_t IncludeEndTags = 0;
    // The highest recent-file item that AddRecentFile has rewritten since start.
    std::int16_t RecentCount = 0;
    // The program's directory, ending with "/".
    QString AppDir;
    // The first search text, at most 54 characters.
    QString FindText;
    // The list that the picker or a new list file works on, "tag" or "att": also the list
    // file's extension. Every caller sets it before it asks for either.
    QString ListKind;
    // The index (from 0) of the item last inserted from the tag list and from the attribute
    // list. Not 16-bit: a list may hold more than 32767 items.
    int TagListIndex = 0;
    int AttribListIndex = 0;
};
