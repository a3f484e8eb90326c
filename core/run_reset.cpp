/*
 * Chains the reset entries as they are constructed, and walks the chain to run each.
 */
#include "core/run_reset.h"

namespace {
// constinit makes this null before constructors in other files start linking themselves in.
constinit const run_reset_link* first_link = nullptr;
}

run_reset_link::run_reset_link(void (*reset_with)()) noexcept
    : reset(reset_with), next(first_link) {
    first_link = this;
}

void reset_run() noexcept {
    for (const run_reset_link* link = first_link; link != nullptr; link = link->next) link->reset();
}
