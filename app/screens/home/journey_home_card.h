#pragma once

#include <QWidget>
#include <memory>

struct JourneyState;

// The dashboard's reminder of the new store's programme: the day, the count and today's
// task; a tap opens the journey. No room at all while there is nothing to show.
class JourneyHomeCard : public QWidget {
    Q_OBJECT
public:
    explicit JourneyHomeCard(QWidget* parent = nullptr);
    ~JourneyHomeCard() override;
    const JourneyState* state() const;
    // A load ended with nothing to show (or none is made): the card is hidden.
    bool showsNothing() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void render();
    struct Impl;
    std::unique_ptr<Impl> d;
};
