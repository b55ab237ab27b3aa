#include "desktop.h"

#include "link_policy.h"
#include "message_boxes.h"
#include "translate.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QUrl>

QUrl LinkAddress(const QString &target)
{
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (QFileInfo(trimmed).isAbsolute())
        return QUrl::fromLocalFile(trimmed);
    if (trimmed.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return QUrl(QStringLiteral("http://") + trimmed, QUrl::StrictMode);
    if (trimmed.startsWith(QLatin1String("ftp."), Qt::CaseInsensitive))
        return QUrl(QStringLiteral("ftp://") + trimmed, QUrl::StrictMode);
    static const QRegularExpression mail(QStringLiteral("^[^\\s@/:]+@[^\\s@/:]+\\.[^\\s@/:]+$"));
    if (mail.match(trimmed).hasMatch())
        return QUrl(QStringLiteral("mailto:") + trimmed, QUrl::StrictMode);
    const QUrl url(trimmed, QUrl::StrictMode);
    // A one-letter scheme is a drive of another system.
    if (url.isValid() && url.scheme().size() >= 2)
        return url;
    return {};
}

bool OpenDocument(const QString &target)
{
    const LinkDecision decision = DecideLink(target);
    return decision.action == LinkAction::Open && QDesktopServices::openUrl(decision.address);
}

void FollowLink(const QString &target)
{
    LinkDecision decision = DecideLink(target);
    if (decision.action == LinkAction::Ask) {
        if (!AskYesNo(Tr("Open Link"), decision.text))
            return;
        // The file may have changed while the question was open.
        decision = DecideLink(target);
    }
    if (decision.action == LinkAction::Refuse) {
        ShowWarning(decision.text);
        return;
    }
    if (!QDesktopServices::openUrl(decision.address))
        ShowWarning(Tr("The link \"%1\" cannot be opened.").arg(target));
}

bool IsPrimaryMouseButtonDown()
{
    return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
}
