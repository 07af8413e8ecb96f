// tsShowTrainDet: every stored training of the programme, newest first.
#include "pages/PageKit.h"
#include "pages/ShowTrainDetPage.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>

#include "TrainingDetailsModel.h"

namespace oxlet::pages {

namespace {

// A header whose titles wrap onto the lines of its height; a word longer than its column
// breaks where it must, so no title is cut off.
class WrappingHeader : public QHeaderView {
public:
    explicit WrappingHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = rect;
        option.section = logicalIndex;
        option.text.clear();
        painter->save();
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
        painter->restore();

        const QString title = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
        const QRect text = rect.adjusted(2, 1, -2, -1);
        const QFontMetrics metrics(font());
        int flags = Qt::AlignCenter | Qt::TextWordWrap;
        for (const QString& word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (metrics.horizontalAdvance(word) > text.width())
                flags = Qt::AlignCenter | Qt::TextWrapAnywhere;
        painter->save();
        painter->setFont(font());
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(text, flags, title);
        painter->restore();
    }
};

} // namespace

void BuildShowTrainDetPage(QStackedWidget* pc, ShowTrainDetControls& c)
{
    QWidget* page = c.tsShowTrainDet = AddPage(pc, "tsShowTrainDet");
    c.Image23 = Background(page, "Image23");
    c.lb20 = Label(page, "lb20", QRect(24, 10, 700, 34), 16);
    c.lbTraindet = Label(page, "lbTraindet", QRect(730, 10, 260, 34), 12);
    c.lbTraindet->hide();

    auto* grid = c.sgCardioresults = new QTableView(page);
    grid->setObjectName(QStringLiteral("sgCardioresults"));
    grid->setGeometry(24, 52, 970, 460);
    // In place of the grid while the server cannot be reached.
    c.lbNoServer = Notice(page, "lbNoServerDetails", grid->geometry());
    grid->setHorizontalHeader(new WrappingHeader(grid));
    c.sgCardioresultsLines = new TTrainingDetailsModel(grid);
    grid->setModel(c.sgCardioresultsLines);
    // Sized so that all sixteen columns fit beside the scroll bar, dates and sources whole.
    static const int widths[16] = {40, 66, 52, 44, 44, 44, 44, 44, 46, 46, 52, 100, 52, 48, 118, 112};
    for (int i = 0; i < 16; ++i)
        grid->setColumnWidth(i, widths[i]);
    grid->horizontalHeader()->setFixedHeight(50);
    grid->horizontalHeader()->setFont(ArialFont(8));
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->hide();
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setFont(ArialFont(8));
    grid->setWordWrap(false);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    c.btMainmenue = MainMenuButton(page, "btMainmenue");
}

} // namespace oxlet::pages
