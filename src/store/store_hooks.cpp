#include "store/store_hooks.h"

StoreHooks StoreHooks::defaults() {
    // Each subsystem sets its own members here as it arrives; the others stay empty.
    return StoreHooks{};
}
