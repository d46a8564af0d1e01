#pragma once
/// The command "selectmaterial": the document's material, picked from the
/// built-in presets and remembered in the preference "Material". It feeds
/// the feeds and speeds of operations made later; nothing existing is
/// recalculated.
///
/// Thread rules: user-interface thread only.

#include "camlib/tools/Material.h"

#include <vector>

/// The line to preselect for `current` among `presets`: the last preset
/// whose description equals the current one, 0 when none does.
int MaterialListIndex(const std::vector<Material>& presets, const Material& current);
