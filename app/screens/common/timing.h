#pragma once

// How screens pace themselves: the pauses after typing before a search is sent, how long a
// counter message stays, and how near the end of a list the next page is asked for. Kept
// apart from the areas' style headers because they are behaviour, not looks.
namespace timing {

// Lists
inline constexpr int kLoadMoreEdge = 300;    // pixels from the end where the next page is fetched
inline constexpr int kProductPageSize = 20;  // products asked per page
inline constexpr int kLongPressMs = 550;     // a held press on a product row opens its actions

// Pauses after the last key before a search goes out
inline constexpr int kOrderSearchMs = 450;
inline constexpr int kOrderItemSearchMs = 300;
inline constexpr int kPickedProductSearchMs = 300;  // the home sections' product search
inline constexpr int kStockSearchMs = 450;
inline constexpr int kSupplierSearchMs = 350;
inline constexpr int kDebtorSearchMs = 350;
inline constexpr int kCounterSearchMs = 400;

// The counter's scan messages and the barcode wedge
inline constexpr int kScanMessageFadeMs = 180;
inline constexpr int kCameraScanMessageMs = 2000;
inline constexpr int kCounterScanMessageMs = 1400;
inline constexpr int kWedgeGapMs = 60;  // keys further apart than this are typed, not scanned

}  // namespace timing
