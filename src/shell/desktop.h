#pragma once

#include <QString>

// Hands a web address or a file to the desktop's default program; the
// outcome is not reported.
void OpenDocument(const QString &target);

// True while the primary mouse button is held (the windowing system has
// already applied a left-handed swap).
bool IsPrimaryMouseButtonDown();
