#pragma once

#include <gtest/gtest.h>
#include <QDateTime>
#include <QString>
#include <ostream>

#include "core/json.h"

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QDateTime& t, std::ostream* os) {
    *os << t.toString(Qt::ISODateWithMs).toStdString();
}

namespace model_test {

inline Json parse(const char* text) {
    return Json::parse(text);
}

// The local time of a UTC instant, as a decoded "…Z" text must give.
inline QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toLocalTime();
}

}  // namespace model_test
