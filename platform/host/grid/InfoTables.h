#pragma once
// The INFO database beside grids (<folder>/info): a catalogue arc.dir of
// 380-byte records, each naming a table ("MYGRID.VAT") and the base name of
// its field-definition and data files (arcNNNN.nit, arcNNNN.dat).

#include <string>

namespace host::grid {

// Removes every table of the grid <name> (catalogue entries named "<NAME>."
// followed by anything, ASCII case-insensitive) and the files of those
// entries that no remaining entry uses. A folder without an INFO catalogue is
// left alone. Failures are host::Error 20004.
void RemoveInfoTables(const std::string& folder, const std::string& name);

}  // namespace host::grid
