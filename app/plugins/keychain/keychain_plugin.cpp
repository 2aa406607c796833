// The secure credential store: the system's keychain through QtKeychain.
#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include "platform/desktop_plugins.h"

namespace {

// Every entry is stored under this one service name, and the key tells entries apart.
const QString kKeychainService = QStringLiteral("kavrel.pos");

class KeychainSecureStore final : public platform::SecureStore {
public:
    // Runs a job that lives on the stack and awaits its finished signal. A missing entry yields
    // nullopt, and any other error throws platform::Unavailable.
    QCoro::Task<std::optional<QString>> read(QString key) override {
        QKeychain::ReadPasswordJob job(kKeychainService);
        // The job is a local object, so it must not delete itself once finished.
        job.setAutoDelete(false);
        // If no system keychain can be used, the job fails rather than storing the secret outside
        // it.
        job.setInsecureFallback(false);
        job.setKey(key);
        job.start();
        co_await qCoro(&job, &QKeychain::Job::finished);
        if (job.error() == QKeychain::EntryNotFound) co_return std::nullopt;
        if (job.error() != QKeychain::NoError) throw platform::Unavailable(job.errorString().toStdString());
        co_return job.textData();
    }
    QCoro::Task<> write(QString key, QString value) override {
        QKeychain::WritePasswordJob job(kKeychainService);
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(key);
        job.setTextData(value);
        job.start();
        co_await qCoro(&job, &QKeychain::Job::finished);
        if (job.error() != QKeychain::NoError) throw platform::Unavailable(job.errorString().toStdString());
    }
    QCoro::Task<> remove(QString key) override {
        QKeychain::DeletePasswordJob job(kKeychainService);
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(key);
        job.start();
        co_await qCoro(&job, &QKeychain::Job::finished);
        // A missing entry counts as removed, so removing the same key twice succeeds both times.
        if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
            throw platform::Unavailable(job.errorString().toStdString());
    }
};

}  // namespace

// One store for the whole process, cast to the interface before it is returned as void*.
extern "C" __attribute__((visibility("default"))) void* kavrel_plugin_facility() {
    static KeychainSecureStore store;
    return static_cast<platform::SecureStore*>(&store);
}
