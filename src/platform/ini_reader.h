#pragma once

#include <QString>

// Reads one key of one section of an INI-format file, as the desktop's profile-string
// call does: section and key names ignore letter case, blanks around the value and one
// pair of quotes around it are removed, and the value is cut to bufferSize - 1
// characters. A missing file, section or key gives defaultValue.
QString ReadProfileString(const QString &path,
                          const QString &section,
                          const QString &key,
                          const QString &defaultValue,
                          int bufferSize);
