#include "services/printer_prefs.h"

#include <QObject>
#include <algorithm>

#include "core/api_client.h"
#include "core/api_client_notifier.h"
#include "core/async.h"
#include "core/formatters.h"
#include "core/prefs.h"
#include "services/settings_service.h"

namespace {

QString sessionStore() { return ApiClient::subdomain.value_or(QString()); }

struct HeaderMemory {
    std::optional<StoreHeader> header;
    QString owner;
};

HeaderMemory& memory() {
    static HeaderMemory m;
    // A receipt is a document of one store: its header must not outlive the session.
    static const bool watching = [] {
        QObject::connect(&ApiClient::notifier(), &ApiClientNotifier::sessionCleared,
                         &ApiClient::notifier(), [] { async::spawn(StoreHeader::clear()); });
        return true;
    }();
    (void)watching;
    return m;
}

// Watching starts with the library, so that a sign-out before the first receipt still
// removes a header saved by an earlier run.
const bool watchAtStart = [] {
    (void)memory();
    return true;
}();

QString trimmedText(const Json& settings, const char* key) {
    if (!settings.is_object()) return {};
    const auto it = settings.find(key);
    if (it == settings.end()) return {};
    return formatters::asString(*it).trimmed();
}

}  // namespace

PrinterPrefs PrinterPrefs::fromList(const QStringList& saved) {
    PrinterPrefs p;
    if (saved.size() < 6) return p;
    if (!saved[0].isEmpty()) p.url = saved[0];
    if (!saved[1].isEmpty()) p.name = saved[1];
    const QString paper = saved[2];
    p.paper = (paper == QLatin1String("58") || paper == QLatin1String("80") || paper == QLatin1String("a4"))
                  ? paper
                  : QStringLiteral("80");
    p.autoPrint = saved[3] == QLatin1String("1");
    bool ok = false;
    const int copies = saved[4].toInt(&ok);
    p.copies = std::clamp(ok ? copies : 1, 1, 3);
    p.footer = saved[5];
    return p;
}

QStringList PrinterPrefs::toList() const {
    return {url.value_or(QString()), name.value_or(QString()), paper,
            autoPrint ? QStringLiteral("1") : QStringLiteral("0"), QString::number(copies), footer};
}

QCoro::Task<PrinterPrefs> PrinterPrefs::load() {
    auto& prefs = Prefs::instance();
    co_await prefs.load();
    co_return fromList(prefs.getStringList(kKey).value_or(QStringList()));
}

QCoro::Task<bool> PrinterPrefs::save() const {
    auto& prefs = Prefs::instance();
    co_await prefs.load();
    co_return co_await prefs.setStringList(kKey, toList());
}

StoreHeader StoreHeader::fallback() {
    StoreHeader h;
    h.name = ApiClient::storeName.value_or(QString());
    return h;
}

StoreHeader StoreHeader::fromSettings(const Json& settings) {
    StoreHeader h;
    h.name = trimmedText(settings, "store_name");
    if (h.name.isEmpty()) h.name = ApiClient::storeName.value_or(QString());
    h.phone = trimmedText(settings, "contact_phone");
    QStringList address;
    for (const char* key : {"address_line1", "city"}) {
        const QString part = trimmedText(settings, key);
        if (!part.isEmpty()) address << part;
    }
    h.address = address.join(QStringLiteral("، "));
    h.taxNumber = trimmedText(settings, "tax_number");
    return h;
}

QCoro::Task<StoreHeader> StoreHeader::load(bool refresh) {
    auto& mem = memory();
    const QString owner = sessionStore();
    // Copies: co_return moves from what it is given, and the memory copy must stay.
    if (!refresh && mem.header && !owner.isEmpty() && mem.owner == owner) co_return StoreHeader(*mem.header);

    // Signed out there is no store to ask and no store a saved header could belong to.
    if (owner.isEmpty()) co_return fallback();
    auto& prefs = Prefs::instance();
    try {
        co_await prefs.load();
    } catch (...) {
    }
    if (!refresh && !owner.isEmpty()) {
        const QStringList saved = prefs.getStringList(kKey).value_or(QStringList());
        if (saved.size() == 4 && prefs.getString(kOwnerKey).value_or(QString()) == owner) {
            StoreHeader h;
            h.name = saved[0];
            h.phone = saved[1];
            h.address = saved[2];
            h.taxNumber = saved[3];
            mem.header = h;
            mem.owner = owner;
            co_return h;
        }
    }

    try {
        const Json settings = co_await SettingsService::fetch();
        // The answer belongs to the store that was asked; after a switch of store it
        // must neither be kept nor printed.
        if (owner.isEmpty() || sessionStore() != owner) co_return fallback();
        const StoreHeader h = fromSettings(settings);
        mem.header = h;
        mem.owner = owner;
        const QStringList fields{h.name, h.phone, h.address, h.taxNumber};
        // The header and its stamp in one write: a header never stands under another store's stamp.
        std::vector<Prefs::Entry> entries{Prefs::Entry::stringList(kKey, fields), Prefs::Entry::string(kOwnerKey, owner)};
        co_await prefs.setEntries(std::move(entries));
        co_return h;
    } catch (...) {
    }
    if (mem.header && !owner.isEmpty() && mem.owner == sessionStore() && mem.owner == owner)
        co_return StoreHeader(*mem.header);
    co_return fallback();
}

QCoro::Task<> StoreHeader::clear() {
    auto& mem = memory();
    mem.header.reset();
    mem.owner.clear();
    auto& prefs = Prefs::instance();
    co_await prefs.remove(kKey);
    co_await prefs.remove(kOwnerKey);
}

void StoreHeader::dropMemoryForTest() {
    auto& mem = memory();
    mem.header.reset();
    mem.owner.clear();
}
