/*
 * Turns Qt's paths and drops into byte strings for the core. A dialog path is encoded and, if that
 * name isn't on disk, matched against its folder's entries; a drop is decoded straight from its
 * URLs.
 */
#include "shell/local_paths.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <dirent.h>
#include <sys/stat.h>

namespace mevrada {

std::string LocalPathBytes(const QString& path)
{
    const std::string encoded = QFile::encodeName(path).toStdString();
    struct stat info
    {
    };
    // Unlike stat, lstat also finds a symbolic link whose target is gone.
    if (::lstat(encoded.c_str(), &info) == 0)
        return encoded;
    const auto slash = encoded.rfind('/');
    if (slash == std::string::npos)
        return encoded;
    // For "/a.mp3" the folder is empty, so "/" is listed and the result is "" + "/" + name.
    const std::string folder = encoded.substr(0, slash);
    const QString wanted = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    DIR* listing = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (listing == nullptr)
        return encoded;
    std::string found = encoded;
    while (const dirent* entry = ::readdir(listing)) {
        if (QFile::decodeName(entry->d_name) == wanted) {
            found = folder + "/" + entry->d_name;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

std::vector<std::string> DroppedLocalFiles(const QMimeData* mime)
{
    std::vector<std::string> files;
    if (mime == nullptr || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) {
            // Fully encoded text is plain ASCII, so toLatin1 loses nothing.
            const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
            files.push_back(QByteArray::fromPercentEncoding(encoded).toStdString());
        }
    }
    return files;
}

} // namespace mevrada
