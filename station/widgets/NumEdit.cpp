/*
 * Filters typed keys before QLineEdit sees them. The key handler passes the current text and the
 * two mode flags to a static check that needs no widget, and swallows what it refuses.
 */
#include "widgets/NumEdit.h"

#include <QKeyEvent>
#include <QLocale>

namespace oxlet {

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) {}

bool TNumEdit::AcceptsKey(QChar key, const QString& text, bool realType, bool phoneType, QChar decimalSeparator)
{
    if (phoneType) {
        // Backspace is named here because this branch returns before the control character rule
        // below.
        static const QString kPhoneMarks = QStringLiteral(" ()-./");
        return (key.unicode() >= '0' && key.unicode() <= '9') || key == QChar(8) || kPhoneMarks.contains(key);
    }
    // With "3.5" in the edit a second "." is refused.
    if (key == decimalSeparator)
        return realType && !text.contains(decimalSeparator);
    if (key == QLatin1Char('-'))
        return !text.contains(QLatin1Char('-'));
    if (key.unicode() < 0x20 || key.unicode() == 0x7F)
        return true;
    return key.unicode() >= '0' && key.unicode() <= '9';
}

void TNumEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // Keys without text (arrows, Home, Delete) are editing keys and always pass.
    if (typed.size() == 1 && !AcceptsKey(typed.at(0), text(), RealType, PhoneType, QLocale().decimalPoint().at(0))) {
        // Accepting the event keeps the refused key from travelling on to the parent widget.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace oxlet
