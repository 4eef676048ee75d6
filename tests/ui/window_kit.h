#pragma once

// A window of its own for the tests that use it as a person does, with the keyboard, a screen
// reader or the pointer: the store in demo mode (so that no refresh starts), signed in as alice.

#include "kit/temp_home.h"
#include "rows_kit.h"
#include "store/application.h"
#include "ui/content_view.h"
#include "ui/project_list_view.h"
#include "ui/project_row.h"
#include "ui/row_view.h"

#include <memory>

class WindowTest : public kit::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        app = std::make_unique<Application>();
        store = &app->store();
        store->set(&StoreFields::demo, true);
        store->set(&StoreFields::auth, Store::Auth::signedIn("alice"));
        view = std::make_unique<ContentView>(*app);
    }
    void TearDown() override {
        view.reset();
        app.reset();
        TempHome::TearDown();
    }

    /// Field Notes with `notes`, Orchard with `orchard`, and Blog, which is only on GitHub.
    void show(RepoState notes, RepoState orchard) {
        store->setProjects({rows::project("field-notes", std::move(notes)), rows::notHere("blog"),
                            rows::project("orchard", std::move(orchard))});
    }

    /// The row of the project `key` on this computer.
    ProjectRow *row(const QString &key) const {
        for (RowView *row : view->findChild<ProjectListView *>()->localRows())
            if (row->row().id() == key) return row->projectRow();
        return nullptr;
    }

    std::unique_ptr<Application> app;
    Store *store = nullptr;
    std::unique_ptr<ContentView> view;
};
