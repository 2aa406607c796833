#pragma once

#include <QString>
#include <cstdint>

#include "core/json.h"

// Lenient readers of loosely typed JSON values: a field that arrives as a number,
// as a numeric text or not at all reads the same way everywhere.
namespace formatters {

QString asString(const Json& v);
int64_t asInt(const Json& v);
double asDouble(const Json& v);

}  // namespace formatters
