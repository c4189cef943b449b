#pragma once

#include <QString>

// Sets or clears a file's immutable attribute; false where the file system or the user
// cannot (only a privileged user may, on file systems that keep the attribute).
bool setImmutable(const QString &path, bool on);
