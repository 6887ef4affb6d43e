#include "ui/dialogs/link_opener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "ui/models/description_links.h"

bool OpenWebAddress(const std::string& address)
{
    if (!IsOpenableWebAddress(address))
        return false;
    const QUrl url(QString::fromStdString(address), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(url);
}
