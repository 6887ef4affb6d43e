#include "ui/dialogs/heuristics_dialog.h"

#include <map>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QThread>
#include <QVBoxLayout>

#include "core/rules/chessboard.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/models/heuristics_choice.h"
#include "ui/models/heuristics_model.h"

namespace {

QPointer<QWidget> g_owner;

} // namespace

THeuristicsDialog::THeuristicsDialog(QWidget* parent, TChessboard& position) : QDialog(parent), m_position(position)
{
    setWindowTitle(ToQString(HeuristicsDialogCaption()));
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    std::map<int, QHBoxLayout*> rowLayouts;
    std::map<int, QButtonGroup*> groups;
    size_t count = 0;
    const THeuristicsControl* controls = HeuristicsControls(count);
    for (size_t i = 0; i < count; ++i) {
        const THeuristicsControl& control = controls[i];
        QHBoxLayout*& row = rowLayouts[control.m_nRow];
        if (row == nullptr) {
            row = new QHBoxLayout;
            rows->addLayout(row);
        }
        QWidget* widget = nullptr;
        const QString text = ToQString(control.m_text);
        switch (control.m_kind) {
        case TControlKind::Check: widget = m_binder.AddCheck(control.m_nControl, text); break;
        case TControlKind::Radio: widget = m_binder.AddRadio(control.m_nControl, text, groups[control.m_nRow], this); break;
        case TControlKind::Edit: {
            const bool moveList = control.m_nControl == 1371 || control.m_nControl == 1377;
            widget = m_binder.AddEdit(control.m_nControl, moveList ? 1023 : 14);
            break;
        }
        case TControlKind::Static: {
            auto* label = new QLabel;
            m_binder.Bind(control.m_nControl, label);
            widget = label;
            break;
        }
        case TControlKind::Label: widget = new QLabel(text); break;
        }
        if (control.m_nControl != 0) {
            if (const wchar_t* help = HeuristicsHelpText(control.m_nControl))
                widget->setToolTip(ToQString(help));
        }
        row->addWidget(widget);
    }
    for (auto& [number, row] : rowLayouts)
        row->addStretch();

    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    m_show = new QPushButton(QStringLiteral("Show"));
    auto* sortIndications = new QPushButton(QStringLiteral("Sort indications..."));
    sortIndications->setToolTip(ToQString(HeuristicsHelpText(1255)));
    m_ok = new QPushButton(QStringLiteral("&OK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_show);
    buttons->addWidget(sortIndications);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &THeuristicsDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &THeuristicsDialog::reject);
    connect(m_show, &QPushButton::clicked, this, &THeuristicsDialog::Show);
    connect(sortIndications, &QPushButton::clicked, this, &THeuristicsDialog::SortIndications);

    HeuristicsDialogOpened(m_position);
    m_binder.Fill(LoadHeuristicsForm(m_position));
    resize(900, 640);
}

THeuristicsDialog::~THeuristicsDialog()
{
    if (!m_bClosed)
        HeuristicsDialogClosed(m_position);
}

void THeuristicsDialog::accept()
{
    TDialogMessages messages;
    const bool applied = ApplyHeuristicsForm(m_binder.Read(), m_position, messages);
    ShowDialogMessages(this, messages);
    if (!applied)
        return; // the dialog stays open, still marked open for the time limit
    HeuristicsDialogClosed(m_position);
    m_bClosed = true;
    QDialog::accept();
}

void THeuristicsDialog::reject()
{
    HeuristicsDialogClosed(m_position);
    m_bClosed = true;
    QDialog::reject();
}

void THeuristicsDialog::Show()
{
    TDialogMessages messages;
    const std::wstring summary = HeuristicsPassSummary(m_binder.Read(), m_position, messages);
    if (!summary.empty())
        messages.push_back(TDialogMessage{summary, InformationCaption(), TDialogIcon::Information});
    ShowDialogMessages(this, messages);
}

void THeuristicsDialog::SortIndications()
{
    if (m_position.m_pProblem == nullptr)
        return;
    TSortIndicationsDialog dialog(this, *m_position.m_pProblem);
    dialog.exec();
}

void SetHeuristicsDialogOwner(QWidget* owner) { g_owner = owner; }

uint8_t ChooseHeuristicsCallback(TChessboard* position, uint8_t /*flag*/, TMoveList* /*candidates*/)
{
    if (position == nullptr)
        return 2;
    const auto show = [](TChessboard& shown) -> int {
        const auto run = [&shown]() -> int {
            THeuristicsDialog dialog(g_owner.data(), shown);
            return dialog.exec() == QDialog::Accepted ? 1 : 2;
        };
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr)
            return 2; // no user interface to ask: the solve stops rather than guess
        if (QThread::currentThread() == application->thread())
            return run();
        int result = 2;
        QMetaObject::invokeMethod(application, run, Qt::BlockingQueuedConnection, &result);
        return result;
    };
    return static_cast<uint8_t>(ChooseHeuristics(*position, show));
}
