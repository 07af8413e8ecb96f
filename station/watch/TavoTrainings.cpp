// Reading the Oxlet's trainings: the download, handing the decoded trainings to the member's
// ledger (which stores and credits them), and erasing the Oxlet's trainings.
//
// The ledger stores a download's rows and saves the programme in one database transaction.
// Should the connection break or the station stop in between, nothing of the download is
// committed: the Oxlet still holds the trainings, so the next synchronisation stores and credits
// them, exactly once. For the same reason the Oxlet is erased only after that commit.
#include "watch/Tavo.h"

#include "data/StationLog.h"
#include "model/CardioTraindata.h"
#include "model/MemberSession.h"
#include "model/TrainingLedger.h"
#include "watch/TavoObserver.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace oxlet {

using namespace watch;

namespace {

// A record's start and values as the ledger takes them. Energy is whole kcal on new Oxlets and
// tenths on old ones: the ledger gets tenths.
DownloadedTraining Decoded(const TTrainingRecord& r, bool newVersion)
{
    DownloadedTraining t;
    t.number = r.training;
    t.week = r.week;
    const int year = r.year + 1900;
    t.date = TDateTime::IsValidDate(year, r.month, r.day) ? TDateTime::FromDate(year, r.month, r.day) : TDateTime();
    t.time = TDateTime::IsValidTime(r.hour, r.minute, r.second)
                 ? TDateTime::FromDateTime(1899, 12, 30, r.hour, r.minute, r.second)
                 : TDateTime();
    t.hour = r.hour;
    t.minute = r.minute;
    t.second = r.second;
    t.hrAverage = r.hrAverage;
    t.hrMax = r.hrMax;
    t.timeLo = r.timeLo;
    t.timeIn = r.timeIn;
    t.timeHi = r.timeHi;
    t.energyTenths = newVersion ? int64_t{r.energy} * 10 : int64_t{r.energy};
    for (std::size_t j = 0; j < 3; ++j) {
        t.units[j] = r.units[j];
        t.codes[j] = r.codes[j];
    }
    return t;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Download

void TfrmTavo::GetTrainingData()
{
    TrainingData_.fill({});
    if (TrainingsCount_ == 0)
        return;
    Delay(12);
    m_fDownload_ = true;
    lastDownloadNews_.start();
    bool requested = false;
    {
        ReceiverExchange exchange(*this);
        requested = rtxRX_ChannelRequestDownload(kWatchChannel, kDownloadType, kDownloadStart, kDownloadLength);
    }
    if (!requested) {
        // The receiver did not take the request, so no download news will ever come.
        LogWarning(lcWatch, QStringLiteral("Receiver refused the training download request"));
        m_fDownload_ = false;
    }
}

bool TfrmTavo::WaitForDownload()
{
    BeginWait();
    while (m_fDownload_) {
        // News of every chunk restarts the clock, so only a stalled download runs out.
        if (lastDownloadNews_.elapsed() > timing_.downloadIdleLimitMs) {
            EndWait();
            m_fDownload_ = false;
            ++TimedOutWaits_;
            DropPendingReplies();
            linkLog_.Warn(QStringLiteral("Training download stalled for %1 ms").arg(timing_.downloadIdleLimitMs));
            return false;
        }
        WaitStep();
    }
    EndWait();
    return bSuccess_;
}

bool TfrmTavo::PerformGetTrainingData()
{
    bSuccess_ = false;
    PointsRegistered_ = false;
    // A download that stores nothing reports nothing stored, not the previous one's numbers.
    LastDownload_ = {};

    GetTrainingData();
    if (TrainingsCount_ > 0)
        emit WorkProgress(LinkWork::Downloading, 0, TrainingsCount_);
    if (WaitForDownload() && TrainingsCount_ > 0)
        emit WorkProgress(LinkWork::Downloading, TrainingsCount_, TrainingsCount_);

    const bool result = bSuccess_ || TrainingsCount_ == 0;
    if (bSuccess_ || TrainingsCount_ > 0)
        linkLog_.Append(QStringLiteral("%1 found").arg(TrainingsCount_));
    else
        linkLog_.Append(QStringLiteral("No trainings"));
    if (!result || TrainingsCount_ == 0)
        return result;

    if (!session_) {
        linkLog_.Warn(QStringLiteral("No member programme: trainings not stored"));
        return false;
    }
    // The trainings as the Oxlet recorded them; the ledger stores and credits them.
    std::vector<DownloadedTraining> trainings;
    const int count = std::min(TrainingsCount_, kMaxTrainings);
    trainings.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        trainings.push_back(Decoded(TrainingData_[static_cast<std::size_t>(i)], bNewversion_));

    // Trainings recorded under another programme are the member's trainings all the same: they
    // are stored like any other and credited only where they fall inside the current programme's
    // weeks; then the Oxlet is cleared of them.
    DownloadSource source;
    source.ownProgramme = CarriesProgramme();
    // A re-linked Oxlet's trainings were recorded by its previous wearer: they are stored as his
    // rows, never as the new member's. His programme is not loaded here, so they earn nothing.
    source.owner = bRelinked_ && previousWearer_ != 0 ? previousWearer_ : session_->MFPID_;
    source.oxlet = SN_;
    source.enteredAt = Now();

    if (observer_)
        observer_->StoringStarted();
    const DownloadOutcome outcome =
        session_->Ledger().StoreDownload(trainings, source, [this](const QString& line, bool warning) {
            if (warning)
                linkLog_.Warn(line);
            else
                linkLog_.Append(line);
        });
    if (!outcome.stored)
        return false;
    if (observer_)
        observer_->StoringEnded();
    PointsRegistered_ = outcome.pointsRegistered;
    LastDownload_.storedTrainings = outcome.storedTrainings;
    LastDownload_.creditedPoints = outcome.creditedPoints;
    if (!source.ownProgramme) {
        // Every training is committed now (only what this download committed itself is known
        // to be kept), so clearing the Oxlet loses none.
        if (outcome.committed) {
            linkLog_.Append(QStringLiteral("Erasing trainings"));
            PerformEraseTrainingData();
        } else {
            linkLog_.Warn(QStringLiteral("Trainings not erased: the caller's transaction is still open"));
        }
    }
    return result;
}

bool TfrmTavo::CarriesProgramme() const
{
    const TCardioTraindata* train = Programme();
    // The Oxlet knows only the start day: a time of day on the programme's start is still the
    // same programme.
    return train && !bRelinked_ && TavoStartTraindate_.DateOnly() == train->TrainBegdate_.DateOnly();
}

// ---------------------------------------------------------------------------------------
// Erasing

void TfrmTavo::EraseTrainingData()
{
    TrainingData_.fill({});
    if (TrainingsCount_ == 0)
        return;
    Delay(12);
    m_bMsgDataRequest_ = PendingReply::Erase;
    if (!SendMessage(EraseTrainingsMessage()))
        m_bMsgDataRequest_ = PendingReply::None;
}

bool TfrmTavo::PerformEraseTrainingData()
{
    bSuccess_ = false;
    if (TrainingsCount_ > 0)
        emit WorkProgress(LinkWork::Erasing, 0, 1);
    EraseTrainingData();
    if (TrainingsCount_ == 0)
        return true;
    QElapsedTimer waited;
    waited.start();
    BeginWait();
    while (m_bMsgDataRequest_ == PendingReply::Erase) {
        if (waited.elapsed() > timing_.replyLimitMs) {
            EndWait();
            m_bMsgDataRequest_ = PendingReply::None;
            ++TimedOutWaits_;
            DropPendingReplies();
            linkLog_.Warn(QStringLiteral("No answer to the erase request within %1 ms").arg(timing_.replyLimitMs));
            return false;
        }
        WaitStep();
    }
    EndWait();
    // Confirmed or failed: either way the request is over.
    if (bSuccess_)
        emit WorkProgress(LinkWork::Erasing, 1, 1);
    return m_bMsgDataRequest_ == PendingReply::None;
}

} // namespace oxlet
