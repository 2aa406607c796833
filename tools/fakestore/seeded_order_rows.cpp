/*
 * Maps each state to the function that produces its stores' order rows, so route families can
 * reach orders that the order routes own.
 */
#include "fakestore/seeded_order_rows.h"

#include <map>
#include <mutex>

namespace fakestore {

namespace {

std::mutex rowsMu;
std::map<const SeededState*, OrderRowsFn>& rowsTable() {
  static std::map<const SeededState*, OrderRowsFn> table;
  return table;
}

}  // namespace

void setOrderRows(const SeededState* state, OrderRowsFn rows) {
  std::lock_guard lock(rowsMu);
  rowsTable()[state] = std::move(rows);
}

OrderRows orderRows(SeededState& state, int storeId) {
  OrderRowsFn fn;
  {
    std::lock_guard lock(rowsMu);
    auto it = rowsTable().find(&state);
    if (it == rowsTable().end()) return {};
    // Copied so that the call below runs without rowsMu held.
    fn = it->second;
  }
  return fn(state, storeId);
}

}  // namespace fakestore
