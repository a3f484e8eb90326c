// The window device inside the test process, on a private X server: the
// floating-point environment around every call into it, and the one
// character that the final wait takes from standard input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfenv>
#include <cstdio>
#include <functional>

#include "gfx/graphics.h"
#include "tests/window/x_session.h"

namespace {

class window_device : public testing::Test {
   protected:
    void SetUp() override {
        if (server.display().empty()) GTEST_SKIP() << server.failure();
        setenv("DISPLAY", server.display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("HZPLOT_SCREEN");
        setenv("HZPLOT_DEVICE", "window", 1);
        alarm(30);  // a wait that never ends fails the test instead of hanging it
        saved_input = dup(0);
        ASSERT_EQ(pipe(input), 0);
        ASSERT_EQ(dup2(input[0], 0), 0);
        close(input[0]);
        clearerr(stdin);
        std::setvbuf(stdin, nullptr, _IONBF, 0);  // as the program reads it
    }
    void TearDown() override {
        closegraph();
        if (saved_input >= 0) {
            dup2(saved_input, 0);
            close(saved_input);
        }
        if (input[1] >= 0) close(input[1]);
        alarm(0);
    }

    // Standard input receives text; the pipe stays open.
    void type(const std::string& text) {
        ASSERT_EQ(write(input[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    static void open_window() {
        int16_t driver = 0;
        int16_t mode = 0;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(graphresult(), grOk) << grapherrormsg(driver);
    }

    x_server server{800, 600};
    int saved_input = -1;
    int input[2] = {-1, -1};
};

TEST_F(window_device, leaves_the_floating_point_environment_as_it_found_it) {
    type("\n");
    const struct {
        const char* what;
        std::function<void()> call;
    } steps[] = {
        {"initgraph", [] { open_window(); }},
        {"drawing, with the window presented along the way",
         [] {
             setcolor(14);
             for (int i = 0; i < 1000; ++i) line(0, i % 480, 639, 479 - i % 480);
             outtextxy(10, 10, "line12.hor");
         }},
        {"graph_complete", [] { static_cast<void>(graph_complete()); }},
        {"graph_wait_for_user", [] { static_cast<void>(graph_wait_for_user()); }},
        {"closegraph", [] { closegraph(); }},
    };
    // A flag of the program's own raised, and a rounding mode not the default.
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_DIVBYZERO);
    std::fesetround(FE_UPWARD);
    struct after_step {
        int flags;
        int rounding;
    } seen[std::size(steps)];
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].call();
        seen[i] = {std::fetestexcept(FE_ALL_EXCEPT), std::fegetround()};
    }
    std::fesetround(FE_TONEAREST);
    std::feclearexcept(FE_ALL_EXCEPT);
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(seen[i].flags, FE_DIVBYZERO) << "flags after " << steps[i].what;
        EXPECT_EQ(seen[i].rounding, FE_UPWARD) << "rounding after " << steps[i].what;
    }
}

TEST_F(window_device, the_final_wait_takes_one_character_wherever_it_is_buffered) {
    // Standard input is unbuffered, as in the program: a line read at the
    // prompt leaves the rest in the pipe, where the descriptor shows it.
    const struct {
        const char* what;
        const char* read_before;  // a line read with getline before graphics start
    } cases[] = {
        {"nothing read before", nullptr},
        {"a line read before", "name\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        type(std::string(c.read_before != nullptr ? c.read_before : "") + "ab\n");
        if (c.read_before != nullptr) {
            char* line = nullptr;
            size_t capacity = 0;
            ASSERT_GT(getline(&line, &capacity, stdin), 0);
            EXPECT_STREQ(line, c.read_before);
            std::free(line);
        }
        open_window();
        static_cast<void>(graph_wait_for_user());
        EXPECT_EQ(std::getchar(), 'b');
        EXPECT_EQ(std::getchar(), '\n');
        closegraph();
    }
}

}  // namespace
