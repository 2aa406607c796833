#pragma once

#include <QDateTime>
#include <QString>
#include <any>
#include <map>
#include <optional>

#include "core/clock.h"

// In-memory stale-while-revalidate cache: a value older than 30 minutes counts as
// missing (exactly 30 minutes is still fresh) but stays until replaced or cleared.
class SwrCache {
public:
    static constexpr qint64 kFreshMs = 30 * 60 * 1000;

    template <typename T>
    static void keep(const QString& key, T value) {
        store()[key] = Entry{app_clock::now(), std::any(std::move(value))};
    }

    template <typename T>
    static std::optional<T> peek(const QString& key) {
        auto it = store().find(key);
        if (it == store().end()) return std::nullopt;
        if (it->second.storedAt.msecsTo(app_clock::now()) > kFreshMs) return std::nullopt;
        if (const T* v = std::any_cast<T>(&it->second.value)) return *v;
        return std::nullopt;
    }

    static void clear() { store().clear(); }
    static bool holds(const QString& key) { return store().count(key) != 0; }

private:
    struct Entry {
        QDateTime storedAt;
        std::any value;
    };
    static std::map<QString, Entry>& store() {
        static std::map<QString, Entry> s;
        return s;
    }
};
