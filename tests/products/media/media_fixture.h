/*
 * This fixture sets up the product forms' media tests, variant pictures and digital delivery, on
 * top of SectionsTest. seedVariants writes a product straight into the fake store's seeded state
 * with the given variants and two stored pictures. A test then opens its edit form, taps rows
 * found by label, and reads back what the store kept through variantImage. The row helpers find
 * widgets by object name, and variantImageRequests filters the server's request log down to
 * variant picture writes.
 */
#pragma once

// The product forms' media sections (variant pictures, digital delivery) against the seeded
// fake store.

#include "products/sections/sections_fixture.h"

namespace product_media_test {

using api_test::api;
using product_forms_test::u;

// One variant to seed. options are name/value pairs, and an empty imageId stores image_id as null.
struct SeedVariant {
    const char* name;
    std::vector<std::pair<const char*, const char*>> options;
    bool active = true;
    std::optional<int> imageId{};
};

class MediaTest : public product_sections_test::SectionsTest {
protected:
    // A product of the demo store with these variants and pictures 81 and 82 (and the
    // variants' ids in order).
    QString seedVariants(const std::vector<SeedVariant>& list, std::vector<std::string>* variantIds = nullptr) {
        // The store id is read before entering withState and captured by the lambda.
        const int sid = storeId();
        std::string id;
        withState([&](fakestore::SeededState& st) {
            // The product and each variant draw from the same newId counter, so no two ids clash.
            const int pid = st.newId();
            id = std::to_string(pid);
            Json variants = Json::array();
            for (const SeedVariant& s : list) {
                Json options = Json::object();
                for (const auto& [k, v] : s.options) options[k] = v;
                const int vid = st.newId();
                // When asked for, the variant ids are handed back in the same order as the list.
                if (variantIds) variantIds->push_back(std::to_string(vid));
                Json v = {{"id", vid}, {"name", s.name}, {"price", 500.0}, {"stock_quantity", 3}, {"options", options},
                          {"is_active", s.active}};
                // With no imageId, the stored value is JSON null, which variantImage later prints
                // as "null".
                v["image_id"] = s.imageId ? Json(*s.imageId) : Json(nullptr);
                variants.push_back(v);
            }
            // Every seeded product has pictures 81 and 82, served from the fake store's own
            // origin.
            Json row = {{"id", pid}, {"name", "حذاء جري"}, {"slug", "p-" + id}, {"base_price", 500.0},
                        {"status", "active"}, {"track_inventory", true}, {"total_stock", 9}, {"category", nullptr},
                        {"extra_categories", Json::array()}, {"tags", Json::array()}, {"is_bundle", false},
                        {"bundle_items", Json::array()}, {"price_tiers", Json::array()},
                        {"checkout_fields", Json::array()}, {"country_prices", Json::object()},
                        {"images", {{{"id", 81}, {"url", st.origin() + "/images/shoe-red.bmp"}},
                                    {{"id", 82}, {"url", st.origin() + "/images/shoe-blue.bmp"}}}},
                        {"variants", variants}};
            auto* rows = fakestore::catalogRows(st, sid).products;
            // Put at the front of the store's product rows.
            rows->insert(rows->begin(), row);
        });
        return QString::fromStdString(id);
    }
    // The stored image id of a variant ("null" when it has none).
    std::string variantImage(const QString& productId, const std::string& variantId) {
        const Json row = productRow(productId);
        for (const Json& v : row["variants"])
            if (fakestore::textOf(v["id"]) == variantId) return v.value("image_id", Json(nullptr)).dump();
        return "<no variant>";
    }
    std::vector<QWidget*> rows() { return visible<QWidget>("variantImageRow"); }
    QStringList rowTexts(const char* name) {
        QStringList out;
        // A row without the label still adds an empty string, so every position matches the row
        // order.
        for (QWidget* r : rows())
            if (auto* l = r->findChild<QLabel*>(QString::fromLatin1(name))) out << l->text();
            else out << QString();
        return out;
    }
    // Matches on the row's accessible name and returns null when no row has that label.
    QWidget* rowLabelled(const QString& label) {
        for (QWidget* r : rows())
            if (r->accessibleName() == label) return r;
        return nullptr;
    }
    // Opens the picture sheet of a row.
    QWidget* openSheet(const QString& label) {
        // Clicking the row opens its sheet, and the top-most widget of that name is returned.
        click(rowLabelled(label));
        return top("variantImageSheet");
    }
    QWidget* choice(const QString& imageId) {
        for (QWidget* w : window->findChildren<QWidget*>(QStringLiteral("variantImageChoice")))
            if (w->property("imageId").toString() == imageId && w->isVisible()) return w;
        return nullptr;
    }
    std::vector<fakestore::Request> variantImageRequests() {
        std::vector<fakestore::Request> out;
        // Keeps only POSTs to a variant's image endpoint, in the order they were sent.
        for (const auto& r : server.requests())
            if (r.method == "POST" && r.path.find("/variants/") != std::string::npos && r.path.ends_with("/image"))
                out.push_back(r);
        return out;
    }
};

}  // namespace product_media_test
