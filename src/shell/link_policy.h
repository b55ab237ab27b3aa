#pragma once

#include <QString>
#include <QUrl>

// A link in a note is outside input: the note may come from an imported
// file or a shared deck. Web and mail addresses open on a click, a file or
// folder on this computer only once the user agrees, and nothing that could
// start a program, or that goes to a handler we know nothing about, is ever
// handed to the desktop.

enum class LinkAction { Open, Ask, Refuse };

enum class LinkReason {
    Web, // http, https, ftp, and the www. and ftp. forms
    Mail, // mailto, and a bare e-mail address
    LocalFile, // a regular file that is no program
    Folder,
    Nothing, // empty, relative, or not an address at all
    TooLong,
    OtherScheme, // javascript:, data:, smb:, a program's own scheme...
    OtherComputer, // file://host/...
    MailAttachment, // mailto:...?attach=, which some mail programs obey
    Missing,
    NotAFile, // a device, a pipe, a socket
    Program, // executable, a launcher (.desktop), or a type the desktop runs
};

struct LinkDecision
{
    LinkAction action = LinkAction::Refuse;
    LinkReason reason = LinkReason::Nothing;
    QUrl address; // what the desktop is given: valid for Open and Ask
    QString text; // the question (Ask) or why not (Refuse), the target in full
};

// Well below the 4,096 characters of a field instruction the RTF reader
// keeps, so that an address it had to cut is refused rather than followed.
constexpr qsizetype MaxLinkLength = 2048;

// What a click on a link whose target is `target` does. Files are looked at
// on disk (symbolic links followed), so the answer holds for this moment only.
LinkDecision DecideLink(const QString &target);
