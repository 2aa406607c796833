#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "core/json.h"

// One style of the restyling catalogue: a simple backdrop, or a scene the AI draws.
struct PhotoStyle {
    QString key;
    QString kind = QStringLiteral("local");
    QString label;
    QString hint;
    bool available = false;
    std::optional<QString> sampleUrl;

    bool isScene() const { return kind == QLatin1String("ai"); }
    static PhotoStyle fromJson(const Json& j);
};

struct PhotoStylesCatalogue {
    std::vector<PhotoStyle> styles;
    static PhotoStylesCatalogue fromJson(const Json& reply);
};

// One restyling job on the service.
struct PhotoJob {
    QString id;
    QString status;
    QStringList steps;
    std::optional<QString> error;
    std::optional<QString> imageUrl;

    bool done() const { return status == QLatin1String("done"); }
    // Still working: queued or running.
    bool working() const { return status == QLatin1String("queued") || status == QLatin1String("running"); }
    static PhotoJob fromJson(const Json& data);
};

struct PhotoJobReply {
    PhotoJob job;
    static PhotoJobReply fromJson(const Json& reply);
};

// Restyling a product's picture: the catalogue, starting a job, following it, undoing it.
class PhotoStylesService {
public:
    // How long a job is followed, and the wait between two looks at it.
    static constexpr std::chrono::seconds kLimit{150};
    static constexpr std::chrono::seconds kPollEvery{2};
    static inline const QString kTooLong = QStringLiteral("استغرق الأمر وقتًا أطول من اللازم. حاول بعد قليل");

    static QCoro::Task<PhotoStylesCatalogue> styles();
    static QCoro::Task<PhotoJobReply> start(QString productId, QString imageId, QString styleKey);
    static QCoro::Task<PhotoJobReply> job(QString jobId);
    // Follows the job until it is no longer queued or running, or until `stop` says so;
    // past the time limit it fails with an ApiException without a status.
    static QCoro::Task<PhotoJobReply> waitFor(PhotoJobReply reply, std::function<bool()> stop);
    static QCoro::Task<PhotoJobReply> undo(QString jobId);
};
