/*
 * Reorders the four-entry list in place, shifting entries down before writing the path at the
 * front.
 */
#include "shell/recent_files.h"

namespace mevrada {

// The path must not refer to an entry of the list itself, as the shifts would overwrite it before
// it is copied.
void UpdateRecentList(RecentList& list, const std::string& path)
{
    if (path != list[0] && path != list[1] && path != list[2]) {
        list[3] = list[2];
        list[2] = list[1];
        list[1] = list[0];
        list[0] = path;
        return;
    }
    if (path == list[1]) {
        list[1] = list[0];
        list[0] = path;
    }
    if (path == list[2]) {
        list[2] = list[1];
        list[1] = list[0];
        list[0] = path;
    }
}

} // namespace mevrada
