#pragma once

struct ProductFormState;
class FormSection;

// The purchase price of the product forms, shown above the sale price while the store
// prices from purchase prices; it fills the sale price as the cost is typed.
namespace purchase_price_section {

FormSection* make(ProductFormState* state);

}  // namespace purchase_price_section
