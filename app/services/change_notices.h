#pragma once

#include "services/change_counter.h"

// One change counter per API family. The family's service moves it after a write the store
// accepted, so a list learns of a change made on another screen (a sale lowering stock, a
// product added from the counter) without the two screens knowing of each other.
// A screen connects to the counters of what it shows and reloads when one moves.
namespace services::changes {

ChangeCounter& products();   // a product added, edited, deleted, duplicated, switched on or off
ChangeCounter& sales();      // a sale, void, return or correction the store has counted
ChangeCounter& stock();      // anything that moves a stock figure: sales, adjustments, receipts
ChangeCounter& orders();     // an order's status or lines changed
ChangeCounter& customers();  // a customer or their balance changed

}  // namespace services::changes
