/*
 * Helpers for the description-table tests: they open the add or edit product screen and wait for
 * its loads, drive the table editor sheet by widget object names, and read back cells, the
 * description text and the size-chart status line. A sheet must be open, through openNewTable or a
 * card's edit button, before cell, setCell and status address it. saveSheet waits until the sheet
 * is destroyed, so later lookups by name find the form's widgets again. setDescription edits the
 * fake store's catalogue row, so it has to run before openEdit reads the product.
 */
#pragma once

// The product forms' description tables and the product preview, against the seeded fake
// store with its owner signed in.

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/prefs.h"
#include "products/forms/product_forms_fixture.h"
#include "screens/products/add_product_screen.h"
#include "screens/products/edit_product_screen.h"
#include "screens/products/product_form.h"
#include "core/formatters.h"
#include <QScrollBar>
#include "kit/load_view.h"
#include "widgets/app_switch.h"

namespace product_tables_test {

using product_forms_test::u;

class TablesTest : public product_forms_test::FormsTest {
protected:
    AddProductScreen* openAdd() {
        auto* page = open(new AddProductScreen);
        // The add screen counts as ready only once the category picker holds at least three
        // entries and the settings request has been recorded; checking fields earlier would race
        // those loads.
        EXPECT_TRUE(until([&] { return find<QComboBox>("categoryPicker")->count() >= 3; }));
        EXPECT_TRUE(until([&] { return !requests("GET", "/dashboard/settings").empty(); }));
        harness::drainEvents(50);
        return page;
    }
    EditProductScreen* openEdit(const QString& id) {
        auto* page = open(new EditProductScreen(id));
        // The edit screen is usable only after its load view reaches Content; before that the
        // stored product is not yet in the form.
        EXPECT_TRUE(until([&] { return find<kit::LoadView>("editLoad")->state() == kit::LoadView::State::Content; }));
        harness::drainEvents(20);
        return page;
    }
    void setDescription(const QString& id, const QString& text) {
        const int sid = storeId();
        withState([&](fakestore::SeededState& st) {
            // Rows are matched by comparing fakestore::textOf of the row id with the id's standard
            // string, so the row is found by its text form.
            for (Json& p : *fakestore::catalogRows(st, sid).products)
                if (fakestore::textOf(p["id"]) == id.toStdString()) p["description"] = text.toStdString();
        });
    }
    // Clicks a control of the sheet or form by name and lets the rebuild settle.
    void press(const QString& name) {
        QWidget* w = window->findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        // A disabled control fails here instead of the click doing nothing, so the limit tests can
        // only press what the sheet allows at that moment.
        ASSERT_TRUE(w->isEnabled()) << name.toStdString();
        click(w);
        harness::drainEvents(5);
    }
    QWidget* named(const QString& name) const { return window->findChild<QWidget*>(name); }
    // Cells carry the object name cell_<row>_<column>, both counted from 0; a null result means
    // the grid has no such cell, which the limit checks rely on.
    QLineEdit* cell(int r, int c) const { return window->findChild<QLineEdit*>(QStringLiteral("cell_%1_%2").arg(r).arg(c)); }
    void setCell(int r, int c, const QString& text) {
        QLineEdit* e = cell(r, c);
        ASSERT_NE(e, nullptr) << r << "," << c;
        e->setText(text);
        harness::drainEvents(2);
    }
    // Opens the sheet for a new table.
    void openNewTable() {
        press(QStringLiteral("addTable"));
        // The sheet can exist before it is shown, so both its presence and its visibility are
        // awaited.
        ASSERT_TRUE(until([&] { return named(QStringLiteral("tableEditorSheet")) && named(QStringLiteral("tableEditorSheet"))->isVisible(); }));
        harness::drainEvents(20);
    }
    void saveSheet() {
        press(QStringLiteral("saveTable"));
        // Waiting for the sheet to be gone, not merely hidden, keeps named() and cell() from
        // finding the closed sheet's widgets.
        ASSERT_TRUE(until([&] { return named(QStringLiteral("tableEditorSheet")) == nullptr; }));
    }
    // Presses the edit form's save and gives the body it sent.
    Json saveEdit(const QString& id) {
        const std::string path = "/dashboard/products/" + id.toStdString();
        // Only a PUT recorded after this count counts as the save; if none is recorded the
        // expectation fails and a null Json is returned.
        const size_t before = requests("PUT", path).size();
        click(find("saveProduct"));
        EXPECT_TRUE(until([&] { return requests("PUT", path).size() > before; }));
        const auto sent = requests("PUT", path);
        return sent.empty() ? Json() : sent.back().json();
    }
    QString descriptionText() const { return find<QPlainTextEdit>("description")->toPlainText(); }
    // The size-chart status line inside `scope` (the open sheet when none is named).
    QString status(const QString& scope = QStringLiteral("tableEditorSheet")) const {
        QWidget* in = named(scope);
        auto* s = in ? in->findChild<QWidget*>(QStringLiteral("sizeChartStatusText")) : nullptr;
        // An absent or hidden status label reads as an empty string, so tests can compare against
        // an empty QString for both.
        return s && s->isVisibleTo(window.get()) ? static_cast<QLabel*>(s)->text() : QString();
    }
};

}  // namespace product_tables_test
