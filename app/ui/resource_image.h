#pragma once

#include <QImage>
#include <QString>

namespace resource_image {

// A picture the program ships in its resources, decoded once and kept, premultiplied (the form
// the painter draws fastest); window thread only. A null image when the resource is missing or
// unreadable.
//
// The format is taken from the name's suffix: Qt otherwise asks every image-format plugin
// whether it reads the file before its own PNG reader, and loading those plugins (with TIFF,
// WebP, JPEG, MNG and their libraries) was a fifth of the program's start.
QImage read(const QString& path);

}  // namespace resource_image
