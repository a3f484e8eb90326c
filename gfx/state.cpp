#include "gfx/state.h"

namespace gfx {

graph_state state;

}  // namespace gfx
