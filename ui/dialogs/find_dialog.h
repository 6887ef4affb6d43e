// The Find dialog over ui/models/find_dialog_model.h: OK checks the fields and runs the search while the dialog
// is still open, then closes; the results go to the record the caller hands in.
#pragma once

#include <atomic>

#include <QDialog>

#include "ui/dialogs/form_binder.h"
#include "ui/models/problem_search.h"

class QPushButton;

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    TFindDialog(QWidget* parent, const TProblemCollection& collection, TProblemSearchResults& results,
                TProblemSearchContext context);

    QWidget* Control(int control) const { return m_binder.Widget(control); }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* ResetButton() const { return m_reset; }
    void accept() override;
    void reject() override; // Stop during a search, otherwise close

private:
    void Reset();

    const TProblemCollection& m_collection;
    TProblemSearchResults& m_results;
    TProblemSearchContext m_context;
    std::atomic<bool> m_bSearchRunning{false};
    TFormBinder m_binder;
    QPushButton* m_ok = nullptr;
    QPushButton* m_reset = nullptr;
};
