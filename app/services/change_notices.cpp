#include "services/change_notices.h"

namespace services::changes {

namespace {
// Never destroyed: a screen may disconnect from one while the program exits.
ChangeCounter& counter(ChangeCounter*& slot) {
    if (!slot) slot = new ChangeCounter();
    return *slot;
}
}  // namespace

ChangeCounter& products() {
    static ChangeCounter* c = nullptr;
    return counter(c);
}
ChangeCounter& sales() {
    static ChangeCounter* c = nullptr;
    return counter(c);
}
ChangeCounter& stock() {
    static ChangeCounter* c = nullptr;
    return counter(c);
}
ChangeCounter& orders() {
    static ChangeCounter* c = nullptr;
    return counter(c);
}
ChangeCounter& customers() {
    static ChangeCounter* c = nullptr;
    return counter(c);
}

}  // namespace services::changes
