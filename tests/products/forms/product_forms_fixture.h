#pragma once

// The product forms in a window like the app's, against the seeded fake store with its
// owner signed in to "demo".

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/api_client.h"
#include "fakestore/seeded_catalog_rows.h"
#include "support/screen_test.h"
#include "ui/theme.h"

namespace product_forms_test {

using api_test::api;
using harness::runTask;

inline QString u(const char* s) { return QString::fromUtf8(s); }

class FormsTest : public screen_test::ScreenTest {
protected:
    QSize windowSize() const override { return {900, 900}; }
    // The forms push their own first page (see open), so that they can close.
    bool pageUnder() const override { return false; }

    // A page on the root navigator above a first page, so it can close.
    template <typename Page>
    Page* open(Page* page) {
        if (root->depth() == 0) {
            auto* base = new QWidget;
            base->setObjectName(QStringLiteral("basePage"));
            (void)root->push(base);
        }
        result.reset();
        resultCame = false;
        auto pushing = root->push(page);
        async_result(std::move(pushing));
        harness::drainEvents(10);
        return page;
    }
    void async_result(QCoro::Task<Navigator::Result> task) {
        auto keep = [](QCoro::Task<Navigator::Result> t, FormsTest* self) -> QCoro::Task<> {
            auto r = co_await std::move(t);
            self->result = r;
            self->resultCame = true;
        };
        auto running = keep(std::move(task), this);
        pending.push_back(std::move(running));
    }

    // The demo store's data (lock held while `fn` runs).
    void withState(const std::function<void(fakestore::SeededState&)>& fn) {
        auto st = store->state();
        std::lock_guard lock(st->mu);
        fn(*st);
    }
    int storeId() {
        int id = 0;
        withState([&](fakestore::SeededState& st) { id = st.findStore("demo")->id; });
        return id;
    }
    void setStoreType(const std::string& type) {
        withState([&](fakestore::SeededState& st) { st.findStore("demo")->storeType = type; });
    }
    // The stored product row with that id (a copy).
    Json productRow(const QString& id) {
        Json out;
        const int sid = storeId();
        withState([&](fakestore::SeededState& st) {
            for (const Json& p : *fakestore::catalogRows(st, sid).products)
                if (fakestore::textOf(p["id"]) == id.toStdString()) out = p;
        });
        return out;
    }
    // A product the tests own: two colours by two sizes, two pictures, a cost and tags.
    QString seedProduct() {
        const int sid = storeId();
        std::string id;
        withState([&](fakestore::SeededState& st) {
            const int pid = st.newId();
            id = std::to_string(pid);
            const int cat = std::stoi(fakestore::textOf((*fakestore::catalogRows(st, sid).categories)[0]["id"]));
            Json variants = Json::array();
            for (const char* colour : {"أحمر", "أزرق"})
                for (const char* size : {"S", "M"}) {
                    Json v = {{"id", st.newId()}, {"name", std::string(colour) + " / " + size}, {"price", 1500.0},
                              {"stock_quantity", 4}, {"options", {{"اللون", colour}, {"المقاس", size}}}};
                    if (std::string(size) == "M") v["is_active"] = true;  // "S" rows carry no is_active at all
                    variants.push_back(v);
                }
            Json row = {{"id", pid}, {"name", "قميص كتان"}, {"slug", "p-" + id}, {"base_price", 1500.0},
                        {"cost_price", 900.0}, {"compare_at_price", 2000.0}, {"status", "active"},
                        {"sku", "SH-1"}, {"description", "قماش خفيف"}, {"track_inventory", true},
                        {"total_stock", 16}, {"category", {{"id", cat}, {"name", "ملابس"}}},
                        {"extra_categories", Json::array()}, {"tags", {"صيفي", "قطن"}}, {"is_bundle", false},
                        {"bundle_items", Json::array()}, {"price_tiers", {{{"min_qty", 10}, {"price", 1300}}}},
                        {"checkout_fields", Json::array()}, {"country_prices", Json::object()},
                        {"images", {{{"id", 71}, {"url", st.origin() + "/images/a.jpg"}},
                                    {{"id", 72}, {"url", st.origin() + "/images/b.jpg"}}}},
                        {"variants", variants}};
            auto* rows = fakestore::catalogRows(st, sid).products;
            rows->insert(rows->begin(), row);
        });
        return QString::fromStdString(id);
    }

    // Small pictures on disk, for the picker to hand out.
    QStringList makePictures(int n) {
        QStringList out;
        for (int i = 0; i < n; ++i) {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((i * 70) % 360, 160, 220));
            const QString path = supportPath(QStringLiteral("pick_%1.png").arg(i));
            image.save(path);
            out << path;
        }
        return out;
    }

    // The forms build many sections on the way in: they get longer to show what was asked.
    static bool until(const std::function<bool()>& condition, int ms = 8000) {
        return screen_test::ScreenTest::until(condition, ms);
    }
    static void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        // A control that just appeared has no size until its page is laid out again, and a
        // press on an empty rectangle is lost: wait for the layout as a user waits to see it.
        (void)QTest::qWaitFor([w] { return !w->rect().isEmpty(); }, 3000);
        screen_test::ScreenTest::click(w);
    }
    // Typing as a user does, Arabic letters included (QTest's key clicks take ASCII only).
    static void keys(QWidget* target, const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &release);
        }
    }
    static void type(QLineEdit* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        keys(field, text);
    }
    bool sawSnack(const QString& text, int ms = 5000) { return screen_test::ScreenTest::sawSnack(text, ms); }
    std::vector<fakestore::Request> requestsLike(const std::string& method, const std::string& prefix) const {
        std::vector<fakestore::Request> out;
        for (const auto& r : server.requests())
            if (r.method == method && r.path.rfind(api(prefix), 0) == 0) out.push_back(r);
        return out;
    }

    std::optional<Navigator::Result> result;
    bool resultCame = false;
    std::vector<QCoro::Task<>> pending;
};

// The fields of a multipart body in order ("name" -> value), and its file names.
struct Form {
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<std::string> files;
    std::string field(const std::string& name) const {
        for (const auto& [k, v] : fields)
            if (k == name) return v;
        return "<absent>";
    }
    bool has(const std::string& name) const { return field(name) != "<absent>"; }
};

inline Form parseMultipart(const fakestore::Request& req) {
    Form out;
    const std::string type = req.header("Content-Type");
    std::string boundary = type.substr(type.find("boundary=") + 9);
    if (!boundary.empty() && boundary.front() == '"') boundary = boundary.substr(1, boundary.find('"', 1) - 1);
    boundary = "--" + boundary;
    size_t pos = req.body.find(boundary);
    while (pos != std::string::npos) {
        pos += boundary.size();
        if (req.body.compare(pos, 2, "--") == 0) break;
        pos += 2;
        const size_t headEnd = req.body.find("\r\n\r\n", pos);
        const std::string headers = req.body.substr(pos, headEnd - pos);
        const size_t next = req.body.find("\r\n" + boundary, headEnd + 4);
        const std::string value = req.body.substr(headEnd + 4, next - headEnd - 4);
        auto quoted = [&](const std::string& key) {
            const size_t at = headers.find(key + "=\"");
            if (at == std::string::npos) return std::string();
            const size_t end = headers.find('"', at + key.size() + 2);
            return headers.substr(at + key.size() + 2, end - at - key.size() - 2);
        };
        if (headers.find("filename=\"") != std::string::npos) {
            out.files.push_back(quoted("name") + ":" + quoted("filename"));
        } else {
            out.fields.emplace_back(quoted("name"), value);
        }
        pos = next + 2;
    }
    return out;
}

}  // namespace product_forms_test
