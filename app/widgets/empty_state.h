#pragma once

#include <QWidget>

struct EmptyStateOptions {
    QString icon;  // an icon of the app's set; "" = the tray glyph
    QString hint;
    QWidget* action = nullptr;  // shown centred, at most 340 wide
    bool mascot = false;        // the default mascot "mascot_empty" at 150
    QString mascotAsset;        // another mascot at 160 ("assets/mascot/…")
    QWidget* tutorialCard = nullptr;
};

// What a list shows when it has nothing: a picture (the mascot or an icon), a message,
// and optionally a hint, an action and a tutorial card.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    using Options = EmptyStateOptions;

    explicit EmptyState(const QString& message, Options options = {}, QWidget* parent = nullptr);
    EmptyState(const QString& message, QWidget* parent) : EmptyState(message, Options{}, parent) {}

    // The picture: a Mascot, or the icon widget.
    QWidget* picture() const { return picture_; }

private:
    QWidget* picture_;
};
