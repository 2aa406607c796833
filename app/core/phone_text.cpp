#include "core/phone_text.h"

#include <QRegularExpression>

#include "core/formatters.h"

namespace phone_text {

QString shown(const QString& number) {
    QString s = formatters::toLatinDigits(number);
    // Marks a stored or pasted number already carries would nest inside the island.
    static const QRegularExpression marks(QStringLiteral("[\\x{200E}\\x{200F}\\x{061C}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    s.remove(marks);
    s = s.trimmed();
    if (s.isEmpty()) return {};
    return QChar(0x2066) + s + QChar(0x2069);
}

}  // namespace phone_text
