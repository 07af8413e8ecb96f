// libFuzzer target for the readers of the model's binary columns. The first byte picks the
// column (and the layout marker or machine); the rest is the stored column. Every column must
// read without touching memory outside the record, and what is written back must have the
// layout's size and read back to the same bytes.
#include "model/CardioTestColumns.h"
#include "model/CardioTraindata.h"
#include "model/VantrelData.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace oxlet;

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t selector = data[0];
    const QByteArray column(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    switch (selector % 6) {
    case 0: {
        auto p = TCardioTraindata::CreateData(nullptr);
        p->byMoreActivities_ = selector;
        DecodeFitUnitsColumn(column, *p);
        p->ApplyLoadRules();
        const QByteArray written = EncodeFitUnitsColumn(*p);
        Check(written.size() == FitUnitsSize(p->Layout()));
        auto back = TCardioTraindata::CreateData(nullptr);
        back->byMoreActivities_ = selector;
        DecodeFitUnitsColumn(written, *back);
        Check(EncodeFitUnitsColumn(*back) == written);
        break;
    }
    case 1: {
        auto p = TCardioTraindata::CreateData(nullptr);
        const int32_t weeks = static_cast<int8_t>(selector) / 4;
        DecodeWeekSheduleColumn(column, weeks, *p);
        const QByteArray written = EncodeWeekSheduleColumn(*p, weeks);
        const int records = std::clamp<int32_t>(weeks, 0, TCardioTraindata::kSheduleWeeks);
        const int recordBytes = records * kWeekSheduleRecordSize;
        // The station's weeks, then whatever the column held beyond them, byte for byte.
        Check(written.size() == std::max<qsizetype>(recordBytes, column.size()));
        Check(written.mid(recordBytes) == column.mid(recordBytes));
        if (column.size() >= recordBytes)
            Check(written == column);
        for (int w = -2; w <= 30; ++w)
            (void)p->getprogressColor(w);
        break;
    }
    case 2: {
        auto p = TCardioTraindata::CreateData(nullptr);
        DecodeActDetailsColumn(column, *p);
        // The station's records, then whatever the column held beyond them, byte for byte.
        const QByteArray written = EncodeActDetailsColumn(*p);
        Check(written.size() == std::max<qsizetype>(kActDetailsSize, column.size()));
        Check(written.mid(kActDetailsSize) == column.mid(kActDetailsSize));
        int32_t lo = 0, hi = 0;
        Real6 ppm;
        p->GetCustomActivity(selector, lo, hi, ppm);
        break;
    }
    case 3:
    case 4: {
        TCardioTestData t;
        DecodeCardioTestColumn(column, selector / 6 % 9, t);
        Check(t.Count_ <= TCardioTestData::kMaxSamples && t.StoredSamples_ <= TCardioTestData::kMaxSamples);
        Check(t.CoolDownBeg_ <= t.Count_ && t.DataBeg_ <= TCardioTestData::kMaxDataBeg);
        DecodeOrigHRColumn(column, t.StoredSamples_, t);
        const bool intervals = HasIntervalPart(selector / 6 % 9);
        const QByteArray written = EncodeCardioTestColumn(t, t.StoredSamples_, intervals);
        Check(written.size() == CardioTestColumnSize(t.StoredSamples_, intervals));
        break;
    }
    default: {
        TVantrelData m;
        DecodeVtlColumn(column, m);
        Check(m.Count_ <= TVantrelData::kCurvePoints);
        const QByteArray written = EncodeVtlColumn(m);
        TVantrelData back;
        DecodeVtlColumn(written, back);
        Check(EncodeVtlColumn(back) == written);
        break;
    }
    }
    return 0;
}
