/*
 * Keeps the main settings of the form in one group of an INI file. Read, Write and WriteWindowSize
 * each open their own QSettings, so no state is held between calls. Reading treats the stored
 * values as doubtful: a missing or unsuitable one yields nothing or a default and does not stop
 * the rest. The two writers set different keys, so neither disturbs what the other stored.
 */
#include "shell/form_settings.h"

#include "base/file_names.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace mevrada {

namespace {

const QString SettingsGroup = QStringLiteral("Form Settings");

// An integer setting, or nothing when it is missing or not a whole number.
std::optional<int> IntegerSetting(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return std::nullopt;
    // A number read from an INI file arrives as text, while one set earlier in the same process
    // can still be an integer, so both kinds pass. Other types are refused before toInt, which
    // would round a double such as 2.6 to 3.
    const int type = value.typeId();
    if (type != QMetaType::QString && type != QMetaType::Int && type != QMetaType::LongLong &&
        type != QMetaType::UInt && type != QMetaType::ULongLong)
        return std::nullopt;
    bool ok = false;
    // Text such as "12.5", "abc" or a number too large for an int clears ok and gives nothing.
    const int number = value.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// A text setting, or nothing when it is missing or not a single text (a list, for example).
std::optional<QString> TextSetting(const QSettings& settings, const QString& key)
{
    // QSettings reads an unquoted INI value with commas as a string list, which the type test
    // turns away.
    const QVariant value = settings.value(key);
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// A path setting as the file system's bytes. Paths are stored as text; a path that is not valid
// UTF-8 (a name from an old disk or another system) is stored as bytes, so that it survives the
// round trip unchanged.
std::optional<std::string> PathSetting(const QSettings& settings, const QString& key)
{
    // A missing key gives an invalid variant, which is no byte array; TextSetting then returns
    // nothing for it too.
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().toStdString();
    if (const auto text = TextSetting(settings, key))
        return QFile::encodeName(*text).toStdString();
    return std::nullopt;
}

void SetPathSetting(QSettings& settings, const QString& key, const std::string& path)
{
    const QByteArray bytes = QByteArray::fromStdString(path);
    const QString text = QFile::decodeName(bytes);
    // Text is stored only if encoding it gives the same bytes again. Where file names are UTF-8, a
    // lone byte E9 decodes to the replacement character, which encodes to EF BF BD, so the raw
    // bytes are stored.
    if (QFile::encodeName(text) == bytes)
        settings.setValue(key, text);
    else
        settings.setValue(key, bytes);
}

} // namespace

std::unique_ptr<QSettings> SettingsStore::Open() const
{
    // Without a file of its own the store uses the user's INI file, where Qt also looks in its
    // fallback locations for a missing key; a named file has no such fallback.
    if (m_file.isEmpty()) {
        return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                           QStringLiteral("Mevrada 2"), QStringLiteral("Mevrada"));
    }
    return std::make_unique<QSettings>(m_file, QSettings::IniFormat);
}

FormSettings SettingsStore::Read() const
{
    const auto settings = Open();
    settings->beginGroup(SettingsGroup);
    FormSettings read;
    read.Top = IntegerSetting(*settings, QStringLiteral("Top"));
    read.Left = IntegerSetting(*settings, QStringLiteral("Left"));
    // The test for empty text is needed because QDir takes an empty path as the current directory,
    // which would pass as existing.
    if (const auto folder = TextSetting(*settings, QStringLiteral("OpenMe"));
        folder && !folder->isEmpty() && QDir(*folder).exists())
        read.LastDirectory = *folder;
    read.Tool = IntegerSetting(*settings, QStringLiteral("OpenTool"));
    // Keys count from 1 and slots from 0: MRU1 fills Recent[0] and MRU4 fills Recent[3]. A slot
    // without a usable value keeps its default.
    for (int i = 0; i < 4; ++i) {
        if (const auto path = PathSetting(*settings, QStringLiteral("MRU%1").arg(i + 1)))
            read.Recent[static_cast<std::size_t>(i)] = *path;
    }
    // Only a stored 1 switches this on; a missing key, 0 or 2 leaves it off.
    read.ExactCuts = IntegerSetting(*settings, QStringLiteral("ExactCuts")).value_or(0) == 1;
    read.Width = IntegerSetting(*settings, QStringLiteral("Width"));
    read.Height = IntegerSetting(*settings, QStringLiteral("Height"));
    read.Maximized = IntegerSetting(*settings, QStringLiteral("Maximized")).value_or(0) == 1;
    return read;
}

void SettingsStore::Write(QPoint place, const QString& lastDirectory, int tool,
                          const RecentList& recent, bool exactCuts) const
{
    const auto settings = Open();
    settings->beginGroup(SettingsGroup);
    settings->setValue(QStringLiteral("Top"), place.y());
    settings->setValue(QStringLiteral("Left"), place.x());
    settings->setValue(QStringLiteral("OpenMe"), lastDirectory);
    settings->setValue(QStringLiteral("OpenTool"), tool);
    settings->setValue(QStringLiteral("ExactCuts"), exactCuts ? 1 : 0);
    for (int i = 0; i < 4; ++i) {
        const std::string& path = recent[static_cast<std::size_t>(i)];
        // A slot that does not pass is not written, so its key keeps the value stored before.
        if (FileExistsAndNotEmpty(path))
            SetPathSetting(*settings, QStringLiteral("MRU%1").arg(i + 1), path);
    }
    settings->endGroup();
    settings->sync();
}

void SettingsStore::WriteWindowSize(QSize size, bool maximized) const
{
    const auto settings = Open();
    settings->beginGroup(SettingsGroup);
    settings->setValue(QStringLiteral("Width"), size.width());
    settings->setValue(QStringLiteral("Height"), size.height());
    settings->setValue(QStringLiteral("Maximized"), maximized ? 1 : 0);
    settings->endGroup();
    settings->sync();
}

} // namespace mevrada
