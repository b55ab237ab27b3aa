#pragma once

#include <QString>
#include <QUrl>

// The address a link's target stands for. An address with a scheme, or an
// absolute path, is taken as it is; text that starts with "www." is a web
// address (http), with "ftp." an FTP address, and an e-mail address is a
// mailto: address. Anything else, a relative path above all, names nothing
// the desktop could open: the answer is then an invalid QUrl.
QUrl LinkAddress(const QString &target);

// Hands a web or mail address (LinkAddress) to the desktop's default
// program. False when the target names nothing, is anything else (a file, a
// scheme of its own; see DecideLink) or the desktop could not open it.
bool OpenDocument(const QString &target);

// A click on a link in a note: opens it, asks first, or says why not, as
// DecideLink has it; the boxes go through the message-box seam.
void FollowLink(const QString &target);

// True while the primary mouse button is held (the windowing system has
// already applied a left-handed swap).
bool IsPrimaryMouseButtonDown();
