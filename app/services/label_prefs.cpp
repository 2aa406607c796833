/*
 * Keeps the label printer settings in the shared preferences under one string-list key, in four
 * fixed positions: url, name, size id, and "1" or "0" for the store name. load falls back to the
 * defaults on any failure, while save lets failures through to its caller.
 */
#include "services/label_prefs.h"

#include "core/prefs.h"
#include "models/label_layout.h"

LabelPrefs LabelPrefs::fromList(const QStringList& saved) {
    LabelPrefs p;
    // A list with fewer than four entries yields all defaults; extra entries are ignored.
    if (saved.size() < 4) return p;
    if (!saved[0].isEmpty()) p.url = saved[0];
    if (!saved[1].isEmpty()) p.name = saved[1];
    p.sizeId = LabelSize::byId(saved[2]).id;
    // Any value other than "0", including an empty one, counts as showing the store name.
    p.showStoreName = saved[3] != QLatin1String("0");
    return p;
}

QStringList LabelPrefs::toList() const {
    return {url.value_or(QString()), name.value_or(QString()), sizeId,
            showStoreName ? QStringLiteral("1") : QStringLiteral("0")};
}

QCoro::Task<LabelPrefs> LabelPrefs::load() {
    try {
        auto& prefs = Prefs::instance();
        co_await prefs.load();
        co_return fromList(prefs.getStringList(kKey).value_or(QStringList()));
    } catch (...) {
        co_return LabelPrefs{};
    }
}

QCoro::Task<bool> LabelPrefs::save() const {
    // Taken before the first suspension: the settings object may not outlive it.
    QStringList list = toList();
    QString key = kKey;
    auto& prefs = Prefs::instance();
    co_await prefs.load();
    const bool saved = co_await prefs.setStringList(std::move(key), std::move(list));
    co_return saved;
}
