#pragma once
// Paths that come through Qt (dialogs, drops) handed to the core as the file system's bytes.
// Qt holds file names as Unicode text, and a name that is not valid UTF-8 (a file from an old
// disk, another system or a broken download) loses its bytes in that text: these helpers get the
// real bytes back.

#include <QString>

#include <string>
#include <vector>

class QMimeData;

namespace mevrada {

// The bytes of a path that a Qt dialog returned. When the name as encoded does not exist, the
// folder is searched for the entry whose name Qt shows as this one (replacement characters
// included), so a file whose name is not UTF-8 is still found.
std::string LocalPathBytes(const QString& path);

// The local files of a drop, in order, as bytes: taken from the percent-encoded URLs, which
// carry any byte of a name.
std::vector<std::string> DroppedLocalFiles(const QMimeData* mime);

} // namespace mevrada
