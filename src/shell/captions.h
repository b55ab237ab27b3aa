#pragma once

#include <QChar>
#include <QString>

// Captions of buttons and menu commands carry their access key after an
// ampersand ("Mark Learned (&L)"); "&&" stands for an ampersand itself.

// The caption as it shows: "Mark Learned (L)".
QString WithoutAccessKey(const QString &caption);
// The access key as written, or a null character when there is none.
QChar AccessKey(const QString &caption);
