#include "ui/dialogs/options_dialog.h"

#include <initializer_list>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/problem/ui_services.h"
#include "problems/options.h"
#include "ui/models/options_model.h"

namespace {

enum class TKind { Edit, Check, Radio, Label };
struct TCell {
    int m_nControl;
    TKind m_kind;
};
struct TRow {
    int m_nLabel;
    std::initializer_list<TCell> m_cells;
};

} // namespace

TOptionsDialog::TOptionsDialog(QWidget* parent, TProblemCollection* collection, std::string optionsPath)
    : QDialog(parent), m_pCollection(collection), m_sOptionsPath(std::move(optionsPath))
{
    setWindowTitle(ToQString(OptionsText(0)));
    const TRow rows[] = {
        {860, {{OC_THREADS, TKind::Edit}, {865, TKind::Label}, {OC_LEVELS, TKind::Edit}}},
        {910, {{OC_QUICK_YES, TKind::Radio}, {OC_QUICK_NO, TKind::Radio}}},
        {950, {{OC_TEMP_RATIO, TKind::Edit}, {OC_TEMP_SHARE, TKind::Label}}},
        {960, {{OC_SCHEDULER, TKind::Edit}, {971, TKind::Label}, {OC_CUSTOM_SCHEDULER, TKind::Check}}},
        {975, {{OC_MAIN_VARIANT_NO, TKind::Radio}, {OC_MAIN_VARIANT_YES, TKind::Radio}, {OC_MAIN_VARIANT_ALL, TKind::Radio}}},
        {961, {{OC_OBSERVER, TKind::Edit}}},
        {968, {{OC_PRECALC_RATIO, TKind::Edit}, {OC_PRECALC_SHARE, TKind::Label}}},
        {988, {{OC_LICHESS, TKind::Edit}}},
        {965, {{OC_CLEAR_REGISTER, TKind::Check}}},
        {930, {{OC_PROMPT_HEURISTICS, TKind::Check}}},
        {974, {{OC_SHOW_MAIN_VARIANT, TKind::Check}}},
        {980, {{OC_TRAY_NO, TKind::Radio}, {OC_TRAY_YES, TKind::Radio}, {OC_TRAY_CTRL, TKind::Radio}}},
        {985, {{OC_LOG_MOVES, TKind::Check}}},
        {992, {{OC_WARN_NO, TKind::Radio}, {OC_WARN_YES, TKind::Radio}, {OC_WARN_STATUS, TKind::Radio}}},
        {993, {{OC_MANUAL_NO, TKind::Radio}, {OC_MANUAL_YES, TKind::Radio}}},
        {996, {{OC_PREDEFINED_NO, TKind::Radio}, {OC_PREDEFINED_YES, TKind::Radio}, {OC_PREDEFINED_MARK, TKind::Radio}}},
        {224, {{227, TKind::Label}, {OC_AUTOSAVE_MINUTES, TKind::Edit}, {228, TKind::Label}, {OC_AUTOSAVE_MB, TKind::Edit},
               {231, TKind::Label}}},
    };
    auto* grid = new QGridLayout;
    int line = 0;
    for (const TRow& row : rows) {
        auto* label = new QLabel(ToQString(OptionsText(row.m_nLabel)));
        label->setWordWrap(true);
        grid->addWidget(label, line, 0);
        auto* cells = new QHBoxLayout;
        QButtonGroup* group = nullptr;
        for (const TCell& cell : row.m_cells) {
            QWidget* widget = nullptr;
            const QString text = ToQString(cell.m_nControl == 865 ? L"^" : OptionsText(cell.m_nControl));
            switch (cell.m_kind) {
            case TKind::Edit: widget = m_binder.AddEdit(cell.m_nControl, 254); break;
            case TKind::Check: widget = m_binder.AddCheck(cell.m_nControl, QString()); break;
            case TKind::Radio: widget = m_binder.AddRadio(cell.m_nControl, text, group, this); break;
            case TKind::Label: {
                auto* shown = new QLabel(text);
                if (cell.m_nControl == OC_TEMP_SHARE || cell.m_nControl == OC_PRECALC_SHARE)
                    m_binder.Bind(cell.m_nControl, shown);
                widget = shown;
                break;
            }
            }
            widget->setObjectName(QString("c%1").arg(cell.m_nControl));
            if (const wchar_t* help = OptionsHelpText(cell.m_nControl))
                widget->setToolTip(ToQString(help));
            cells->addWidget(widget);
        }
        cells->addStretch();
        grid->addLayout(cells, line++, 1);
    }
    const uint64_t physical = PhysicalMemoryBytes();
    m_binder.Fill(LoadOptionsForm(CurrentOptions(), physical));
    // The memory labels follow the percentage while it is typed; a text that is no number leaves them.
    for (const auto& [field, label] : {std::pair{OC_TEMP_RATIO, OC_TEMP_SHARE}, std::pair{OC_PRECALC_RATIO, OC_PRECALC_SHARE}}) {
        auto* edit = static_cast<QLineEdit*>(m_binder.Widget(field));
        auto* shown = static_cast<QLabel*>(m_binder.Widget(label));
        connect(edit, &QLineEdit::textChanged, this, [this, field = field, shown, physical]() {
            uint32_t percent = 0;
            if (ReadUnsignedField(m_binder.Read(), field, percent))
                shown->setText(ToQString(FormatPercentOfMemory(percent, physical)));
        });
    }

    m_save = new QPushButton(ToQString(OptionsText(OC_SAVE)));
    auto* ok = new QPushButton(ToQString(OptionsText(1)));
    ok->setDefault(true);
    auto* cancel = new QPushButton(ToQString(OptionsText(2)));
    connect(m_save, &QPushButton::clicked, this, [this]() {
        if (Apply(true))
            QDialog::accept();
    });
    connect(ok, &QPushButton::clicked, this, &TOptionsDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &TOptionsDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_save);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void TOptionsDialog::accept()
{
    if (Apply(false))
        QDialog::accept();
}

bool TOptionsDialog::Apply(bool save)
{
    TDialogMessages messages;
    const TOptionsApply apply = ApplyOptionsForm(m_binder.Read(), CurrentOptions(), PhysicalMemoryBytes(), messages);
    if (apply.m_bAccepted && save && apply.m_bThreadSettingsChanged) {
        AddInformation(messages, ThreadSettingsNotSavedNote());
    }
    ShowDialogMessages(this, messages);
    if (!apply.m_bAccepted)
        return false;
    CommitOptions(apply, m_pCollection);
    if (apply.m_bManualControlChanged)
        SolvingUi().UpdateMenusAndTools();
    SolvingUi().RepaintMainWindow(); // the window shows some of the settings
    if (save) {
        // A file that cannot be written is not reported: the settings are in force for this run anyway.
        if (m_sOptionsPath.empty())
            SaveOptions();
        else
            SaveOptions(m_sOptionsPath);
    }
    return true;
}
