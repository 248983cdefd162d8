// The files that the HTML page carries inside it, embedded in the program when it is built.
#pragma once

#include <string>

namespace cubepack::packing {

// three.js (three.min.js) and its OrbitControls (examples/js/controls/OrbitControls.js), as
// the build found them: Debian's libjs-three, or the folder CUBEPACK_THREE_DIR names. Both
// are classic scripts that define the global THREE.
std::string three_library();
std::string three_orbit_controls();
// The page's own script and style sheet, src/packing/html_page.js and html_page.css.
std::string page_script();
std::string page_style();

} // namespace cubepack::packing
