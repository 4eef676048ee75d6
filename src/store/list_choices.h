#pragma once

// ListChoices: the person's choices of what the list is about, the owner and the projects folder.
// Each starts a new generation, so a refresh still running for the former choice drops its results
// instead of mixing them into the new list, and asks for a refresh of the new one.
//
//     ListChoices choices(store, refresh);
//     choices.chooseOwner("acme"); // the list empties; a refresh follows on a later turn

#include <QString>

#include <filesystem>

class RefreshCycle;
class Store;

class ListChoices final {
public:
    ListChoices(Store &store, RefreshCycle &refresh);

    /// Makes `login` the owner and forgets everything of the former one, then refreshes.
    void chooseOwner(const QString &login);
    /// Forgets the owner, so that the next refresh asks for one.
    void changeOwner();
    /// Makes the folder the person picked the projects folder; a refused one shows why and
    /// changes nothing.
    void useProjectsFolder(const std::filesystem::path &picked);

private:
    Store &store_;
    RefreshCycle &refresh_;
};
