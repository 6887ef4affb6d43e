#include "ui/dialogs/find_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "problems/tags_variants.h"
#include "solving/solving_state.h"
#include "ui/models/find_dialog_model.h"

TFindDialog::TFindDialog(QWidget* parent, const TProblemCollection& collection, TProblemSearchResults& results,
                         TProblemSearchContext context)
    : QDialog(parent), m_collection(collection), m_results(results), m_context(std::move(context))
{
    setWindowTitle(ToQString(FindDialogText(0)));
    auto* grid = new QGridLayout;
    int line = 0;
    const auto addEdit = [this](int control, int maxLength) { return m_binder.AddEdit(control, maxLength); };
    const auto addCheck = [this](int control) { return m_binder.AddCheck(control, ToQString(FindDialogText(control))); };
    grid->addWidget(new QLabel(ToQString(FindDialogText(720))), line, 0);
    grid->addWidget(addEdit(FC_TEXT, 254), line++, 1);
    auto* flags = new QHBoxLayout;
    flags->addWidget(addCheck(FC_CASE));
    flags->addWidget(addCheck(FC_REGEX));
    grid->addLayout(flags, line++, 1);
    const auto addRange = [&](int label, int from, int to) {
        grid->addWidget(new QLabel(ToQString(FindDialogText(label))), line, 0);
        auto* range = new QHBoxLayout;
        range->addWidget(new QLabel(ToQString(FindDialogText(3))));
        range->addWidget(addEdit(from, 62));
        range->addWidget(new QLabel(ToQString(FindDialogText(4))));
        range->addWidget(addEdit(to, 62));
        grid->addLayout(range, line++, 1);
    };
    addRange(740, FC_MOVES_FROM, FC_MOVES_TO);
    const int labels[MK_COUNT] = {750, 760, 770, 770, 780, 780, 790, 800, 800, 805, 810, 810};
    for (int kind = 0; kind < MK_COUNT; ++kind)
        addRange(labels[kind], MATERIAL_FIELDS[kind][0], MATERIAL_FIELDS[kind][1]);
    grid->addWidget(addCheck(FC_KING_ON_EDGE), line++, 1);
    grid->addWidget(addCheck(FC_UNSOLVED), line++, 1);
    grid->addWidget(new QLabel(ToQString(FindDialogText(820))), line, 0);
    grid->addWidget(addEdit(FC_FEN, 254), line++, 1);
    grid->addWidget(new QLabel(ToQString(FindDialogText(830))), line, 0);
    auto* tags = new QHBoxLayout;
    for (int box : {FC_TAG1, FC_TAG2}) {
        auto* combo = new QComboBox;
        combo->setEditable(true);
        combo->setObjectName(QString("c%1").arg(box));
        for (const std::wstring& tag : GetKnownTags()) // every tag name the files read so far use
            combo->addItem(ToQString(tag));
        combo->setCurrentIndex(-1);
        m_binder.Bind(box, combo);
        tags->addWidget(combo);
    }
    grid->addLayout(tags, line++, 1);
    grid->addWidget(new QLabel(ToQString(FindDialogText(840))), line, 0);
    auto* heuristics = new QComboBox;
    heuristics->setEditable(true);
    heuristics->setObjectName(QString("c%1").arg(FC_HEURISTIC));
    for (const THeuristicEntry& entry : HeuristicBoxEntries())
        heuristics->addItem(ToQString(entry.m_text));
    heuristics->setCurrentIndex(-1);
    m_binder.Bind(FC_HEURISTIC, heuristics);
    grid->addWidget(heuristics, line++, 1);
    grid->addWidget(addCheck(FC_INCLUDE_RELAXED), line++, 1);
    grid->addWidget(addCheck(FC_SAFE_MODE), line++, 1);
    auto* progress = new QLabel;
    m_binder.Bind(FC_PROGRESS, progress);
    grid->addWidget(progress, line++, 1);

    auto* reset = m_reset = new QPushButton(ToQString(FindDialogText(FC_RESET)));
    m_ok = new QPushButton(ToQString(FindDialogText(1)));
    m_ok->setDefault(true);
    auto* stop = new QPushButton(ToQString(FindDialogText(2)));
    connect(reset, &QPushButton::clicked, this, &TFindDialog::Reset);
    connect(m_ok, &QPushButton::clicked, this, &TFindDialog::accept);
    connect(stop, &QPushButton::clicked, this, &TFindDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(reset);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(stop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    m_binder.Fill(LoadFindForm());
}

void TFindDialog::Reset()
{
    ResetRememberedFindCriteria();
    m_binder.Fill(LoadFindForm());
}

void TFindDialog::accept()
{
    const TDialogForm form = m_binder.Read();
    TDialogMessages messages;
    const bool read = ReadFindForm(form, messages);
    ShowDialogMessages(this, messages);
    if (!read)
        return;
    const TProblemSearchCriteria criteria = FindDialogCriteria(form);
    if (FindNeedsHeuristicProbe(criteria)) {
        if (IsAnyProblemBeingSolved()) {
            ShowDialogMessages(this, {TDialogMessage{L"Problem solving is pending - search by heuristics is unavailable "
                                                     L"until solving is complete.",
                                                     InformationCaption(), TDialogIcon::None}});
            return;
        }
        if (!AskDialogQuestion(this, L"Search by heuristics is selected - such search may be time-consuming. Do you "
                                     L"want to continue?",
                               QuestionCaption()))
            return;
    }
    m_bSearchRunning.store(true);
    TProblemSearchContext context = m_context;
    context.m_pRunning = &m_bSearchRunning;
    SearchProblems(m_collection, criteria, m_results, context);
    m_bSearchRunning.store(false);
    QDialog::accept();
}

void TFindDialog::reject()
{
    if (m_bSearchRunning.load()) {
        m_bSearchRunning.store(false);
        return;
    }
    QDialog::reject();
}
