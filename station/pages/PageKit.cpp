/*
 * Creates the widgets of the header and the pages, giving each its object name before returning
 * it. Each gets its parent at construction, so Qt's parent chain deletes it and callers keep plain
 * pointers. TextBlock and Notice build on Label, and the two page-button helpers on Button, so a
 * change to a base helper reaches them too. Pictures come from ResourcePixmap, at once in Picture
 * or at the first show in PictureWhenShown.
 */
#include "pages/PageKit.h"

#include "pages/Backdrop.h"
#include "pages/PicturePreload.h"

#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>

#include <utility>

namespace oxlet::pages {

namespace {

// No Q_OBJECT: to style sheets and findChild it is a QLabel like any other.
class PictureOnShow : public QLabel {
public:
    PictureOnShow(QWidget* parent, QString resource) : QLabel(parent), resource_(std::move(resource)) {}

protected:
    // Runs just before the label becomes visible, so the picture is there for the first paint. It
    // may wait for a preload that is still decoding the same resource.
    void showEvent(QShowEvent* event) override
    {
        if (!resource_.isEmpty()) {
            setPixmap(ResourcePixmap(resource_));
            // An empty path means done: later shows, such as a window restored from minimised,
            // skip the load, and a failed decoding is not tried again.
            resource_.clear();
        }
        QLabel::showEvent(event);
    }

private:
    QString resource_;
};

// A pixmap smaller than r sits in its middle at its own size; it is scaled only if the caller
// turns on scaled contents.
void PlacePicture(QLabel* label, const char* name, const QRect& r)
{
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(r);
    label->setAlignment(Qt::AlignCenter);
}

} // namespace

QFont ArialFont(int pointSize, bool bold)
{
    QFont font(QStringLiteral("Arial"), pointSize);
    font.setBold(bold);
    return font;
}

QWidget* AddPage(QStackedWidget* pc, const char* name)
{
    auto* page = new QWidget(pc);
    page->setObjectName(QLatin1String(name));
    page->setProperty("page", true);
    // The order of these calls sets each page's index in pc, and the first page added becomes the
    // current one.
    pc->addWidget(page);
    return page;
}

QLabel* Background(QWidget* page, const char* name)
{
    auto* image = new BackdropLabel(page);
    image->setObjectName(QLatin1String(name));
    image->setTextFormat(Qt::PlainText);
    image->setGeometry(0, 0, kPageWidth, kPageHeight);
    // Puts the backdrop beneath its siblings, even those created before it.
    image->lower();
    return image;
}

QLabel* Label(QWidget* parent, const char* name, const QRect& r, int pointSize, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // Labels show member names and texts from the database: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(r);
    label->setFont(ArialFont(pointSize));
    return label;
}

QLabel* TextBlock(QWidget* parent, const char* name, const QRect& r, int pointSize, const QString& text)
{
    QLabel* label = Label(parent, name, r, pointSize, text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLabel* Notice(QWidget* parent, const char* name, const QRect& r)
{
    QLabel* label = Label(parent, name, r, 16);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(40);
    label->setStyleSheet(QStringLiteral("background: #fff8e1; color: #5d4037; border: 2px solid #f4c430; "
                                        "border-radius: 10px;"));
    label->hide();
    return label;
}

QLabel* Picture(QWidget* parent, const char* name, const QRect& r, const QString& resource)
{
    auto* label = new QLabel(parent);
    PlacePicture(label, name, r);
    label->setPixmap(ResourcePixmap(resource));
    return label;
}

QLabel* PictureWhenShown(QWidget* parent, const char* name, const QRect& r, const QString& resource)
{
    auto* label = new PictureOnShow(parent, resource);
    PlacePicture(label, name, r);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QRect& r, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(r);
    button->setFont(ArialFont(13, true));
    button->setCursor(Qt::PointingHandCursor);
    // A click leaves the focus where it was, for instance in a text field.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QComboBox* Combo(QWidget* parent, const char* name, const QRect& r)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setGeometry(r);
    combo->setFont(ArialFont(13));
    return combo;
}

QPushButton* MainMenuButton(QWidget* page, const char* name)
{
    // The button ends at 526 + 48 = 574, which leaves 17 px below it on a page 591 px high.
    QPushButton* button = Button(page, name, QRect(24, 526, 220, 48));
    button->setProperty("role", QStringLiteral("secondary"));
    return button;
}

QPushButton* CloseButton(QWidget* page, const char* name)
{
    // x = 1018 - 24 - 160 = 834, so the right margin is 24 px, matching the main-menu button's
    // left one.
    QPushButton* button = Button(page, name, QRect(kPageWidth - 24 - 160, 526, 160, 48));
    button->setProperty("role", QStringLiteral("secondary"));
    return button;
}

} // namespace oxlet::pages
