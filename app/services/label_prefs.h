#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

// The label printer settings of this computer, apart from the receipt printer's.
struct LabelPrefs {
    static inline const QString kKey = QStringLiteral("label_printer_prefs_v1");

    std::optional<QString> url;
    std::optional<QString> name;
    QString sizeId = QStringLiteral("40x30");
    bool showStoreName = true;

    [[nodiscard]] bool hasPrinter() const { return url && !url->isEmpty(); }

    // The saved settings; the defaults when none, too few or unreadable.
    static QCoro::Task<LabelPrefs> load();
    [[nodiscard]] static LabelPrefs fromList(const QStringList& saved);
    [[nodiscard]] QStringList toList() const;
    [[nodiscard]] QCoro::Task<bool> save() const;
};
