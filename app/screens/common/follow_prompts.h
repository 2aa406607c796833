#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

// The social-channel prompts of the dashboard (the follow card and the one pop-up) and the
// channel tile of the integrations screen.

// The follow card: nothing while the prompt is not due, the card while it is.
class InstagramFollowCard : public QWidget {
    Q_OBJECT
public:
    explicit InstagramFollowCard(QWidget* parent = nullptr);

private:
    void rebuild(bool visible);
    bool reported_ = false;  // this card has said once that it is shown
    QWidget* card_ = nullptr;
};

namespace follow_prompts {

// Shows the follow pop-up when it is due; true when it was shown. Never fails.
QCoro::Task<bool> maybePopup(QWidget* context);

}  // namespace follow_prompts

// "قريباً" on a small indigo pill.
QWidget* instagramSoonChip();

// The Instagram channel, not available yet: a row drawn faded, with no action.
class InstagramEntryTile : public QWidget {
    Q_OBJECT
public:
    explicit InstagramEntryTile(std::optional<QString> subtitle = std::nullopt, QWidget* parent = nullptr);
};
