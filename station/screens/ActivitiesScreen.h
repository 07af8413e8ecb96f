#pragma once
// The activities screen (page tsNewSelAct): the three activities the Oxlet offers, chosen from the
// standard activities (Vantrel programmes) or the location's custom activities in use.
//
// It owns its page's controls, fills the activity boxes and turns the member's choice into the
// programme's activity codes; the visit stores the choice and loads it onto the Oxlet. The
// window decides which page follows and how long a message stays.

// moc needs none of these and cannot parse the C++20 library headers they pull in.
#ifndef Q_MOC_RUN
#include "pages/NewSelActPage.h"
#include "visit/Visit.h"
#endif

#include <QObject>

#include <array>
#include <cstdint>
#include <vector>

class QComboBox;
class QStackedWidget;

namespace oxlet {

class TdmData;
class TCardioTraindata;

class ActivitiesScreen : public QObject {
    Q_OBJECT

public:
    // Builds the page as the next page of pc.
    ActivitiesScreen(TdmData& dm, QStackedWidget* pc, QObject* parent = nullptr);

    pages::NewSelActControls& Controls() { return c_; }
    const pages::NewSelActControls& Controls() const { return c_; }
    QWidget* Page() const { return c_.tsNewSelAct; }
    void SetCaptions();

    // Fills an activity box for the programme: the empty entry, then the standard activities
    // (Vantrel) or the location's custom activities in use, whose identifiers become
    // CustomIds(). No programme: an empty box.
    void FillActivityBox(QComboBox* box, const TCardioTraindata* programme);
    // Identifier of the custom activity at each position of the boxes (0: the empty entry).
    const std::vector<int32_t>& CustomIds() const { return actCustom_; }
    // The position of a custom activity in the boxes; 0 (the empty entry) when it is not listed.
    int32_t CustomActivityIndex(int32_t id) const;

    // The three boxes for the programme, each on the activity it holds now.
    void Show(const TCardioTraindata& programme);

    // The member's choice as the programme stores it, or the text saying why it is refused
    // (refusal != 0; unfit: the custom activity an Oxlet cannot hold).
    struct Choice {
        std::array<uint8_t, 3> codes{};
        int refusal = 0;
        int32_t unfit = 0;
    };
    Choice Chosen(const TCardioTraindata& programme) const;
    // The message after an upload; 0: none.
    static int UploadMessage(ActivityUpload result);

    // The message box beside the boxes; the greeting it shows before any message.
    void ShowMessage(const QString& text);
    void HideMessage();
    void SetGreeting(const QString& text);

signals:
    void LoadAsked();
    void MainMenuAsked();
    void ActivityPicked();

private:
    TdmData& dm_;
    pages::NewSelActControls c_;
    std::array<QComboBox*, 3> boxes_{};
    std::vector<int32_t> actCustom_{0};
};

} // namespace oxlet
