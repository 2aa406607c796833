#pragma once

namespace kit {

// Numbers the questions a screen asks one after another (a search as it is typed, a
// reload, a detail fetched again), so that only the newest answer lands: an older one
// that arrives late is dropped.
class Latest {
public:
    // A new question: its ticket.
    [[nodiscard]] int ask() { return ++asked_; }
    // Every question on its way is dropped (what they asked about has changed).
    void dropAll() { ++asked_; }
    [[nodiscard]] bool isNewest(int ticket) const { return ticket == asked_; }
    // The ticket of the newest question, to tell a page added to it from a new question.
    [[nodiscard]] int current() const { return asked_; }
    [[nodiscard]] bool askedYet() const { return asked_ > 0; }

private:
    int asked_ = 0;
};

}  // namespace kit
