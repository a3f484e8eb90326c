// Showing the drawing while it goes on: the device is asked to present once
// the time has come, within a bounded number of drawing calls, and not more
// often however many calls there are. The clock is the test's own, so that
// no timing of the machine enters.
#include <chrono>

#include "gfx/raster/state.h"
#include "gfx_test_support.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

steady_clock::time_point now{std::chrono::hours(1)};  // what the test's clock says
steady_clock::time_point test_clock() { return now; }

// Counts presents, each of which takes present_takes on the test's clock; put
// in place of the device that initgraph opened.
struct counting_device final : gfx::device {
    void present(const framebuffer&) override {
        ++presents;
        now += present_takes;
    }
    int presents = 0;
    steady_clock::duration present_takes{};
};

class progress : public graphics_test {
   protected:
    void SetUp() override {
        graphics_test::SetUp();
        gfx::state.clock = test_clock;
    }
    void TearDown() override {
        gfx::state.clock = steady_clock::now;
        graphics_test::TearDown();
    }

    // Opens a screen with a counting device in place of the one initgraph chose.
    counting_device& open_counting() {
        open_screen(64, 48);
        auto device = std::make_unique<counting_device>();
        counting_device& counting = *device;
        gfx::state.active = std::move(device);
        return counting;
    }
};

// Draws n times with draw.
void repeat(uint32_t n, void (*draw)()) {
    for (uint32_t i = 0; i < n; ++i) draw();
}

TEST_F(progress, every_drawing_call_brings_the_present_nearer) {
    const struct {
        const char* what;
        void (*draw)();
    } calls[] = {
        {"line", [] { line(0, 0, 63, 47); }},
        {"lineto", [] { lineto(63, 47); }},
        {"outtext", [] { outtext("Az"); }},
        {"outtextxy", [] { outtextxy(3, 4, "Az"); }},
    };
    constexpr uint32_t look = gfx::drawing_calls_per_look;
    for (const auto& call : calls) {
        SCOPED_TRACE(call.what);
        counting_device& device = open_counting();

        // Right after initgraph a present is due: it comes at the first look
        // at the clock.
        repeat(look - 1, call.draw);
        EXPECT_EQ(device.presents, 0);
        call.draw();
        EXPECT_EQ(device.presents, 1);

        // Many more calls while the clock stands: no present before its time.
        repeat(8 * look, call.draw);
        EXPECT_EQ(device.presents, 1);

        // 40 ms after the last present the next look presents, and not before.
        now += milliseconds(39);
        repeat(look, call.draw);
        EXPECT_EQ(device.presents, 1);
        now += milliseconds(1);
        repeat(look, call.draw);
        EXPECT_EQ(device.presents, 2);

        // The plot complete: presented whatever the time.
        ASSERT_TRUE(graph_complete().ok());
        EXPECT_EQ(device.presents, 3);
    }
}

TEST_F(progress, a_slow_present_is_spaced_out_to_a_fifth_of_the_time) {
    constexpr uint32_t look = gfx::drawing_calls_per_look;
    counting_device& device = open_counting();
    device.present_takes = milliseconds(100);
    repeat(look, [] { line(0, 0, 63, 47); });
    EXPECT_EQ(device.presents, 1);
    // The next is due four times the 100 ms it took after it ended.
    now += milliseconds(399);
    repeat(look, [] { line(0, 0, 63, 47); });
    EXPECT_EQ(device.presents, 1);
    now += milliseconds(1);
    repeat(look, [] { line(0, 0, 63, 47); });
    EXPECT_EQ(device.presents, 2);
}

}  // namespace
