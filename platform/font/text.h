// Font units to world units at a character box.
#pragma once

namespace tl::font {

// The font's vertical metrics at a character box height, world units.
long scaled(int font_units, double box, int em);

}  // namespace tl::font
