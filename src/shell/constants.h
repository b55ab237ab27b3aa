#pragma once

#include <QString>

inline const QString AppTitle = QStringLiteral("Ravelstock");
inline const QString AppTitleVersion = QStringLiteral("Ravelstock 1.1");
inline const QString AppWebSite = QStringLiteral("https://ravelstock.org/");
