// The three small dialogs: "Sort indications" of a problem, "Enter move" and the save of the temporary register.
#pragma once

#include <QDialog>

#include "core/rules/move.h"

class TChessProblem;
class QCheckBox;
class QLineEdit;

class TSortIndicationsDialog : public QDialog {
    Q_OBJECT
public:
    // Edits the problem's sort indications; they change only on an accepted OK.
    TSortIndicationsDialog(QWidget* parent, TChessProblem& problem);
    QLineEdit* Edit() const { return m_edit; }
    void accept() override;

private:
    TChessProblem& m_problem;
    QLineEdit* m_edit;
};

class TEnterMoveDialog : public QDialog {
    Q_OBJECT
public:
    explicit TEnterMoveDialog(QWidget* parent);
    QLineEdit* Edit() const { return m_edit; }
    // The accepted move; from = to = 0 when none was accepted.
    const TMove& EnteredMove() const { return m_move; }
    void accept() override;

private:
    QLineEdit* m_edit;
    TMove m_move{};
};

class TSaveTempRegisterDialog : public QDialog {
    Q_OBJECT
public:
    // Opens with "32" and compression ticked; OK stores the choice in SaveTempRegisterChoice().
    explicit TSaveTempRegisterDialog(QWidget* parent);
    QLineEdit* SizeEdit() const { return m_size; }
    QCheckBox* CompressBox() const { return m_compress; }
    void accept() override;

private:
    QLineEdit* m_size;
    QCheckBox* m_compress;
};
