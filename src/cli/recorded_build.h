// The build's provenance as the build system wrote it (the generated recorded_build.cpp).
#pragma once

#include "cli/provenance.h"

namespace cubepack::cli {

// Read it through build_provenance(), which keeps one copy.
BuildProvenance recorded_build();

} // namespace cubepack::cli
