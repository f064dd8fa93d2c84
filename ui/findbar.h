#pragma once
// The find bar over the journal table: a line to type what to look for and
// a word when nothing holds it.

#include <QWidget>

class QLabel;
class QLineEdit;

class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(QWidget *parent = nullptr);

    QLineEdit *edit = nullptr;
    QLabel *status = nullptr; // «не найдено», or nothing

    QString Text() const;
    void SetFound(bool found);

Q_SIGNALS:
    // The text changed as typed: look again from the highlighted entry.
    void TextTyped();
    // Enter: the next entry.
    void Next();
};
