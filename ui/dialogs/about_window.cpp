#include "ui/dialogs/about_window.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/dialogs/form_binder.h"
#include "ui/dialogs/link_opener.h"
#include "ui/models/about_text.h"

TAboutWindow::TAboutWindow(QWidget* parent) : QDialog(parent), m_text(new QLabel)
{
    setWindowTitle(ToQString(AboutWindowTitle()));
    setAttribute(Qt::WA_DeleteOnClose);
    QString html;
    for (const std::wstring& piece : SplitAboutTextAtLinks(BuildAboutText())) {
        const QString text = ToQString(piece).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        html += IsAboutLinkPiece(piece) ? QStringLiteral("<a href=\"%1\">%1</a>").arg(text) : text;
    }
    m_text->setTextFormat(Qt::RichText);
    m_text->setText(html);
    m_text->setWordWrap(true);
    m_text->setOpenExternalLinks(false);
    m_text->setStyleSheet(QStringLiteral("QLabel { background: rgb(173,216,230); color: rgb(96,96,255); padding: 10px; }"));
    connect(m_text, &QLabel::linkActivated, this, [](const QString& link) { OpenWebAddress(link.toStdString()); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    resize(660, 520);
}
