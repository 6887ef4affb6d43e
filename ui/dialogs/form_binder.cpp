#include "ui/dialogs/form_binder.h"

#include <mutex>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>

namespace {

std::mutex g_handlerMutex;
TDialogMessageHandler g_handler;

TDialogMessageHandler Handler()
{
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    return g_handler;
}

} // namespace

QString ToQString(const std::wstring& text) { return QString::fromStdWString(text); }
std::wstring FromQString(const QString& text) { return text.toStdWString(); }

QLineEdit* TFormBinder::AddEdit(int control, int maxLength)
{
    auto* edit = new QLineEdit;
    edit->setMaxLength(maxLength);
    edit->setObjectName(QString("c%1").arg(control));
    Bind(control, edit);
    return edit;
}

QCheckBox* TFormBinder::AddCheck(int control, const QString& text)
{
    auto* box = new QCheckBox(text);
    box->setObjectName(QString("c%1").arg(control));
    Bind(control, static_cast<QAbstractButton*>(box));
    return box;
}

QRadioButton* TFormBinder::AddRadio(int control, const QString& text, QButtonGroup*& group, QObject* owner)
{
    auto* radio = new QRadioButton(text);
    radio->setObjectName(QString("c%1").arg(control));
    if (group == nullptr)
        group = new QButtonGroup(owner);
    group->addButton(radio);
    Bind(control, static_cast<QAbstractButton*>(radio));
    return radio;
}

void TFormBinder::Fill(const TDialogForm& form)
{
    for (const auto& [control, edit] : m_edits) {
        if (form.m_texts.count(control))
            edit->setText(ToQString(form.Text(control)));
        edit->setEnabled(form.m_disabled.count(control) == 0);
    }
    for (const auto& [control, label] : m_labels) {
        if (form.m_texts.count(control))
            label->setText(ToQString(form.Text(control)));
    }
    for (const auto& [control, box] : m_boxes) {
        if (form.m_texts.count(control))
            box->setEditText(ToQString(form.Text(control)));
    }
    for (const auto& [control, button] : m_buttons) {
        if (form.m_checks.count(control)) {
            // A radio button of an exclusive group can be cleared only with the group's exclusivity lifted (a row
            // may show no button selected).
            QButtonGroup* group = button->group();
            const bool lift = !form.Checked(control) && group != nullptr && group->exclusive();
            if (lift)
                group->setExclusive(false);
            button->setChecked(form.Checked(control));
            if (lift)
                group->setExclusive(true);
        }
        button->setEnabled(form.m_disabled.count(control) == 0);
    }
}

TDialogForm TFormBinder::Read() const
{
    TDialogForm form;
    for (const auto& [control, edit] : m_edits)
        form.SetText(control, FromQString(edit->text()));
    for (const auto& [control, label] : m_labels)
        form.SetText(control, FromQString(label->text()));
    for (const auto& [control, box] : m_boxes)
        form.SetText(control, FromQString(box->currentText()));
    for (const auto& [control, button] : m_buttons)
        form.SetCheck(control, button->isChecked());
    return form;
}

QWidget* TFormBinder::Widget(int control) const
{
    if (auto it = m_edits.find(control); it != m_edits.end())
        return it->second;
    if (auto it = m_buttons.find(control); it != m_buttons.end())
        return it->second;
    if (auto it = m_labels.find(control); it != m_labels.end())
        return it->second;
    if (auto it = m_boxes.find(control); it != m_boxes.end())
        return it->second;
    return nullptr;
}

void SetDialogMessageHandler(TDialogMessageHandler handler)
{
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    g_handler = std::move(handler);
}

void ShowDialogMessages(QWidget* parent, const TDialogMessages& messages)
{
    const TDialogMessageHandler handler = Handler();
    for (const TDialogMessage& message : messages) {
        if (handler) {
            handler(message);
            continue;
        }
        QMessageBox box(message.m_icon == TDialogIcon::Warning ? QMessageBox::Warning : QMessageBox::Information,
                        ToQString(message.m_caption), ToQString(message.m_text), QMessageBox::Ok, parent);
        box.exec();
    }
}

bool AskDialogQuestion(QWidget* parent, const std::wstring& text, const std::wstring& caption)
{
    if (const TDialogMessageHandler handler = Handler()) {
        handler(TDialogMessage{text, caption, TDialogIcon::Question});
        return true;
    }
    return QMessageBox::question(parent, ToQString(caption), ToQString(text), QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}
