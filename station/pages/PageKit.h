#pragma once
// Small helpers the page builders share: every control gets its objectName, its place on the
// fixed 1018 x 591 page and its font in one call, so each page file reads like a form.

#include <QFont>
#include <QRect>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace oxlet::pages {

// Size of a page below the header panel.
inline constexpr int kPageWidth = 1018;
inline constexpr int kPageHeight = 591;

// Resource paths of the station's pictures.
namespace picture {
inline const QString kLogo = QStringLiteral(":/pictures/logo.png");
inline const QString kWarningSample = QStringLiteral(":/pictures/warning-sample.png");
inline const QString kReceiver = QStringLiteral(":/pictures/receiver.png");
inline const QString kOxlet = QStringLiteral(":/pictures/oxlet.png");
inline const QString kNoOxlet = QStringLiteral(":/pictures/no-oxlet.png");
inline const QString kWeekMarker = QStringLiteral(":/pictures/week-marker.png");
inline const QString kMessage = QStringLiteral(":/pictures/message.png");
} // namespace picture

// A new page of PC with this name.
QWidget* AddPage(QStackedWidget* pc, const char* name);
// The page's background: the backdrop every page shows (pages/Backdrop).
QLabel* Background(QWidget* page, const char* name);

QLabel* Label(QWidget* parent, const char* name, const QRect& r, int pointSize = 12, const QString& text = {});
// A label whose text wraps within its rectangle.
QLabel* TextBlock(QWidget* parent, const char* name, const QRect& r, int pointSize = 12, const QString& text = {});
// A notice in place of a grid that cannot be filled (no connection to the server): centred
// text on a light panel, hidden until a screen shows it.
QLabel* Notice(QWidget* parent, const char* name, const QRect& r);
// A picture of the station's own (one decoding per run, shared; see pages/PicturePreload).
QLabel* Picture(QWidget* parent, const char* name, const QRect& r, const QString& resource);
// A picture decoded when the label first shows: one that the idle page does not show costs the
// station's start nothing. Its pixmap() is empty until then.
QLabel* PictureWhenShown(QWidget* parent, const char* name, const QRect& r, const QString& resource);
QPushButton* Button(QWidget* parent, const char* name, const QRect& r, const QString& text = {});
QComboBox* Combo(QWidget* parent, const char* name, const QRect& r);
// A page's main-menu button, bottom left.
QPushButton* MainMenuButton(QWidget* page, const char* name);
// A page's close button, bottom right.
QPushButton* CloseButton(QWidget* page, const char* name);

QFont ArialFont(int pointSize, bool bold = false);

} // namespace oxlet::pages
