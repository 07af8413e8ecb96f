#pragma once
// Named ids of the texts the station shows (table "strings", one column per language).
// A leaf header of constants for every layer; the number is what the table and the centres' own
// translations key on, so an id never changes meaning. The English text is beside each id.

namespace oxlet::text {

// Header, buttons and menus
inline constexpr int kLogOff = 16;            // Log off
inline constexpr int kClose = 71;             // Close
inline constexpr int kName = 96;              // Name
inline constexpr int kLanguage = 120;         // Language
inline constexpr int kSave = 188;             // Save
inline constexpr int kMemberPortal = 372;     // Member portal
inline constexpr int kDeletePoints = 502;     // Delete points
inline constexpr int kSynchronise = 854;      // Synchronise
inline constexpr int kTrainingStatus = 890;   // Training status
inline constexpr int kChangeActivities = 891; // Change activities
inline constexpr int kTrainingDetails = 895;  // Training details
inline constexpr int kMainMenu = 902;         // Main menu
inline constexpr int kAddTraining = 1326;     // Add training
inline constexpr int kYes = 1081;             // Yes
inline constexpr int kNo = 1082;              // No

// Idle page and the Oxlet instructions
inline constexpr int kWelcomeSynchronise = 853;       // Welcome! Synchronise your Oxlet here.
inline constexpr int kInstructionPressButton = 855;   // 1. Press the Synchronise button.
inline constexpr int kInstructionSyncMode = 856;      // 2. Switch your Oxlet to sync mode.
inline constexpr int kInstructionHoldClose = 857;     // 3. Hold your Oxlet close to the receiver.
inline constexpr int kInstructionWaitForStatus = 858; // 4. Wait until your training status appears.
inline constexpr int kQuestionsAskStaff = 859;        // Questions? Our staff will be glad to help you.
inline constexpr int kSearchingReceiver = 861;        // Searching for the receiver...
inline constexpr int kNoReceiver = 862;               // No receiver found. Please check that the receiver is plug...
inline constexpr int kOxletNotLinked = 863;           // Your Oxlet or member number is not known here. Please ask...
inline constexpr int kConnectingOxlet = 864;          // Connecting to your Oxlet...
inline constexpr int kOxletNotFound = 865;            // Your Oxlet was not found.
inline constexpr int kCheckSyncMode = 866;            // Check that your Oxlet is in sync mode.
inline constexpr int kHoldOxletClose = 867;           // Hold your Oxlet close to the receiver.
inline constexpr int kCheckBattery = 868;             // Make sure the battery of your Oxlet is not empty.
inline constexpr int kStillNotWorkingAskStaff = 869;  // If it still does not work, please ask our staff.
inline constexpr int kTryingAgainSoon = 870;          // The station will try again in a few seconds.
inline constexpr int kSynchronisingWait = 1556;       // Synchronising, please wait...
inline constexpr int kLookingForOxlet = 1557;         // Looking for your Oxlet. Hold it close to the receiver.

// Synchronisation and check-in
inline constexpr int kNoProgrammeFound = 871;       // %s, no training programme was found for you. Please ask y...
inline constexpr int kSynchronisationFailed = 881;  // Synchronisation failed.
inline constexpr int kOxletNotReached = 882;        // Your Oxlet could not be reached after several attempts.
inline constexpr int kAskStaffForQuestions = 883;   // For any questions, please ask our staff.
inline constexpr int kWelcomeName = 884;            // Welcome, %s!
inline constexpr int kTrainingDataLoading = 885;    // Your training data are being loaded.
inline constexpr int kKeepOxletNear = 886;          // Keep your Oxlet near the receiver until your status appears.
inline constexpr int kNewTrainingsCredited = 887;   // Your new trainings have been read and the points credited.
inline constexpr int kNoNewPoints = 888;            // No new points were found on your Oxlet.
inline constexpr int kChooseWhatToSee = 889;        // Choose what you would like to see.
inline constexpr int kOxletSetUpForProgramme = 903; // Your Oxlet has been set up for your current programme.
inline constexpr int kProgrammeFinished = 909;      // Programme finished
inline constexpr int kProgrammeEnded = 1093;        // Your training programme has ended. Please make an appoint...
inline constexpr int kProgressSearching = 1700;     // Looking for your Oxlet...
inline constexpr int kProgressReading = 1701;       // Reading your trainings: %s
inline constexpr int kProgressWriting = 1702;       // Writing your programme onto the Oxlet...
inline constexpr int kProgressLoadingMember = 1703; // Oxlet found. Loading your training programme...
inline constexpr int kProgressStoring = 1704;       // Storing your trainings...
inline constexpr int kProgressErasing = 1770;       // Erasing the trainings on your Oxlet...

// What the synchronisation did, in one line on the status screen
inline constexpr int kSummaryNewTrainings = 1771;     // %s new trainings
inline constexpr int kSummaryOneNewTraining = 1772;   // 1 new training
inline constexpr int kSummaryPoints = 1773;           // %s points
inline constexpr int kSummaryRezUnits = 1774;         // %s REZ units
inline constexpr int kSummaryMinutes = 1775;          // %s minutes
inline constexpr int kSummaryNoNewTrainings = 1776;   // No new trainings
inline constexpr int kSummaryProgrammeWritten = 1777; // Your programme was written to your Oxlet

// The last seconds of an idle visit
inline constexpr int kLogoffCountdown = 1790; // You will be logged off in %s s.
inline constexpr int kTouchToStay = 1791;     // Touch the screen to stay logged on.

// Why a synchronisation failed, and what to do (the check-in, failure and member screens)
inline constexpr int kNoServerConnection = 1740;   // No connection to the server.
inline constexpr int kTrainingsNotShownNow = 1741; // Your trainings cannot be shown right now. Please try again in...
inline constexpr int kOxletKeepsTrainings = 1742;  // Nothing is lost: your Oxlet keeps your trainings until they...
inline constexpr int kTryAgainLater = 1743;        // Please try again in a few minutes.
inline constexpr int kOxletOfAnotherMember = 1744; // This Oxlet is registered to another member.
inline constexpr int kUseYourOwnOxlet = 1745;      // Please synchronise your own Oxlet. Nothing was changed on t...
inline constexpr int kNoStartDate = 1746;          // Your training programme has no start date yet.
inline constexpr int kAskStaffForStartDate = 1747; // Please ask our staff to set the start date of your programme.
inline constexpr int kTrainingsNotStored = 1748;   // Your trainings could not be stored.

// Training status
inline constexpr int kStartDate = 233;             // Start date
inline constexpr int kWeeklyTarget = 242;          // Weekly target
inline constexpr int kPointsCollected = 243;       // Points collected
inline constexpr int kPercentOfTarget = 478;       // % of target
inline constexpr int kTimeInZone = 479;            // Time in zone
inline constexpr int kCaloriesKcal = 480;          // Calories (kcal)
inline constexpr int kTotals = 481;                // Totals
inline constexpr int kSoFar = 482;                 // So far
inline constexpr int kTotal = 483;                 // Total
inline constexpr int kWeeks = 484;                 // Weeks
inline constexpr int kTrainingPoints = 689;        // Training points
inline constexpr int kCurrentWeek = 892;           // Current week
inline constexpr int kTargetThisWeek = 893;        // Target this week
inline constexpr int kAchieved = 894;              // Achieved
inline constexpr int kHoursShort = 1268;           // hrs
inline constexpr int kPlannedMinutes = 1274;       // Planned minutes
inline constexpr int kTotalMinutes = 1275;         // Total minutes
inline constexpr int kPercentOfPlan = 1276;        // % of plan
inline constexpr int kRecordedMinutes = 1280;      // Recorded minutes
inline constexpr int kMinutesEntered = 1281;       // Minutes entered
inline constexpr int kOxletMinutes = 1315;         // Oxlet minutes
inline constexpr int kActiveMinutes = 1316;        // Active minutes
inline constexpr int kPercentOfPlanMinutes = 1317; // % of plan
inline constexpr int kOxletPoints = 1383;          // Oxlet points
inline constexpr int kOtherPoints = 1384;          // Other points
inline constexpr int kMinutesColumn = 1385;        // Minutes
inline constexpr int kShowChart = 1778;            // Chart
inline constexpr int kShowTable = 1779;            // Table

// Training details
inline constexpr int kSourceManual = 163;         // Manual
inline constexpr int kDetailActivity = 227;       // Activity
inline constexpr int kWeek = 244;                 // Week
inline constexpr int kActivity = 245;             // Activity
inline constexpr int kPoints = 485;               // Points
inline constexpr int kInZone = 489;               // In zone
inline constexpr int kDate = 490;                 // Date
inline constexpr int kStartTimeColumn = 491;      // Start time
inline constexpr int kTotalTime = 492;            // Total time
inline constexpr int kBelowZone = 493;            // Below zone
inline constexpr int kAboveZone = 494;            // Above zone
inline constexpr int kAverageHeartRate = 495;     // Avg. heart rate
inline constexpr int kMaximumHeartRate = 496;     // Max. heart rate
inline constexpr int kCalories = 497;             // Calories
inline constexpr int kActivityPoints = 498;       // Activity points
inline constexpr int kSource = 499;               // Source
inline constexpr int kEnteredAt = 500;            // Entered at
inline constexpr int kStartTime = 541;            // Start time
inline constexpr int kTrainingsInProgramme = 896; // Your trainings in this programme
inline constexpr int kMinutes = 1277;             // Minutes
inline constexpr int kActivityMinutes = 1278;     // Activity minutes
inline constexpr int kEnteredByHand = 1391;       // Entered by hand

// Activities
inline constexpr int kActivitiesOnOxlet = 454;        // Activities on your Oxlet
inline constexpr int kChooseActivitiesInOrder = 517;  // Please choose the activities in order: first activity 1, ...
inline constexpr int kIntensity = 579;                // Intensity
inline constexpr int kChooseActivitiesForOxlet = 897; // Choose the activities for your Oxlet
inline constexpr int kThenPressLoad = 898;            // Then press the button below to load them onto your Oxlet.
inline constexpr int kLoadOntoOxlet = 899;            // Load onto Oxlet
inline constexpr int kActivitiesLoaded = 900;         // The activities have been loaded onto your Oxlet.
inline constexpr int kLoadingActivities = 901;        // Loading the activities onto your Oxlet. Please hold it cl...
inline constexpr int kActivitiesNotSaved = 1730;      // Your activities could not be saved. Nothing was loaded on...
inline constexpr int kNotYourOxlet = 1731;            // This Oxlet belongs to someone else. Nothing was loaded on...
inline constexpr int kActivityNotForOxlet = 1732;     // This activity cannot be loaded onto the Oxlet. Please cho...

// Hand entry and deletion
inline constexpr int kMinutesAdded = 1330;              // %s minutes have been added.
inline constexpr int kTrainingPointsAdded = 1331;       // %s training points have been added.
inline constexpr int kRezUnitsAdded = 1332;             // %s REZ units have been added.
inline constexpr int kChooseOneActivity = 1431;         // Please choose at least one activity.
inline constexpr int kChooseHandEntryToDelete = 1446;   // Choose a training you entered by hand and press Delete po...
inline constexpr int kEnterTrainingWithoutOxlet = 1558; // Enter a training you did without your Oxlet.
inline constexpr int kReallyDeletePoints = 694;         // Do you really want to delete these points?
inline constexpr int kEntryNotStored = 1720;            // Your training could not be saved. Please try again.
inline constexpr int kPointsNotDeleted = 1721;          // The points could not be deleted. Please try again.

} // namespace oxlet::text
