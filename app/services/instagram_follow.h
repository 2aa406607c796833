#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/json.h"

// What the follow prompt is about: the service's own page on a social channel, as the server
// configures it ("/dashboard/follow-card").
struct FollowConfig {
    QString platform = QStringLiteral("instagram");
    QString label = QStringLiteral("إنستغرام");
    QString url;
    QString handle;
    QString title;
    QString body;
    QString version = QStringLiteral("default");
    QString cycle;
    bool enabled = true;

    // The built-in configuration: the service's own Instagram page.
    static FollowConfig builtIn();
    static FollowConfig fromJson(const Json& reply);

    QString heading() const;
    QString text() const;
    // The logo's name in the brand catalogue ("instagram", "tiktok", ...).
    QString brand() const;
    // Gradient stops, in order, as 0xAARRGGBB.
    std::vector<unsigned> colors() const;
    unsigned accent() const;
};

// Where the prompt keeps its answers on this computer. The app uses the preferences file;
// tests hand in a map.
class FollowPrefs {
public:
    virtual ~FollowPrefs() = default;
    virtual QCoro::Task<> load() = 0;
    virtual std::optional<bool> getBool(const QString& key) const = 0;
    virtual std::optional<qint64> getInt(const QString& key) const = 0;
    virtual std::optional<QString> getString(const QString& key) const = 0;
    virtual QCoro::Task<> setBool(QString key, bool value) = 0;
    virtual QCoro::Task<> setInt(QString key, qint64 value) = 0;
    virtual QCoro::Task<> setString(QString key, QString value) = 0;
};

// The observable "card visible" flag.
class FollowCardState : public QObject {
    Q_OBJECT
public:
    bool visible() const { return visible_; }
    void set(bool visible) {
        if (visible_ == visible) return;
        visible_ = visible;
        Q_EMIT changed(visible_);
    }

Q_SIGNALS:
    void changed(bool visible);

private:
    bool visible_ = false;
};

// The follow prompts: a card on the dashboard from the third start, and one pop-up at a
// later start. Every answer stays in this computer's preferences, keyed per version and
// cycle of the configuration. Nothing here ever fails towards its caller.
class InstagramFollow {
public:
    static FollowConfig config() { return config_; }
    static FollowCardState& cardVisible();

    // Counts one app start in memory, takes the cached configuration and recomputes the card.
    // Writes nothing: the start must not wait for the preferences file before its first frame.
    static QCoro::Task<> countOpen();
    // Stores the count of starts; called once the first frame is shown.
    static QCoro::Task<> saveOpens();
    // Asks the server for the configuration, caches it and recomputes the card.
    static QCoro::Task<> refresh();
    static QCoro::Task<> cardShown();
    static QCoro::Task<> dismissCard();
    // Hides both prompts for the version, then opens the page through the safe launcher.
    static QCoro::Task<> follow();
    // Whether the pop-up is due now; when it is, it counts as shown from here on and the card
    // hides. False on any failure.
    static QCoro::Task<bool> takePopup();

    // The key actually used for a base key under the configuration in force.
    static QString key(const QString& base, bool perCycle = false);
    static int opens() { return opens_; }

    // Tests: other preferences, and a fresh run (nothing counted, built-in configuration).
    static void setPrefs(std::shared_ptr<FollowPrefs> prefs);
    static void resetRun();

private:
    static FollowPrefs& prefs();
    static QCoro::Task<> recompute();

    static inline int opens_ = 0;
    static inline FollowConfig config_ = FollowConfig::builtIn();
};
