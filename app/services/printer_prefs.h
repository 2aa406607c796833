#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/json.h"

// The receipt printer settings of this computer. Read again on every print, so a change
// made on the settings screen applies to the next receipt.
struct PrinterPrefs {
    static inline const QString kKey = QStringLiteral("receipt_printer_prefs_v1");
    static inline const QString kDefaultFooter = QStringLiteral("شكراً لزيارتكم");

    std::optional<QString> url;
    std::optional<QString> name;
    QString paper = QStringLiteral("80");  // "58", "80" or "a4"
    bool autoPrint = false;
    int copies = 1;  // 1 to 3
    QString footer = kDefaultFooter;

    [[nodiscard]] bool hasPrinter() const { return url && !url->isEmpty(); }

    // The saved settings, or the defaults when none (or too few) are saved.
    static QCoro::Task<PrinterPrefs> load();
    // The settings from their six saved texts; the defaults for fewer than six.
    [[nodiscard]] static PrinterPrefs fromList(const QStringList& saved);
    [[nodiscard]] QStringList toList() const;
    [[nodiscard]] QCoro::Task<bool> save() const;
};

// The store's name, phone, address and tax number at the top of every receipt. A copy
// is kept on the device so that receipts print offline; it belongs to the store that
// was signed in when it was fetched and is never used for another.
struct StoreHeader {
    static inline const QString kKey = QStringLiteral("receipt_store_header_v1");
    // The subdomain of the store whose header is saved under kKey.
    static inline const QString kOwnerKey = QStringLiteral("receipt_store_header_owner");

    QString name;
    QString phone;
    QString address;
    QString taxNumber;

    // The memory copy, else (unless refreshing) the saved copy, else the store settings
    // fetched and saved; on a failed fetch the memory copy or the fallback. Never throws.
    static QCoro::Task<StoreHeader> load(bool refresh = false);
    // The session's store name alone.
    [[nodiscard]] static StoreHeader fallback();
    // From the store settings record; the session's store name when it has none.
    [[nodiscard]] static StoreHeader fromSettings(const Json& settings);
    // Forgets the memory copy and removes the saved one (sign-out, lost session).
    static QCoro::Task<> clear();
    // Drops the memory copy only, as a new process would start.
    static void dropMemoryForTest();

    bool operator==(const StoreHeader&) const = default;
};
