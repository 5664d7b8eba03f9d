#pragma once
// The main window's settings: where it stood, the folder of the last open dialog, the last tool
// and the recent files. Stored with QSettings in INI form, group "Form Settings"; a value of the
// wrong type reads as missing.

#include "shell/recent_files.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class QSettings;

namespace mevrada {

struct FormSettings
{
    std::optional<int> Top;
    std::optional<int> Left;
    QString LastDirectory; // "" when missing or the folder has gone
    std::optional<int> Tool;
    RecentList Recent;
    bool ExactCuts = false; // the save wizard's "Exact cuts (gapless)"
    // The window's size when it was closed (client area), and whether it was maximised.
    std::optional<int> Width;
    std::optional<int> Height;
    bool Maximized = false;
};

class SettingsStore
{
public:
    // `file` = "" for the user's own settings file, else that INI file (tests).
    explicit SettingsStore(QString file) : m_file(std::move(file)) {}

    FormSettings Read() const;
    // A recent entry whose file has gone (or is empty) leaves the stored value as it was.
    void Write(QPoint place, const QString& lastDirectory, int tool, const RecentList& recent,
               bool exactCuts) const;
    // The window's size ("Width", "Height" of the client area) and "Maximized" (0 or 1).
    void WriteWindowSize(QSize size, bool maximized) const;

private:
    std::unique_ptr<QSettings> Open() const;

    QString m_file;
};

} // namespace mevrada
