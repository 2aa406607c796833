#pragma once

#include <QImage>
#include <QString>

namespace resource_image {

// A picture the program ships in its resources, decoded once and kept, premultiplied (the form
// the painter draws fastest); window thread only. A null image when the resource is missing or
// unreadable.
//
// The pictures of the first frame also ship as raw pixels (":/raw/<path>.argb", made at build
// time), read here without decoding: a PNG reader first reads the list of every image-format
// plugin on the machine and starts its libraries, milliseconds before the first frame. The
// others are decoded with the format taken from the name's suffix: Qt otherwise asks every
// image-format plugin whether it reads the file before its own PNG reader, and loading those
// plugins (with TIFF, WebP, JPEG, MNG and their libraries) was a fifth of the program's start.
QImage read(const QString& path);

// The raw form: "KRAW", width and height (32-bit little-endian), then premultiplied ARGB32 rows
// in the machine's word order (made by the build on the machine it builds for).
// A null image when the data is not that form in full.
QImage fromRaw(const uchar* data, qint64 size);

}  // namespace resource_image
