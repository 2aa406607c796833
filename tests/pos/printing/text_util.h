#pragma once

#include <QString>

// Arabic literals of the printing tests, as QString.
inline QString t(const char* s) { return QString::fromUtf8(s); }
