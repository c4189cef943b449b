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
};
