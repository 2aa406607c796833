// Decoding cost of the largest replies the app reads at once: a page of products and the
// point-of-sale catalogue snapshot.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "models/pos_records.h"
#include "models/product.h"

namespace {

// Builds one product object whose fields vary with i. effective_price is null unless i%3==0,
// status is draft when i%5==0, track_inventory is false when i%7==0, and compare_at_price is set
// only when i%4==0. This way the decoder meets both nulls and values across a page.
Json productJson(int i) {
    Json p = Json::object();
    p["id"] = "prd_" + std::to_string(i);
    p["name"] = "منتج تجريبي رقم " + std::to_string(i);
    p["slug"] = "product-" + std::to_string(i);
    p["base_price"] = 15000 + i;
    // Json() is a JSON null, not an absent key, so the decoder sees the field present with no
    // value.
    p["effective_price"] = (i % 3 == 0) ? Json(12500.5 + i) : Json();
    p["status"] = i % 5 == 0 ? "draft" : "active";
    p["total_stock"] = i % 40;
    p["track_inventory"] = i % 7 != 0;
    p["sku"] = "SKU-" + std::to_string(i);
    p["category"] = {{"id", i % 20}, {"name", "فئة"}};
    p["extra_categories"] = Json::array({{{"id", 3}}, {{"id", 9}}});
    p["description"] = "وصف قصير للمنتج مع بعض التفاصيل عن الخامة والمقاس.";
    // cost_price is given as text, while the other prices are numbers.
    p["cost_price"] = "9000";
    p["compare_at_price"] = i % 4 == 0 ? Json(18000) : Json();
    p["is_coming_soon"] = false;
    p["is_bundle"] = false;
    p["is_digital"] = false;
    p["primary_image"] = {{"id", i}, {"url", "/media/p/" + std::to_string(i) + "/cover.webp"}};
    Json images = Json::array();
    // Each product carries three images and three variants, with the variants' options nested, so
    // most of the decoding cost sits in these nested arrays.
    for (int k = 0; k < 3; ++k)
        images.push_back(
            {{"id", i * 10 + k},
             {"url", "/media/p/" + std::to_string(i) + "/" + std::to_string(k) + ".webp"}});
    p["images"] = std::move(images);
    Json variants = Json::array();
    for (int k = 0; k < 3; ++k) {
        variants.push_back({{"id", "var_" + std::to_string(i) + "_" + std::to_string(k)},
                            {"name", k == 0 ? "Default" : "XL"},
                            {"price", k == 0 ? Json() : Json(16000)},
                            {"stock_quantity", k * 4},
                            {"is_active", true},
                            {"options", {{"المقاس", "XL"}, {"اللون", "أسود"}}}});
    }
    p["variants"] = std::move(variants);
    p["checkout_fields"] = Json::array({{{"label", "الاسم على القطعة"}, {"required", false}}});
    p["country_prices"] = {{"SA", {{"price", 25}}}};
    return p;
}

// Builds one catalogue row. The barcode is the text of 6291041500000+i, so i=7 gives
// "6291041500007". image_url is an empty string for even i and a path for odd i.
Json posRowJson(int i) {
    return {{"variant_id", "var_" + std::to_string(i)},
            {"product_name", "منتج رقم " + std::to_string(i)},
            {"variant_name", i % 3 == 0 ? "Default" : "1 L"},
            {"sku", "SKU-" + std::to_string(i)},
            {"barcode", std::to_string(6291041500000LL + i)},
            {"price", 2500 + i % 100},
            {"stock_quantity", i % 50},
            {"allow_backorder", i % 9 == 0},
            {"tax_rate", 0},
            {"image_url", i % 2 ? Json("/media/v/" + std::to_string(i) + ".webp") : Json("")}};
}

// Builds a JSON array of n elements, make(0) through make(n-1).
template <typename Make>
Json page(int n, Make make) {
    Json arr = Json::array();
    for (int i = 0; i < n; ++i) arr.push_back(make(i));
    return arr;
}

// Decodes each object element with T::fromJson and skips anything that is not an object, so the
// result can be shorter than the array. T must offer a static fromJson taking a Json.
template <typename T>
std::vector<T> decodeAll(const Json& arr) {
    std::vector<T> out;
    out.reserve(arr.size());
    for (const Json& e : arr)
        if (e.is_object()) out.push_back(T::fromJson(e));
    return out;
}

// The page is built once, before timing, so each iteration measures decoding 2,000 products and
// nothing else.
void BM_DecodeProductPage(benchmark::State& state) {
    const Json arr = page(2000, productJson);
    for (auto _ : state) {
        auto products = decodeAll<Product>(arr);
        // Passing data() to DoNotOptimize keeps the decoded vector from being optimised away.
        benchmark::DoNotOptimize(products.data());
    }
    // The 2000 must match the page size built above.
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_DecodeProductPage)->Unit(benchmark::kMillisecond);

// The same page from the reply's text, as the API client receives it.
void BM_ParseAndDecodeProductPage(benchmark::State& state) {
    // The text is dumped once, outside the loop. The bytes counter reports its size, so parse cost
    // can be related to reply size.
    const std::string text = page(2000, productJson).dump();
    state.counters["bytes"] = double(text.size());
    for (auto _ : state) {
        // Parsing runs inside the loop, so this figure less BM_DecodeProductPage's is the cost of
        // parsing alone.
        const Json arr = Json::parse(text);
        auto products = decodeAll<Product>(arr);
        benchmark::DoNotOptimize(products.data());
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_ParseAndDecodeProductPage)->Unit(benchmark::kMillisecond);

// A 10,000-row catalogue is decoded without parsing. Set it against BM_ParseAndDecodePosCatalogue
// to separate parse cost from decode cost.
void BM_DecodePosCatalogue(benchmark::State& state) {
    const Json arr = page(10000, posRowJson);
    for (auto _ : state) {
        auto rows = decodeAll<PosProduct>(arr);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_DecodePosCatalogue)->Unit(benchmark::kMillisecond);

// The catalogue snapshot is kept as text in the preferences and read back at start-up.
void BM_ParseAndDecodePosCatalogue(benchmark::State& state) {
    const std::string text = page(10000, posRowJson).dump();
    state.counters["bytes"] = double(text.size());
    for (auto _ : state) {
        const Json arr = Json::parse(text);
        auto rows = decodeAll<PosProduct>(arr);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ParseAndDecodePosCatalogue)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
