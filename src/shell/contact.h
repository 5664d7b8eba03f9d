#pragma once
// The product's web site and support address. Both are build settings (the CMake cache
// variables MEVRADA_WEB_SITE and MEVRADA_SUPPORT_EMAIL); this is the one place that reads them.

#include <QString>
#include <QUrl>

namespace mevrada {

inline QString WebSiteText()
{
    return QStringLiteral(MEVRADA_WEB_SITE);
}

inline QString SupportEmail()
{
    return QStringLiteral(MEVRADA_SUPPORT_EMAIL);
}

} // namespace mevrada
