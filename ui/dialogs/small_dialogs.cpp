#include "ui/dialogs/small_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs/form_binder.h"
#include "ui/models/small_dialogs.h"

namespace {

QDialogButtonBox* OkCancel(QDialog* dialog, const QString& cancelText = QStringLiteral("&Cancel"))
{
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(cancelText, QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

TSortIndicationsDialog::TSortIndicationsDialog(QWidget* parent, TChessProblem& problem)
    : QDialog(parent), m_problem(problem), m_edit(new QLineEdit)
{
    setWindowTitle(QStringLiteral("Sort indications"));
    m_edit->setMaxLength(1023);
    m_edit->setText(ToQString(SortIndicationsFieldText(problem)));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    for (const char* line : {"Syntax: [ ~ ] [n.] [F] sqrFrom [| - | : | > ] sqrTo [ + | * ]",
                             "Moves should be separated with a comma or semicolon.",
                             "  ~ means a suggestion to sort this move as the worst",
                             "  * only if this piece cannot be captured after the move",
                             "  > means a move that is not a capture ('-' is for any move)",
                             "  n is an optional move number"})
        layout->addWidget(new QLabel(QString::fromUtf8(line)));
    layout->addWidget(OkCancel(this));
}

void TSortIndicationsDialog::accept()
{
    TDialogMessages messages;
    const bool applied = ApplySortIndicationsText(m_problem, FromQString(m_edit->text()), messages);
    ShowDialogMessages(this, messages);
    if (applied)
        QDialog::accept();
}

TEnterMoveDialog::TEnterMoveDialog(QWidget* parent) : QDialog(parent), m_edit(new QLineEdit)
{
    setWindowTitle(QStringLiteral("Enter move"));
    m_edit->setMaxLength(1023);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(OkCancel(this));
}

void TEnterMoveDialog::accept()
{
    TDialogMessages messages;
    const bool read = ReadEnteredMove(FromQString(m_edit->text()), m_move, messages);
    ShowDialogMessages(this, messages);
    if (read)
        QDialog::accept();
}

TSaveTempRegisterDialog::TSaveTempRegisterDialog(QWidget* parent)
    : QDialog(parent), m_size(new QLineEdit(QStringLiteral("32"))),
      m_compress(new QCheckBox(ToQString(SaveTempRegisterText(1715))))
{
    setWindowTitle(ToQString(SaveTempRegisterText(0)));
    m_size->setMaxLength(1023);
    m_compress->setChecked(true);
    auto* size = new QHBoxLayout;
    size->addWidget(new QLabel(ToQString(SaveTempRegisterText(1711))));
    size->addWidget(m_size);
    size->addWidget(new QLabel(QStringLiteral("MB")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(size);
    layout->addWidget(m_compress);
    layout->addWidget(OkCancel(this, ToQString(SaveTempRegisterText(2))));
}

void TSaveTempRegisterDialog::accept()
{
    TDialogMessages messages;
    const bool stored = ApplySaveTempRegisterForm(FromQString(m_size->text()), m_compress->isChecked(), messages);
    ShowDialogMessages(this, messages);
    if (stored)
        QDialog::accept();
}
