#pragma once

// Demo: fills the store with fixed sample data, so that the window can be pictured in a known
// state without git or GitHub.

class Store;

class Demo final {
public:
    explicit Demo(Store &store) : store_(store) {}

    /// Fills the store with the samples (signed out: only the sign-in card's code) and stops all
    /// refreshing for good.
    void loadDemo(bool signedOut);

private:
    Store &store_;
};
