#pragma once

#include <QString>

// Arabic literals of the service tests, as QString.
inline QString s(const char* text) { return QString::fromUtf8(text); }
