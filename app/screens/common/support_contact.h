#pragma once

#include <QString>

namespace common {

// The service's support team on WhatsApp (international digits, no "+").
inline const QString kSupportWhatsApp = QStringLiteral("963930000000");

}  // namespace common
