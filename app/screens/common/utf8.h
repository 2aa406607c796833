#pragma once

#include <QString>

// The screens write their Arabic texts as UTF-8 literals.
inline QString u(const char* s) { return QString::fromUtf8(s); }
