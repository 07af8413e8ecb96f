#pragma once
// TNumEdit: a one-line edit for numbers. It drops typed characters that cannot belong to a
// number: with PhoneType only digits, backspace, blank and "()-./" pass; otherwise digits, one
// "-" and, with RealType, one decimal separator. Control characters (other than in PhoneType)
// pass, so editing keys keep working. Text set by the program is not filtered.

#include <QChar>
#include <QLineEdit>
#include <QString>

namespace oxlet {

class TNumEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TNumEdit(QWidget* parent = nullptr);

    bool RealType = false;
    bool PhoneType = false;

    // Whether a typed character may go into an edit holding text. decimalSeparator is the
    // locale's.
    static bool AcceptsKey(QChar key, const QString& text, bool realType, bool phoneType, QChar decimalSeparator);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace oxlet
