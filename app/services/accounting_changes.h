#pragma once

#include "services/change_counter.h"

namespace services::changes {

// The books: an entry, an account, an expense, a category, a tax rate or a fiscal year the
// store accepted. Moved by AccountingApi after every accepted write.
ChangeCounter& books();

}  // namespace services::changes
