// The about window: the program's name, version, contact lines and notes, with its web addresses as links that
// open in the browser (http and https only).
#pragma once

#include <QDialog>

class QLabel;

class TAboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit TAboutWindow(QWidget* parent);
    QLabel* TextLabel() const { return m_text; }

private:
    QLabel* m_text;
};
