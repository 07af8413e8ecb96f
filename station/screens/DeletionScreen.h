#pragma once
// The deletion screen (page tsDelTraining): the member's hand-entered trainings of the current
// programme, to delete one after a yes/no question. The visit deletes it and takes its points
// back; a deletion that could not be stored shows a short message.
//
// It owns its page's controls, the grid and its model over the deletion list's dataset, and the
// question with its time-out; its buttons ask the window through its signals.

// moc needs none of these and cannot parse the C++20 library headers they pull in.
#ifndef Q_MOC_RUN
#include "pages/DelTrainingPage.h"
#endif

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QStackedWidget;

namespace oxlet {

class TDataSetTableModel;
class Visit;

class DeletionScreen : public QObject {
    Q_OBJECT

public:
    // Builds the page as the next page of pc; the question's time-out and the message's time are
    // multiplied by secondsScale.
    DeletionScreen(Visit& visit, QStackedWidget* pc, double secondsScale, QObject* parent = nullptr);

    pages::DelTrainingControls& Controls() { return c_; }
    const pages::DelTrainingControls& Controls() const { return c_; }
    QWidget* Page() const { return c_.tsDelTraining; }

    // The member's hand-entered trainings of his programme, the points column titled after the
    // programme's unit. A failed read is logged and leaves the grid empty.
    void Refresh();
    // Asks, then deletes the training chosen in the grid; the grid shows what is stored after.
    void DeleteChosen();
    // The yes/no question (dialog "smoothdialog1"): true for yes; no answer within 10 s (times
    // secondsScale) is no.
    bool AskYesNo(const QString& question);
    void SetCaptions();

signals:
    void DeleteAsked();
    void MainMenuAsked();

private:
    void ShowMessage(const QString& text);
    // The grid's row follows the dataset's after each reload.
    void SelectDatasetRow();
    // The grid shows the dataset's rows at once, not only once the event loop runs.
    void ReloadGrid();

    Visit& visit_;
    pages::DelTrainingControls c_;
    double secondsScale_;
    TDataSetTableModel* model_ = nullptr;
    // Titles of the first three columns, in the station's language.
    QStringList titles_;
    QTimer messageTimer_;
};

} // namespace oxlet
