#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/json.h"

// AI product-import jobs. Answers are returned raw; the screens poll running jobs.
class AiImportService {
public:
    static QCoro::Task<Json> list();
    static QCoro::Task<Json> startText(QString text, QString hint);
    static QCoro::Task<Json> startImages(QStringList paths, QString hint);
    static QCoro::Task<Json> show(QString id);
    static QCoro::Task<Json> run(QString id);
    // decision: "approved", "rejected" or "pending" (taking an earlier decision back).
    static QCoro::Task<Json> decideItem(QString itemId, QString decision);
    static QCoro::Task<Json> decideAll(QString id);
    static QCoro::Task<> destroy(QString id);
};

// Product texts and WhatsApp drafts written by the AI.
class AiWriterService {
public:
    static QCoro::Task<Json> productContent(std::optional<QString> imagePath, QString name,
                                            std::optional<double> price, std::optional<QString> productId,
                                            QString tone);
    // With the tone the AI text button starts with.
    static QCoro::Task<Json> productContent(std::optional<QString> imagePath, QString name,
                                            std::optional<double> price, std::optional<QString> productId) {
        return productContent(std::move(imagePath), std::move(name), price, std::move(productId),
                              QStringLiteral("simple"));
    }
    static QCoro::Task<Json> whatsappDraft(QString intent, QString orderNumber, QString phone);
};

// The connection through which outside AI clients reach the store.
class McpService {
public:
    static QCoro::Task<Json> status();
    static QCoro::Task<Json> createToken();
    static QCoro::Task<Json> revoke();
    static QCoro::Task<Json> pending();
    static QCoro::Task<Json> decideAll(bool approve);
};
