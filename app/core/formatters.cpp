#include "core/formatters.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace formatters {

namespace {

// Converts a real number to a whole one, truncated toward zero, without the
// undefined behaviour of casting NaN or an out-of-range value.
int64_t truncToInt(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::trunc(d));
}

}  // namespace

QString asString(const Json& v) {
    if (v.is_null()) return {};
    if (v.is_string()) return QString::fromStdString(v.get_ref<const std::string&>());
    if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.is_number_integer()) {
        return v.is_number_unsigned() ? QString::number(v.get<uint64_t>())
                                      : QString::number(v.get<int64_t>());
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Shortest text that reads back to the same value; a whole real keeps ".0".
        QString s = QString::number(d, 'g', QLocale::FloatingPointShortest);
        if (std::isfinite(d) && !s.contains('.') && !s.contains('e') && !s.contains('n'))
            s += QStringLiteral(".0");
        return s;
    }
    return QString::fromStdString(v.dump());
}

int64_t asInt(const Json& v) {
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            const uint64_t u = v.get<uint64_t>();
            return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                       ? std::numeric_limits<int64_t>::max()
                       : static_cast<int64_t>(u);
        }
        return v.get<int64_t>();
    }
    if (v.is_number_float()) return truncToInt(v.get<double>());
    if (v.is_string()) {
        const QString s = QString::fromStdString(v.get_ref<const std::string&>()).trimmed();
        bool ok = false;
        const qlonglong i = s.toLongLong(&ok);
        if (ok) return i;
        const double d = s.toDouble(&ok);
        if (ok) return truncToInt(d);
        return 0;
    }
    return 0;
}

double asDouble(const Json& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
        bool ok = false;
        const double d =
            QString::fromStdString(v.get_ref<const std::string&>()).trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    return 0.0;
}

}  // namespace formatters
