/*
 * One shared books counter, created on first call and reused.
 */
#include "services/accounting_changes.h"

namespace services::changes {

ChangeCounter& books() {
    static ChangeCounter counter;
    return counter;
}

}  // namespace services::changes
