#pragma once
// The training details screen (page tsShowTrainDet): every stored training of the member's
// current programme, newest first, one line per training and one per activity that earned points
// in it. The rows of one training share a background, alternating from training to training.
// The trainings are read a page at a time, the next as the member scrolls to it.
//
// It owns its page's controls and wires its button to its signal; the trainings come from the
// model layer (StoredTrainings).

// moc needs none of these and cannot parse the C++20 library headers they pull in.
#ifndef Q_MOC_RUN
#include "model/CardioTraindata.h"
#include "pages/ShowTrainDetPage.h"
#endif

#include <QColor>
#include <QObject>

#include <cstdint>
#include <vector>

class QStackedWidget;

namespace oxlet {

class TdmData;

class TrainingDetailsScreen : public QObject {
    Q_OBJECT

public:
    // Builds the page as the next page of pc.
    TrainingDetailsScreen(TdmData& dm, QStackedWidget* pc, QObject* parent = nullptr);

    pages::ShowTrainDetControls& Controls() { return c_; }
    const pages::ShowTrainDetControls& Controls() const { return c_; }
    QWidget* Page() const { return c_.tsShowTrainDet; }

    // The first lines of the member's trainings of this programme (Vantrel and REZ programmes;
    // any other or none leaves the grid empty). False when they could not be read: that is
    // logged and leaves the grid empty. The screen keeps what it needs of the programme.
    bool Refresh(const TCardioTraindata* programme, int32_t memberId);
    // The header and one empty line.
    void Clear();
    // "No connection to the server" in place of the grid (or the grid again).
    void ShowNoServer(bool shown);
    void SetCaptions();

    // Background of a cell of the grid, rows counted with the header as row 0 (invalid for the
    // header: it keeps its colour).
    QColor sgCardioresultsGetCellColor(int row, int column) const;
    // Ordinal of the training (1 = newest) each grid row read so far belongs to, indexed by grid
    // row (the header is row 0, and the empty line of an empty grid is 0).
    std::vector<int32_t> Trainings() const;

signals:
    void MainMenuAsked();
    // A further page of trainings could not be read while the member scrolled (logged).
    void PageNotRead();

private:
    bool Fill(const TCardioTraindata& t, int32_t memberId, bool rez);

    TdmData& dm_;
    pages::ShowTrainDetControls c_;
    bool serverLost_ = false; // the last failed read of the trainings lost the server
};

} // namespace oxlet
