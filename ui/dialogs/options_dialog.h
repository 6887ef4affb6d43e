// The Options dialog over ui/models/options_model.h: "&OK" applies the settings, "&Save settings" also writes
// "options.ini", "&Cancel" changes nothing.
#pragma once

#include <string>

#include <QDialog>

#include "ui/dialogs/form_binder.h"

struct TProblemCollection;
class QPushButton;

class TOptionsDialog : public QDialog {
    Q_OBJECT
public:
    // The collection (may be null) has its problems' temporary registers follow a new memory budget. The
    // settings file is the start-up directory's "options.ini" unless another path is given.
    TOptionsDialog(QWidget* parent, TProblemCollection* collection, std::string optionsPath = std::string());

    QWidget* Control(int control) const { return m_binder.Widget(control); }
    QPushButton* SaveButton() const { return m_save; }
    void accept() override;

private:
    bool Apply(bool save);

    TProblemCollection* m_pCollection;
    std::string m_sOptionsPath;
    TFormBinder m_binder;
    QPushButton* m_save = nullptr;
};
