#include "display/screen.h"

#include "core/fp_stop.h"
#include "core/run_reset.h"
#include "core/run_state.h"

viewporttype view;
double xscale;
double yscale;
double tscale;
unsigned screen_serial = 0;
bool plot_unseen = false;
RUN_VARIABLE(plot_unseen)
RUN_VARIABLE(view)
RUN_VARIABLE(xscale)
RUN_VARIABLE(yscale)
RUN_VARIABLE(tscale)
RUN_VARIABLE(screen_serial)

void set_screen(double x_left, double z_max, double x_max, double t_max) {
    using ld = long double;
    fp_begin();
    ++screen_serial;
    getviewsettings(&view);
    plot_unseen = !graph_pixels_wanted();
    // The scales span first to last pixel, so the far extent lands on the last
    // column and row. All three are computed whatever is drawn.
    auto width = static_cast<int16_t>(view.right - view.left);
    auto height = static_cast<int16_t>(view.bottom - view.top);
    xscale = checked(width / (static_cast<ld>(x_max) - x_left));
    yscale = checked(height / static_cast<ld>(z_max));
    tscale = checked(height / static_cast<ld>(t_max));
    graph_set_readout({.x_left = x_left,
                       .x_scale = xscale,
                       .depth_scale = unmig || mig ? yscale : 0,
                       .time_scale = tim ? tscale : 0,
                       .left = view.left,
                       .top = view.top});
    box_draw();
    tic_draw();
    moveto(20, 40);
    dater();
}
