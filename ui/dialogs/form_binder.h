// The link between a dialog's widgets and its model's form: each control number is bound to its widget, the
// form is copied into the widgets and read back from them. Also the message boxes of the dialogs.
#pragma once

#include <functional>
#include <map>

#include <QString>

#include "ui/models/dialog_form.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QObject;
class QRadioButton;
class QLineEdit;
class QComboBox;
class QWidget;

QString ToQString(const std::wstring& text);
std::wstring FromQString(const QString& text);

class TFormBinder {
public:
    void Bind(int control, QLineEdit* edit) { m_edits[control] = edit; }
    void Bind(int control, QAbstractButton* button) { m_buttons[control] = button; }
    void Bind(int control, QLabel* label) { m_labels[control] = label; }
    void Bind(int control, QComboBox* box) { m_boxes[control] = box; }

    // New widgets bound to their controls and named "c<control>". A radio button joins the exclusive group of
    // its row, made on first use and owned by owner.
    QLineEdit* AddEdit(int control, int maxLength);
    QCheckBox* AddCheck(int control, const QString& text);
    QRadioButton* AddRadio(int control, const QString& text, QButtonGroup*& group, QObject* owner);

    void Fill(const TDialogForm& form);
    TDialogForm Read() const;
    QWidget* Widget(int control) const;

private:
    std::map<int, QLineEdit*> m_edits;
    std::map<int, QAbstractButton*> m_buttons;
    std::map<int, QLabel*> m_labels;
    std::map<int, QComboBox*> m_boxes;
};

// Shows the messages one after another as modal boxes owned by the parent. A handler installed by a test (or
// by a front end that shows them elsewhere) receives them instead; an empty handler restores the boxes.
void ShowDialogMessages(QWidget* parent, const TDialogMessages& messages);
using TDialogMessageHandler = std::function<void(const TDialogMessage& message)>;
void SetDialogMessageHandler(TDialogMessageHandler handler);
// A question with OK and Cancel (the handler, when installed, is asked too and answers OK); true for OK.
bool AskDialogQuestion(QWidget* parent, const std::wstring& text, const std::wstring& caption);
