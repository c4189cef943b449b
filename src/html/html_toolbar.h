#pragma once

class Toolbar;

namespace HtmlToolbar {

// The HTML toolbar's 27 entries in order, five of them separators.
void Build(Toolbar &toolbar);

} // namespace HtmlToolbar
