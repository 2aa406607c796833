#pragma once

#include <QString>

namespace accounting_test {

// Arabic literals of the accounting tests, as QString.
inline QString u(const char* s) { return QString::fromUtf8(s); }

}  // namespace accounting_test
