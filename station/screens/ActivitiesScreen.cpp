/*
 * Connects three activity boxes with the activity codes of a programme, in both directions. Show
 * fills each box and selects what the programme holds; Chosen reads the boxes back and returns
 * either three codes or a refusal. Position 0 means no activity throughout. For Vantrel programmes
 * the position is itself the code, while for others actCustom_ translates positions to
 * identifiers, so the boxes must have been filled for the same programme before Chosen is called.
 * Button clicks and picks leave as signals, and the greeting and messages share one label.
 */
#include "screens/ActivitiesScreen.h"
#include "Texts.h"

#include "data/ActivityNames.h"
#include "data/Translations.h"
#include "model/ActivityCounters.h"
#include "model/CardioTraindata.h"
#include "model/CustomActivityFields.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace oxlet {

namespace {
constexpr int kStandardActivities = 15;
} // namespace

ActivitiesScreen::ActivitiesScreen(TdmData& dm, QStackedWidget* pc, QObject* parent) : QObject(parent), dm_(dm)
{
    pages::BuildNewSelActPage(pc, c_);
    // Copies the pointers the builder has just filled in, so it cannot come before the page is
    // built.
    boxes_ = {c_.cbact1, c_.cbact2, c_.cbact3};
    for (QPushButton* load : {c_.btSyncAct1, c_.btSyncAct})
        connect(load, &QPushButton::clicked, this, &ActivitiesScreen::LoadAsked);
    connect(c_.btMainMenuenew1, &QPushButton::clicked, this, &ActivitiesScreen::MainMenuAsked);
    // activated fires only when the user picks an entry, so filling the boxes and setting their
    // index in Show does not raise ActivityPicked.
    for (QComboBox* box : boxes_)
        connect(box, &QComboBox::activated, this, &ActivitiesScreen::ActivityPicked);
}

void ActivitiesScreen::SetCaptions()
{
    c_.lbSelAct1->setText(Translate(text::kChooseActivitiesForOxlet));
    c_.lbOxletActivities->setText(Translate(text::kActivitiesOnOxlet));
    const QString activity = Translate(text::kActivity);
    QLabel* captions[] = {c_.lbAct1, c_.lbAct2, c_.lbAct3};
    for (int i = 0; i < 3; ++i)
        captions[i]->setText(activity + QStringLiteral(" %1").arg(i + 1));
    c_.lbBelow->setText(Translate(text::kThenPressLoad));
    c_.btSyncAct1->setText(QString(9, QLatin1Char(' ')) + Translate(text::kLoadOntoOxlet));
    c_.btMainMenuenew1->setText(Translate(text::kMainMenu));
}

void ActivitiesScreen::FillActivityBox(QComboBox* box, const TCardioTraindata* programme)
{
    box->clear();
    box->addItem(QString()); // no activity
    if (!programme)
        return;
    if (programme->ISVantrelTraining()) {
        // Added in code order after the empty entry, which makes each position equal to its code;
        // Show and Chosen rely on this.
        for (int code = 1; code <= kStandardActivities; ++code)
            box->addItem(ActivityName(code));
        return;
    }
    // Restarts the list with 0 for the empty entry, so that actCustom_[i] belongs to box entry i.
    // The boxes share this one list.
    actCustom_.assign(1, 0);
    for (const TActivityInUse& activity : CustomActivitiesInUse(dm_, programme->Location_)) {
        box->addItem(activity.name);
        actCustom_.push_back(activity.id);
    }
}

int32_t ActivitiesScreen::CustomActivityIndex(int32_t id) const
{
    if (id == 0)
        return 0;
    for (std::size_t i = 1; i < actCustom_.size(); ++i)
        if (actCustom_[i] == id)
            return static_cast<int32_t>(i);
    return 0;
}

void ActivitiesScreen::Show(const TCardioTraindata& programme)
{
    for (int k = 0; k < 3; ++k) {
        QComboBox* box = boxes_[static_cast<std::size_t>(k)];
        // Filling comes before the lookup, because CustomActivityIndex searches the list that this
        // call rebuilds.
        FillActivityBox(box, &programme);
        const uint8_t chosen = programme.PWActivities_[k];
        // A stored standard code of 7 selects entry 7, while 16 is beyond the list and selects the
        // empty entry.
        const int position =
            programme.ISVantrelTraining() ? (chosen <= kStandardActivities ? chosen : 0) : CustomActivityIndex(chosen);
        box->setCurrentIndex(position);
    }
}

ActivitiesScreen::Choice ActivitiesScreen::Chosen(const TCardioTraindata& programme) const
{
    Choice choice;
    // Activities fill the boxes from the first, without gaps.
    const bool has1 = c_.cbact1->currentIndex() > 0;
    const bool has2 = c_.cbact2->currentIndex() > 0;
    const bool has3 = c_.cbact3->currentIndex() > 0;
    // Boxes 1 and 3 without 2 are refused, as is 2 without 1; box 1 alone, or all three empty,
    // passes.
    if ((!has1 && (has2 || has3)) || (!has2 && has3)) {
        choice.refusal = text::kChooseActivitiesInOrder;
        return choice;
    }
    const bool vantrel = programme.ISVantrelTraining();
    const int listed = static_cast<int>(actCustom_.size());
    for (std::size_t k = 0; k < boxes_.size(); ++k) {
        // currentIndex is -1 when nothing is selected, which counts here as the empty entry.
        const int position = std::max(0, boxes_[k]->currentIndex());
        if (vantrel) {
            choice.codes[k] = static_cast<uint8_t>(position);
            continue;
        }
        if (position <= 0 || position >= listed)
            continue; // no activity
        // An Oxlet holds an activity in one byte: an identifier it cannot carry is refused,
        // never loaded as the activity its low byte names.
        const int32_t id = actCustom_[static_cast<std::size_t>(position)];
        if (!ActivityCounters::CarriedByOxlet(id)) {
            choice.refusal = text::kActivityNotForOxlet;
            choice.unfit = id;
            // codes may already hold the values of earlier boxes, so a caller has to check refusal
            // before using them.
            return choice;
        }
        choice.codes[k] = static_cast<uint8_t>(id);
    }
    return choice;
}

int ActivitiesScreen::UploadMessage(ActivityUpload result)
{
    switch (result) {
    case ActivityUpload::Loaded:
        return text::kActivitiesLoaded;
    case ActivityUpload::NotMembers:
        return text::kNotYourOxlet;
    case ActivityUpload::NoOxlet:
    case ActivityUpload::NotConfirmed:
        break;
    }
    return 0;
}

void ActivitiesScreen::ShowMessage(const QString& text)
{
    c_.lbcheckinselact->setText(text);
    c_.lbcheckinselact->show();
    c_.imSelAct->show();
    // The order matters: the picture is raised first and the label after it, so the text ends up
    // on top of the picture.
    c_.imSelAct->raise();
    c_.lbcheckinselact->raise();
}

void ActivitiesScreen::HideMessage()
{
    c_.lbcheckinselact->hide();
    c_.imSelAct->hide();
}

// Changes the text only; whether the label is visible stays with ShowMessage and HideMessage. The
// next message replaces the greeting.
void ActivitiesScreen::SetGreeting(const QString& text)
{
    c_.lbcheckinselact->setText(text);
}

} // namespace oxlet
