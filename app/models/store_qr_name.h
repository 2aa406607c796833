#pragma once

#include <QString>

// The name of the picture file of the storefront's QR code.
namespace store_qr_name {

// The stem from the address: the "http://" or "https://" written in lower case at the start
// is dropped, the rest is cut at the first "." and trimmed, and every character outside
// [A-Za-z0-9_-] becomes "-" (the name goes into a path); "store" when nothing is left.
QString slug(const QString& address);
// slug + "-qr.png".
QString fileName(const QString& address);

}  // namespace store_qr_name
