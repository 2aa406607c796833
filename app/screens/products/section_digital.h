#pragma once

#include <QString>
#include <QtGlobal>

// The digital delivery section of the product forms.
namespace digital_section {

// The largest file the add form sends (50 MiB).
inline constexpr qint64 kMaxFileBytes = 52428800;

// A picked file's size as the section writes it: mebibytes with one decimal above
// 1,048,575 bytes, else kibibytes rounded up.
QString sizeText(qint64 bytes);

}  // namespace digital_section
