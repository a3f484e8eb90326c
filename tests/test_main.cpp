// The tests' main: after each test the run's variables are put back, so that a
// test that fails half way, or sets one and does not unset it, leaves nothing
// to the next.
#include <gtest/gtest.h>

#include "core/run_reset.h"

namespace {

class run_reset_after_each : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { reset_run(); }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new run_reset_after_each);
    return RUN_ALL_TESTS();
}
