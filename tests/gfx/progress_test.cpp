// Showing the drawing while it goes on: the device is asked to present once
// the time has come, within a bounded number of drawing calls, and not more
// often however many calls there are.
#include <chrono>
#include <thread>

#include "gfx/raster/state.h"
#include "gfx_test_support.h"

namespace {

// Counts presents; put in place of the device that initgraph opened.
struct counting_device final : gfx::device {
    explicit counting_device(int& presents) : presents(presents) {}
    void present(const framebuffer&) override { ++presents; }
    void close() override {}
    std::string output_path() const override { return {}; }
    int& presents;
};

TEST_F(graphics_test, every_drawing_call_brings_the_present_nearer) {
    const struct {
        const char* what;
        void (*draw)();
    } calls[] = {
        {"line", [] { line(0, 0, 63, 47); }},
        {"lineto", [] { lineto(63, 47); }},
        {"outtext", [] { outtext("Az"); }},
        {"outtextxy", [] { outtextxy(3, 4, "Az"); }},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.what);
        open_screen(64, 48);
        int presents = 0;
        gfx::state.active = std::make_unique<counting_device>(presents);

        // Right after initgraph a present is due: it comes at the first look
        // at the clock.
        for (uint32_t i = 1; i < gfx::drawing_calls_per_look; ++i) call.draw();
        EXPECT_EQ(presents, 0);
        call.draw();
        EXPECT_EQ(presents, 1);

        // Many more calls at once: no present before its time.
        for (uint32_t i = 0; i < 8 * gfx::drawing_calls_per_look; ++i) call.draw();
        EXPECT_EQ(presents, 1);

        // Once 50 ms have passed, the next look presents.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (uint32_t i = 0; i < gfx::drawing_calls_per_look; ++i) call.draw();
        EXPECT_EQ(presents, 2);

        // The plot complete: presented whatever the time.
        ASSERT_TRUE(graph_complete().ok());
        EXPECT_EQ(presents, 3);
    }
}

}  // namespace
