#pragma once

#include <QString>

// Every text the program sets at run time passes through here: the
// translation from the "ravelstock" message catalogue, or the text itself.
QString Tr(const char *text);

// The form of the text for the number n, as the catalogue's plural rule
// picks it; "%1" in it is usually n, filled in by the caller.
QString TrN(const char *singular, const char *plural, qint64 n);

// Marks a text for the catalogue where it is kept as it stands and looked up
// with Tr() only when shown.
#define N_(text) text

// The language of the catalogue the texts come from ("de"), or "en" when
// they are shown as written.
QString InterfaceLanguage();

// Points the catalogue lookup at a folder of <lang>/LC_MESSAGES/ravelstock.mo.
void InitTranslations(const QString &localeFolder);
