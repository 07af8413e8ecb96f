// The activities screen on its own, against the private server's custom activities: which
// activities its boxes list, where they stand for the programme's choice, and what a choice in
// the boxes comes to (the codes the programme stores, or the text refusing it).
#include "StationFixture.h"
#include "Texts.h"

#include "data/ActivityNames.h"
#include "data/DataModule.h"
#include "model/CardioTraindata.h"
#include "model/CustomActivityFields.h"
#include "model/MemberSession.h"

#include <QComboBox>
#include <QStackedWidget>

using namespace oxlet;
using namespace oxlet::test;

namespace {

// Builds the screen on a member session and a test database, without the rest of the station. The
// tests set the programme's fields, show it, and then work the combo boxes directly.
class ActivitiesScreenTest : public StationDatabaseTest {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is created.
        EnsureWidgetApp();
        StationDatabaseTest::SetUp();
        // Location 7: two activities an Oxlet can hold, one it cannot (300), one not in use.
        RunRootSql("INSERT INTO customactivities (Location, ID, ActName, MachineName, InUse) VALUES "
                   "(7, 21, 'Rowing', '', 1), (7, 300, 'Climbing wall', '', 1), (7, 22, 'Stepper', '', 0), "
                   "(7, 40, 'Bootcamp', '', 1)");
        dm().tCustAct.SetOnCalcFields(tCustActCalcFields);
        session_ = std::make_unique<MemberSession>(&dm());
        // The member number is set before the member objects are created from the session.
        session_->MFPID_ = 1001;
        session_->CreateMemberObjects();
        pc_ = std::make_unique<QStackedWidget>();
        screen_ = std::make_unique<ActivitiesScreen>(dm(), pc_.get());
    }
    void TearDown() override
    {
        // The screen goes before the stacked widget it was given. The table is closed and its
        // handler removed before the base class takes down the database.
        screen_.reset();
        pc_.reset();
        session_.reset();
        dm().tCustAct.Close();
        dm().tCustAct.SetOnCalcFields({});
        StationDatabaseTest::TearDown();
    }
    // Turns the session's programme into one with the standard activities. It works on the same
    // object as Custom(), so calling one changes what a reference from the other shows.
    TCardioTraindata& Vantrel()
    {
        TCardioTraindata& t = *session_->Train_;
        t.ProgramGroupType_ = 0;
        return t;
    }
    TCardioTraindata& Custom()
    {
        TCardioTraindata& t = *session_->Train_;
        t.ProgramGroupType_ = 1;
        t.ProgramType_ = 3;
        t.TrainType_ = 0;
        // Must match the location of the rows inserted in SetUp(), or the boxes would not list
        // them.
        t.Location_ = 7;
        return t;
    }
    QComboBox* Box(int k) const
    {
        const auto& c = screen_->Controls();
        return k == 0 ? c.cbact1 : k == 1 ? c.cbact2 : c.cbact3;
    }
    // Sets positions in the lists, not activity codes. Show() has to come first, since it fills
    // the boxes.
    void Pick(std::array<int, 3> positions)
    {
        for (int k = 0; k < 3; ++k)
            Box(k)->setCurrentIndex(positions[static_cast<std::size_t>(k)]);
    }

    std::unique_ptr<QStackedWidget> pc_;
    std::unique_ptr<MemberSession> session_;
    std::unique_ptr<ActivitiesScreen> screen_;
};

TEST_F(ActivitiesScreenTest, TheBoxesListTheProgrammesActivitiesAndStandOnItsChoice)
{
    TCardioTraindata& vantrel = Vantrel();
    vantrel.PWActivities_[0] = 3;
    vantrel.PWActivities_[1] = 15;
    vantrel.PWActivities_[2] = 16; // no standard activity
    screen_->Show(vantrel);
    // Fifteen standard activities and an empty first entry, so for these the position equals the
    // code.
    EXPECT_EQ(Box(0)->count(), 16);
    EXPECT_EQ(Box(0)->itemText(0), QString());
    EXPECT_EQ(Box(0)->itemText(15), ActivityName(15));
    EXPECT_EQ(Box(0)->currentIndex(), 3);
    EXPECT_EQ(Box(1)->currentIndex(), 15);
    // Code 16 has no entry, and the box falls back to the empty one.
    EXPECT_EQ(Box(2)->currentIndex(), 0);

    TCardioTraindata& custom = Custom();
    custom.PWActivities_[0] = 40;
    custom.PWActivities_[1] = 22; // not in use: not listed
    custom.PWActivities_[2] = 21;
    screen_->Show(custom);
    ASSERT_EQ(Box(1)->count(), 4);
    EXPECT_EQ(Box(1)->itemText(1), QStringLiteral("Rowing"));
    EXPECT_EQ(Box(1)->itemText(2), QStringLiteral("Bootcamp"));
    EXPECT_EQ(Box(1)->itemText(3), QStringLiteral("Climbing wall"));
    // The order follows the identifiers, not the names or the order of insertion. This list runs
    // parallel to the boxes, with 0 for the empty entry, and turns a position into an identifier.
    EXPECT_EQ(screen_->CustomIds(), (std::vector<int32_t>{0, 21, 40, 300}));
    // Identifier 40 stands at position 2, so position and code differ for custom activities.
    EXPECT_EQ(Box(0)->currentIndex(), 2);
    EXPECT_EQ(Box(1)->currentIndex(), 0);
    EXPECT_EQ(Box(2)->currentIndex(), 1);
}

TEST_F(ActivitiesScreenTest, AChoiceBecomesTheProgrammesCodesOrIsRefusedWithItsText)
{
    struct Case {
        const char* what;
        bool custom;
        std::array<int, 3> positions;
        std::array<uint8_t, 3> codes;
        // 0 means the choice was accepted; otherwise it is the number of the text that refuses it.
        int refusal;
        // The identifier that does not fit, or 0 when that is not the reason.
        int32_t unfit;
    };
    // Custom positions {2, 1, 0} become identifiers 40, 21 and 0. Positions {1, 2, 3} reach 300,
    // which is more than one byte can hold, so the choice is refused and 300 is reported. Empty
    // boxes are fine at the end but not before a filled one.
    const Case cases[] = {
        {"standard activities by their codes", false, {2, 5, 15}, {2, 5, 15}, 0, 0},
        {"no activity at all", false, {0, 0, 0}, {0, 0, 0}, 0, 0},
        {"the first two only", false, {4, 1, 0}, {4, 1, 0}, 0, 0},
        {"a gap before the second", false, {0, 3, 0}, {0, 0, 0}, text::kChooseActivitiesInOrder, 0},
        {"a gap before the third", false, {1, 0, 3}, {0, 0, 0}, text::kChooseActivitiesInOrder, 0},
        {"custom activities by their identifiers", true, {2, 1, 0}, {40, 21, 0}, 0, 0},
        {"an identifier an Oxlet cannot hold", true, {1, 2, 3}, {0, 0, 0}, text::kActivityNotForOxlet, 300},
        {"a custom gap", true, {0, 0, 1}, {0, 0, 0}, text::kChooseActivitiesInOrder, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCardioTraindata& programme = c.custom ? Custom() : Vantrel();
        // The programme object is shared by all cases, so the choice of the case before is cleared
        // first.
        programme.PWActivities_[0] = programme.PWActivities_[1] = programme.PWActivities_[2] = 0;
        screen_->Show(programme);
        Pick(c.positions);
        const ActivitiesScreen::Choice choice = screen_->Chosen(programme);
        EXPECT_EQ(choice.refusal, c.refusal);
        EXPECT_EQ(choice.unfit, c.unfit);
        // The codes of a refused choice are left unchecked, so the zeros in those rows are
        // fillers.
        if (c.refusal == 0) {
            EXPECT_EQ(choice.codes, c.codes);
        }
    }
}

} // namespace
