// The two directions a search fills its board in, and the word each keeps to the end.
#pragma once

namespace cubepack {

// Descending: fills the highest empty cell of an unshifted board first; its late stage
//   keeps the low 32-bit word (cells 0..31) once the target cell is 31 or lower.
// Ascending: fills the lowest empty cell of a shifted board first; its late stage keeps the
//   board's last 32 bits (cells 28..59 of the built-in box) once the target is among them.
// On a board of several words the words already passed are carried down with the rest: a
// 60-cell puzzle searched on two words takes barely longer than on one, so dropping them
// would gain little.
enum class Direction { Descending, Ascending };

} // namespace cubepack
