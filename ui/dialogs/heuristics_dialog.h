// The "Selection of heuristics" dialog over the model of ui/models/heuristics_model.h, and the callback through
// which a solving thread asks for the choice: the dialog is shown on the user-interface thread while the
// solving thread waits for its answer.
#pragma once

#include <cstdint>

#include <QDialog>

#include "ui/dialogs/form_binder.h"

struct TChessboard;
class TMoveList;
class QPushButton;

class THeuristicsDialog : public QDialog {
    Q_OBJECT
public:
    // Works on the position itself (its settings are written on a successful OK).
    THeuristicsDialog(QWidget* parent, TChessboard& position);
    ~THeuristicsDialog() override;

    QWidget* Control(int control) const { return m_binder.Widget(control); }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    QPushButton* ShowButton() const { return m_show; }

    void accept() override;
    void reject() override;

private:
    void Show();
    void SortIndications();

    TChessboard& m_position;
    TFormBinder m_binder;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_show = nullptr;
    bool m_bClosed = false;
};

// The owner of the dialogs that the callback shows (the main window); null: no owner.
void SetHeuristicsDialogOwner(QWidget* owner);

// For the problem's callback slot (TChessProblem::m_pfnChooseHeuristics): shows the dialog on the
// user-interface thread (the calling solving thread waits) unless a choice of this run is stored, and returns
// 1 to go on with the chosen settings or 2 when the user cancelled, which stops the solve.
uint8_t ChooseHeuristicsCallback(TChessboard* position, uint8_t flag, TMoveList* candidates);
