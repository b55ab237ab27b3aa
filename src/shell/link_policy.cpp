#include "link_policy.h"

#include "desktop.h"
#include "translate.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrlQuery>

#include <algorithm>

namespace {

// Types a desktop starts rather than shows, whatever their permissions say:
// launchers, installers, other systems' programs and scripts.
const char *const ProgramTypes[] = {
    "application/x-executable",        "application/x-sharedlib",     "application/x-desktop",
    "application/x-ms-dos-executable", "application/x-msdownload",    "application/x-msi",
    "application/x-ms-shortcut",       "application/x-java-archive",  "application/x-java-jnlp-file",
    "application/vnd.flatpak",         "application/vnd.flatpak.ref", "application/vnd.flatpak.repo",
    "application/vnd.appimage",        "application/x-bat",           "text/x-ms-regedit",
};

// The same by name, for a desktop whose type database is older than ours.
const char *const ProgramSuffixes[] = {"desktop", "kdelnk", "exe",     "com",        "bat",        "cmd",      "msi",
                                       "scr",     "pif",    "lnk",     "jar",        "jnlp",       "appimage", "run",
                                       "sh",      "bash",   "py",      "pl",         "rb",         "ps1",      "vbs",
                                       "wsf",     "reg",    "flatpak", "flatpakref", "flatpakrepo"};

bool isProgramType(const QMimeType &type)
{
    for (const char *name : ProgramTypes)
        if (type.inherits(QLatin1String(name)))
            return true;
    return false;
}

bool looksLikeProgram(const QFileInfo &file)
{
    const QString suffix = file.suffix();
    for (const char *known : ProgramSuffixes)
        if (suffix.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    const QMimeDatabase types;
    for (const QMimeType &type : types.mimeTypesForFileName(file.fileName()))
        if (isProgramType(type))
            return true;
    return file.isFile() && isProgramType(types.mimeTypeForFile(file, QMimeDatabase::MatchContent));
}

LinkDecision decision(LinkAction action, LinkReason reason, const QUrl &address, const QString &text)
{
    return {action, reason, address, text};
}

LinkDecision refuse(LinkReason reason, const QString &text)
{
    return decision(LinkAction::Refuse, reason, {}, text);
}

QString cannotOpen(const QString &target)
{
    return Tr("The link \"%1\" cannot be opened.").arg(target);
}

LinkDecision decideFile(QUrl address)
{
    if (!address.host().isEmpty())
        address.setHost(QString()); // file://localhost/ is this computer too
    const QString path = address.toLocalFile();
    if (!QFileInfo(path).isAbsolute())
        return refuse(LinkReason::Nothing, cannotOpen(address.toString()));
    // A character the desktop's tools would cut the path at could turn it into another.
    if (std::any_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }))
        return refuse(LinkReason::Nothing, cannotOpen(path));
    const QFileInfo link(path);
    if (!link.exists())
        return refuse(LinkReason::Missing, Tr("The link leads to a file that does not exist:\n\n%1").arg(path));
    const QFileInfo target(link.canonicalFilePath());
    if (target.isDir())
        return decision(LinkAction::Ask, LinkReason::Folder, address,
                        Tr("The link opens a folder on this computer:\n\n%1\n\nOpen it?").arg(path));
    const QString program =
        Tr("The link leads to a program or a launcher, which is never started from a note:\n\n%1").arg(path);
    if (looksLikeProgram(link) || looksLikeProgram(target))
        return refuse(LinkReason::Program, program);
    if (!target.isFile())
        return refuse(LinkReason::NotAFile,
                      Tr("The link leads to something that is neither a file nor a folder:\n\n%1").arg(path));
    if (target.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther))
        return refuse(LinkReason::Program, program);
    return decision(LinkAction::Ask, LinkReason::LocalFile, address,
                    Tr("The link opens a file on this computer:\n\n%1\n\nOpen it?").arg(path));
}

} // namespace

LinkDecision DecideLink(const QString &target)
{
    const QString trimmed = target.trimmed();
    if (trimmed.size() > MaxLinkLength) {
        return refuse(LinkReason::TooLong,
                      Tr("The link is %1 characters long, more than the %2 a link may have, so it is not opened. "
                         "It begins:\n\n%3…")
                          .arg(trimmed.size())
                          .arg(MaxLinkLength)
                          .arg(trimmed.left(200)));
    }
    const QUrl address = LinkAddress(trimmed);
    if (!address.isValid())
        return refuse(LinkReason::Nothing, cannotOpen(trimmed));
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")) {
        if (address.host().isEmpty())
            return refuse(LinkReason::Nothing, cannotOpen(trimmed));
        return decision(LinkAction::Open, LinkReason::Web, address, {});
    }
    if (scheme == QLatin1String("mailto")) {
        for (const auto &[key, value] : QUrlQuery(address).queryItems(QUrl::FullyDecoded)) {
            if (key.compare(QLatin1String("attach"), Qt::CaseInsensitive) == 0
                || key.compare(QLatin1String("attachment"), Qt::CaseInsensitive) == 0)
                return refuse(LinkReason::MailAttachment,
                              Tr("The e-mail link would attach a file from this computer, so it is not "
                                 "opened:\n\n%1")
                                  .arg(trimmed));
        }
        return decision(LinkAction::Open, LinkReason::Mail, address, {});
    }
    if (scheme == QLatin1String("file")) {
        const QString host = address.host();
        if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            return refuse(LinkReason::OtherComputer,
                          Tr("The link leads to a file on another computer, so it is not opened:\n\n%1").arg(trimmed));
        return decideFile(address);
    }
    return refuse(LinkReason::OtherScheme,
                  Tr("Links that begin with \"%1:\" are not opened from a note. The address, to copy if you "
                     "trust it:\n\n%2")
                      .arg(address.scheme(), trimmed));
}
