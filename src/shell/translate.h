#pragma once

#include <QString>

// Every text the program sets at run time passes through here: the
// translation from the "ravelstock" message catalogue, or the text itself.
QString Tr(const char *text);

// Points the catalogue lookup at a folder of <lang>/LC_MESSAGES/ravelstock.mo.
void InitTranslations(const QString &localeFolder);
