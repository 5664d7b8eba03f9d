#pragma once
// The guard of the editor's operations, for the files that define them (editor_model.cpp,
// editor_markers.cpp, editor_sections.cpp).

#include <stdexcept>

#include "editor/editor_model.h"

namespace mevrada {

// The editor's guard: an index out of range (a marker or section that is not there) ends the
// user's action quietly, keeping whatever it had already changed. A typed text that is not a
// number is no failure: the operation that reads it sees an empty optional and stops there.
// Anything else (memory running out, a fault in the program) is not caught here.
template <typename F> void EditorModel::Guarded(F&& body)
{
    try {
        body();
    } catch (const std::out_of_range&) {
    }
}

} // namespace mevrada
